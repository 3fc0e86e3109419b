// Pure: which digit pictures go where on the face.
#pragma once
#include <stdint.h>

#include "core/uptime_breakdown.h"

enum { FaceSize = 128 };  // the face's width and height in pixels

// The top-left corners of the nine digit places, in drawing order: hundreds, tens and
// units of days, tens and units of hours (upper row), then tens and units of minutes and
// of seconds (lower row). A digit picture is drawn there at half its own size.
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
