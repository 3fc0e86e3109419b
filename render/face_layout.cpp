#include "render/face_layout.h"

namespace {
const int32_t UpperRow = 36;
const int32_t LowerRow = 76;
// The image set has pictures for 0 to 9 only; 1000 days or more keep a 9 in the
// hundreds place instead of reaching for a picture that does not exist.
const uint32_t HighestDigit = 9;

enum Place {
  HundredsOfDays,
  TensOfDays,
  UnitsOfDays,
  TensOfHours,
  UnitsOfHours,
  TensOfMinutes,
  UnitsOfMinutes,
  TensOfSeconds,
  UnitsOfSeconds
};

void Emit(FaceLayout* layout, uint32_t value, Place place) {
  layout->placements[layout->count++] =
      DigitPlacement{value, FacePlaces[place].x, FacePlaces[place].y};
}
}  // namespace

// The spacing differs between groups: 16 within the days and the minutes, 15 within the
// hours and the seconds.
const FacePlace FacePlaces[FacePlaceCount] = {
    {23, UpperRow}, {39, UpperRow}, {55, UpperRow}, {75, UpperRow}, {90, UpperRow},
    {31, LowerRow}, {47, LowerRow}, {75, LowerRow}, {90, LowerRow},
};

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
  if (hundreds != 0 || zeros) Emit(&layout, hundreds, HundredsOfDays);
  if (hundreds != 0 || tensOfDays != 0 || zeros) Emit(&layout, tensOfDays, TensOfDays);
  Emit(&layout, breakdown.days % 10, UnitsOfDays);
  if (hours / 10 != 0 || zeros) Emit(&layout, hours / 10, TensOfHours);
  Emit(&layout, hours % 10, UnitsOfHours);
  if (minutes / 10 != 0 || zeros) Emit(&layout, minutes / 10, TensOfMinutes);
  Emit(&layout, minutes % 10, UnitsOfMinutes);
  if (seconds / 10 != 0 || zeros) Emit(&layout, seconds / 10, TensOfSeconds);
  Emit(&layout, seconds % 10, UnitsOfSeconds);
  return layout;
}
