// Seconds since the system started, read out of the System object's performance data.
// Pure: the parse of a block and the growth rule of the query's buffer.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum : uint32_t { UptimeNotFound = 0xFFFFFFFFu };

// The query's buffer: its size on every first try, what each ERROR_MORE_DATA adds, and
// the size past which the query gives up.
enum : uint32_t {
  PerfDataFirstSize = 8192,
  PerfDataGrowth = 1024,
  PerfDataMaxSize = 16u * 1024 * 1024,
};

// Finds counter 674 in the first object of a performance-data block and turns it into
// seconds. Reads only the `size` bytes at `block`: a field that the walk reaches and
// that lies outside them gives UptimeNotFound, as do a zero PerfFreq and a zero
// ByteLength on a definition that is not the one sought (the walk would read it again
// for ever). The count of definitions is checked only as far as the walk goes.
uint32_t ParseSystemUpTime(const uint8_t* block, size_t size);

// The buffer size for the next query after ERROR_MORE_DATA, given the current size and
// what the query left in its size argument: the larger of the two plus PerfDataGrowth.
// 0 means give up (the next size would pass PerfDataMaxSize).
size_t NextPerfDataSize(size_t current, uint32_t reported);
