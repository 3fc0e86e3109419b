// Pure: which digit pictures go where on the face.
#pragma once
#include <stdint.h>

#include "uptime/breakdown.h"

struct DigitPlacement {
  uint32_t value;  // 0 to 9, always: it indexes digitImages
  int32_t x;
  int32_t y;
};

struct FaceLayout {
  int count;
  DigitPlacement placements[9];
};

FaceLayout LayoutFaceDigits(const UptimeBreakdown& breakdown, int showLeadingZeros);
