// The update worker's one call for a fresh uptime.
#include "uptime/breakdown.h"
#include "uptime/perf_data.h"

void ComputeUptimeBreakdown(UptimeBreakdown* breakdown, int leadingZeros) {
  if (!breakdown) return;
  FillUptimeBreakdown(breakdown, QuerySystemUptime(), leadingZeros);
}
