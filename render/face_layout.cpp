#include "render/face_layout.h"

namespace {
const int32_t UpperRow = 36;
const int32_t LowerRow = 76;
// The image set has pictures for 0 to 9 only; 1000 days or more keep a 9 in the
// hundreds place instead of reaching for a picture that does not exist.
const uint32_t HighestDigit = 9;

void Emit(FaceLayout* layout, uint32_t value, int32_t x, int32_t y) {
  layout->placements[layout->count++] = DigitPlacement{value, x, y};
}
}  // namespace

FaceLayout LayoutFaceDigits(const UptimeBreakdown& breakdown, int showLeadingZeros) {
  const bool zeros = showLeadingZeros != 0;
  uint32_t hundreds = breakdown.days / 100;
  if (hundreds > HighestDigit) hundreds = HighestDigit;
  const uint32_t tensOfDays = breakdown.days % 100 / 10;
  // Hours, minutes and seconds come from a breakdown but are read defensively: a value
  // out of its range still yields digits 0 to 9.
  const uint32_t hours = breakdown.hours % 100;
  const uint32_t minutes = breakdown.minutes % 100;
  const uint32_t seconds = breakdown.seconds % 100;

  FaceLayout layout = {};
  if (hundreds != 0 || zeros) Emit(&layout, hundreds, 23, UpperRow);
  if (hundreds != 0 || tensOfDays != 0 || zeros) Emit(&layout, tensOfDays, 39, UpperRow);
  Emit(&layout, breakdown.days % 10, 55, UpperRow);
  if (hours / 10 != 0 || zeros) Emit(&layout, hours / 10, 75, UpperRow);
  Emit(&layout, hours % 10, 90, UpperRow);
  if (minutes / 10 != 0 || zeros) Emit(&layout, minutes / 10, 31, LowerRow);
  Emit(&layout, minutes % 10, 47, LowerRow);
  if (seconds / 10 != 0 || zeros) Emit(&layout, seconds / 10, 75, LowerRow);
  Emit(&layout, seconds % 10, 90, LowerRow);
  return layout;
}
