// The System object's performance data from the registry, and the uptime in it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "uptime/perf_parse.h"

struct ProcessHeapFree {
  void operator()(uint8_t* bytes) const;
};

struct PerfDataBlock {
  std::unique_ptr<uint8_t[], ProcessHeapFree> bytes;  // none when the query failed
  size_t size = 0;                                    // the bytes the query returned
};

// `stop` is looked at before every query, retries included: once nonzero the read gives up
// with no block, so a destroyed item never waits on a block that never fits.
PerfDataBlock ReadSystemPerfData(const volatile long* stop = nullptr);

// Seconds since the system started, or UptimeNotFound.
uint32_t QuerySystemUptime(const volatile long* stop = nullptr);
