// Days, hours, minutes and seconds from a seconds count, and the label's words for them.
#pragma once
#include <stdint.h>

#include "core/uptime_breakdown.h"

// Pure: fills every field from a seconds count, the text in the padded form when
// leadingZeros is nonzero.
void FillUptimeBreakdown(UptimeBreakdown* breakdown, uint32_t totalSeconds, int leadingZeros);
