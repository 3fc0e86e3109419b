#include "render/face_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

UptimeBreakdown Uptime(uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds) {
  UptimeBreakdown b = {};
  b.days = days;
  b.hours = hours;
  b.minutes = minutes;
  b.seconds = seconds;
  return b;
}

// "value@x,y" for each placement, in order, separated by spaces.
std::string Describe(const FaceLayout& layout) {
  std::string out;
  for (int i = 0; i < layout.count; ++i) {
    const DigitPlacement& p = layout.placements[i];
    if (!out.empty()) out += ' ';
    out += std::to_string(p.value) + "@" + std::to_string(p.x) + "," + std::to_string(p.y);
  }
  return out;
}

TEST(LayoutFaceDigits, PlacesAndHidesDigitsByValueAndLeadingZeros) {
  struct Case {
    uint32_t days, hours, minutes, seconds;
    int zeros;
    const char* expected;
  } cases[] = {
      {0, 0, 0, 5, 0, "0@55,36 0@90,36 0@47,76 5@90,76"},
      {0, 0, 0, 5, 1,
       "0@23,36 0@39,36 0@55,36 0@75,36 0@90,36 0@31,76 0@47,76 0@75,76 5@90,76"},
      {7, 13, 4, 59, 0, "7@55,36 1@75,36 3@90,36 4@47,76 5@75,76 9@90,76"},
      {7, 13, 4, 59, 1,
       "0@23,36 0@39,36 7@55,36 1@75,36 3@90,36 0@31,76 4@47,76 5@75,76 9@90,76"},
      // Tens of days follow the hundreds: 105 shows 1, 0 and 5.
      {105, 0, 0, 0, 0, "1@23,36 0@39,36 5@55,36 0@90,36 0@47,76 0@90,76"},
      {5, 0, 0, 0, 0, "5@55,36 0@90,36 0@47,76 0@90,76"},
      {10, 10, 10, 10, 0, "1@39,36 0@55,36 1@75,36 0@90,36 1@31,76 0@47,76 1@75,76 0@90,76"},
      {99, 23, 59, 59, 0, "9@39,36 9@55,36 2@75,36 3@90,36 5@31,76 9@47,76 5@75,76 9@90,76"},
      {100, 9, 9, 9, 0, "1@23,36 0@39,36 0@55,36 9@90,36 9@47,76 9@90,76"},
      {999, 1, 2, 3, 0, "9@23,36 9@39,36 9@55,36 1@90,36 2@47,76 3@90,76"},
      // 1000 days or more: the hundreds place keeps a 9, tens and units go on as usual.
      {1000, 0, 0, 0, 0, "9@23,36 0@39,36 0@55,36 0@90,36 0@47,76 0@90,76"},
      {1234, 5, 6, 7, 1,
       "9@23,36 3@39,36 4@55,36 0@75,36 5@90,36 0@31,76 6@47,76 0@75,76 7@90,76"},
      // The fallback uptime of 2^32 - 1 seconds: 49710 days 6:28:15.
      {49710, 6, 28, 15, 0, "9@23,36 1@39,36 0@55,36 6@90,36 2@31,76 8@47,76 1@75,76 5@90,76"},
      {4294967295u, 0, 0, 0, 0, "9@23,36 9@39,36 5@55,36 0@90,36 0@47,76 0@90,76"},
      // Any nonzero flag means on.
      {1, 2, 3, 4, 7,
       "0@23,36 0@39,36 1@55,36 0@75,36 2@90,36 0@31,76 3@47,76 0@75,76 4@90,76"},
      {1, 2, 3, 4, -1,
       "0@23,36 0@39,36 1@55,36 0@75,36 2@90,36 0@31,76 3@47,76 0@75,76 4@90,76"},
  };
  for (const Case& c : cases) {
    FaceLayout layout =
        LayoutFaceDigits(Uptime(c.days, c.hours, c.minutes, c.seconds), c.zeros);
    EXPECT_EQ(Describe(layout), c.expected)
        << c.days << "d " << c.hours << "h " << c.minutes << "m " << c.seconds << "s zeros "
        << c.zeros;
  }
}

TEST(LayoutFaceDigits, NeverNamesAPictureOutsideZeroToNine) {
  // Day counts across the whole range, and fields beyond their usual range as a
  // malformed breakdown could carry them.
  const uint32_t days[] = {0, 9, 999, 1000, 1999, 9999, 10000, 65535, 99999, 4294967295u};
  const uint32_t fields[] = {0, 59, 60, 99, 100, 255, 1000, 4294967295u};
  for (uint32_t d : days)
    for (uint32_t f : fields)
      for (int zeros = 0; zeros <= 1; ++zeros) {
        FaceLayout layout = LayoutFaceDigits(Uptime(d, f, f, f), zeros);
        ASSERT_GE(layout.count, 4);
        ASSERT_LE(layout.count, 9);
        for (int i = 0; i < layout.count; ++i)
          EXPECT_LE(layout.placements[i].value, 9u) << d << " days, fields " << f;
      }
}

}  // namespace
