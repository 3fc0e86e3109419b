// The uptime split into days, hours, minutes and seconds, with its text form.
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

// Pure: fills every field from a seconds count, the text in the padded form when
// leadingZeros is nonzero.
void FillUptimeBreakdown(UptimeBreakdown* breakdown, uint32_t totalSeconds, int leadingZeros);
