// Pure: which digit pictures go where on the face.
#pragma once
#include <stdint.h>

#include "core/uptime_breakdown.h"

enum { FaceSize = 128 };  // pixels, both ways

// Top-left corners, in drawing order: days (3), hours (2) on the upper row, minutes (2),
// seconds (2) on the lower. A digit picture is drawn there at half its own size.
struct FacePlace {
  int32_t x;
  int32_t y;
};
enum { FacePlaceCount = 9 };
extern const FacePlace FacePlaces[FacePlaceCount];

struct DigitPlacement {
  uint32_t value;  // 0 to 9, always: it indexes digitImages
  int32_t x;
  int32_t y;
};

struct FaceLayout {
  int count;
  DigitPlacement placements[FacePlaceCount];
};

FaceLayout LayoutFaceDigits(const UptimeBreakdown& breakdown, int showLeadingZeros);
