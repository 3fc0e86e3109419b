// The System object's performance data read from the registry, and the uptime in it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "uptime/perf_parse.h"

// Gives a block back to the process heap.
struct ProcessHeapFree {
  void operator()(uint8_t* bytes) const;
};

// The answer of one query, owning its bytes: they go with the record.
struct PerfDataBlock {
  std::unique_ptr<uint8_t[], ProcessHeapFree> bytes;  // none when the query failed
  size_t size = 0;                                    // the bytes the query returned
};

// `stop`, when given, is looked at before every query of the registry, the first and
// each one after ERROR_MORE_DATA: once it is nonzero the read gives up with no block,
// so an item being destroyed is not kept waiting on a block that never fits.
PerfDataBlock ReadSystemPerfData(const volatile long* stop = nullptr);

// The seconds since the system started, or UptimeNotFound.
uint32_t QuerySystemUptime(const volatile long* stop = nullptr);
