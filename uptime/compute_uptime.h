#pragma once
#include "uptime/breakdown.h"

// A fresh read of the system's uptime. False, the record untouched, when there is no record
// or `stop` (see QuerySystemUptime) ended the read.
bool ComputeUptimeBreakdown(UptimeBreakdown* breakdown, int leadingZeros,
                            const volatile long* stop = nullptr);
