#include "uptime/breakdown.h"

namespace {

// Appends to a text that is always terminated and never passes its capacity.
struct TextWriter {
  wchar16* out;
  size_t capacity;
  size_t length;

  void Unit(wchar16 c) {
    if (length + 1 >= capacity) return;
    out[length++] = c;
    out[length] = 0;
  }
  void Ascii(const char* s) {
    while (*s) Unit(static_cast<wchar16>(*s++));
  }
  // Unsigned decimal, padded with zeros to at least minDigits.
  void Number(uint32_t value, int minDigits) {
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value);
    for (int i = n; i < minDigits; ++i) Unit('0');
    while (n) Unit(static_cast<wchar16>(digits[--n]));
  }
};

}  // namespace

void FillUptimeBreakdown(UptimeBreakdown* breakdown, uint32_t totalSeconds, int leadingZeros) {
  if (!breakdown) return;
  uint32_t rest = totalSeconds;
  const uint32_t days = rest / 86400;
  rest %= 86400;
  const uint32_t hours = rest / 3600;
  rest %= 3600;
  const uint32_t minutes = rest / 60;
  const uint32_t seconds = rest % 60;

  breakdown->totalSeconds = totalSeconds;
  breakdown->days = days;
  breakdown->hours = hours;
  breakdown->minutes = minutes;
  breakdown->seconds = seconds;

  // "%03d days %02d hrs %02d mins %02d secs" or "%d days %d hrs %d mins %d secs".
  const int dayDigits = leadingZeros ? 3 : 1;
  const int partDigits = leadingZeros ? 2 : 1;
  TextWriter text = {breakdown->text, UptimeTextCapacity, 0};
  text.out[0] = 0;
  text.Number(days, dayDigits);
  text.Ascii(" days ");
  text.Number(hours, partDigits);
  text.Ascii(" hrs ");
  text.Number(minutes, partDigits);
  text.Ascii(" mins ");
  text.Number(seconds, partDigits);
  text.Ascii(" secs");
}
