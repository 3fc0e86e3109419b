#include "uptime/compute_uptime.h"

#include <cstdint>

#include "uptime/perf_query.h"

bool ComputeUptimeBreakdown(UptimeBreakdown* breakdown, int leadingZeros,
                            const volatile long* stop) {
  if (!breakdown) return false;
  const uint32_t seconds = QuerySystemUptime(stop);
  if (stop && *stop) return false;
  FillUptimeBreakdown(breakdown, seconds, leadingZeros);
  return true;
}
