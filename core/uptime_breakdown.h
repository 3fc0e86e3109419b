// The item's uptime in parts and as text; uptime/breakdown.h fills it.
#pragma once
#include <stdint.h>

#include "core/text.h"

enum { UptimeTextCapacity = 200 };

struct UptimeBreakdown {
  uint32_t totalSeconds;
  uint32_t days;
  uint32_t hours;
  uint32_t minutes;
  uint32_t seconds;
  wchar16 text[UptimeTextCapacity];
};
