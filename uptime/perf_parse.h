// Pure: the uptime out of a System performance-data block, and the query buffer's growth.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum : uint32_t { UptimeNotFound = 0xFFFFFFFFu };

// First size, growth per ERROR_MORE_DATA, and the size past which the query gives up.
enum : uint32_t {
  PerfDataFirstSize = 8192,
  PerfDataGrowth = 1024,
  PerfDataMaxSize = 16u * 1024 * 1024,
};

// Counter 674 of the first object, in seconds. Reads only `size` bytes; UptimeNotFound for a
// field reached outside them, a zero PerfFreq, or a zero ByteLength on another definition
// (the walk would loop). The definition count is checked only as far as the walk goes.
uint32_t ParseSystemUpTime(const uint8_t* block, size_t size);

// After ERROR_MORE_DATA: the larger of `current` and what the query reported, plus
// PerfDataGrowth; 0 means give up (past PerfDataMaxSize).
size_t NextPerfDataSize(size_t current, uint32_t reported);
