// The update worker's one call for a fresh uptime.
#pragma once
#include "uptime/breakdown.h"

// Reads the system's uptime afresh and fills the record; nothing happens without one.
// False, with the record untouched, when `stop` (see QuerySystemUptime) ended the read.
bool ComputeUptimeBreakdown(UptimeBreakdown* breakdown, int leadingZeros,
                            const volatile long* stop = nullptr);
