// The update worker's one call for a fresh uptime.
#include "uptime/breakdown.h"
#include "uptime/perf_data.h"

bool ComputeUptimeBreakdown(UptimeBreakdown* breakdown, int leadingZeros,
                            const volatile long* stop) {
  if (!breakdown) return false;
  const uint32_t seconds = QuerySystemUptime(stop);
  if (stop && *stop) return false;
  FillUptimeBreakdown(breakdown, seconds, leadingZeros);
  return true;
}
