#include "uptime/breakdown.h"

#include <gtest/gtest.h>
#include <string.h>

#include <cstdint>
#include <string>

namespace {

std::string Narrow(const wchar16* text) {
  std::string out;
  for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

TEST(FillUptimeBreakdown, SplitsTheSecondsAndWritesEitherForm) {
  struct Case {
    uint32_t total;
    int leadingZeros;
    uint32_t days, hours, minutes, seconds;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, "0 days 0 hrs 0 mins 0 secs"},
      {0, 1, 0, 0, 0, 0, "000 days 00 hrs 00 mins 00 secs"},
      {90061, 0, 1, 1, 1, 1, "1 days 1 hrs 1 mins 1 secs"},
      {90061, 1, 1, 1, 1, 1, "001 days 01 hrs 01 mins 01 secs"},
      {4294967295u, 0, 49710, 6, 28, 15, "49710 days 6 hrs 28 mins 15 secs"},
      {4294967295u, 1, 49710, 6, 28, 15, "49710 days 06 hrs 28 mins 15 secs"},
      {106617600, 1, 1234, 0, 0, 0, "1234 days 00 hrs 00 mins 00 secs"},
      {106617600, 0, 1234, 0, 0, 0, "1234 days 0 hrs 0 mins 0 secs"},
      {86399, 0, 0, 23, 59, 59, "0 days 23 hrs 59 mins 59 secs"},
      {86399, 1, 0, 23, 59, 59, "000 days 23 hrs 59 mins 59 secs"},
      {864000 + 36000 + 600 + 10, 1, 10, 10, 10, 10, "010 days 10 hrs 10 mins 10 secs"},
      {8640000, 1, 100, 0, 0, 0, "100 days 00 hrs 00 mins 00 secs"},
      {3600 * 5 + 7, -1, 0, 5, 0, 7, "000 days 05 hrs 00 mins 07 secs"},  // any nonzero flag pads
      {59, 2, 0, 0, 0, 59, "000 days 00 hrs 00 mins 59 secs"},
  };
  for (const Case& c : cases) {
    UptimeBreakdown b;
    memset(&b, 0xAB, sizeof b);  // a fill leaves nothing of what was there
    FillUptimeBreakdown(&b, c.total, c.leadingZeros);
    SCOPED_TRACE(std::to_string(c.total) + " / " + std::to_string(c.leadingZeros));
    EXPECT_EQ(b.totalSeconds, c.total);
    EXPECT_EQ(b.days, c.days);
    EXPECT_EQ(b.hours, c.hours);
    EXPECT_EQ(b.minutes, c.minutes);
    EXPECT_EQ(b.seconds, c.seconds);
    EXPECT_EQ(Narrow(b.text), c.text);
  }
}

TEST(FillUptimeBreakdown, ALongTextIsReplacedWholeByAShortOne) {
  UptimeBreakdown b = {};
  FillUptimeBreakdown(&b, 4294967295u, 1);
  FillUptimeBreakdown(&b, 0, 0);
  EXPECT_EQ(Narrow(b.text), "0 days 0 hrs 0 mins 0 secs");
}

TEST(FillUptimeBreakdown, NoRecordIsIgnored) { FillUptimeBreakdown(nullptr, 90061, 1); }

}  // namespace
