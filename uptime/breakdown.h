// A seconds count as days, hours, minutes and seconds, and the label's words for them.
#pragma once
#include <stdint.h>

#include "core/uptime_breakdown.h"

// Pure; the text is padded when leadingZeros is nonzero.
void FillUptimeBreakdown(UptimeBreakdown* breakdown, uint32_t totalSeconds, int leadingZeros);
