// Seconds since the system started, from the System object's performance data.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum : uint32_t { UptimeNotFound = 0xFFFFFFFFu };

// Pure: finds counter 674 in the first object of a performance-data block and turns it
// into seconds. Reads only the `size` bytes at `block`; anything that points outside
// them, and a zero PerfFreq, gives UptimeNotFound.
uint32_t ParseSystemUpTime(const uint8_t* block, size_t size);

// Pure: the buffer size for the next query after ERROR_MORE_DATA, given the current
// size and what the query left in its size argument; 0 means give up.
size_t NextPerfDataSize(size_t current, uint32_t reported);

#ifdef _WIN32
struct PerfDataBlock {
  uint8_t* bytes;  // null when the query failed or no memory could be had
  size_t size;     // the bytes the query returned
};
PerfDataBlock ReadSystemPerfData();
void ReleasePerfData(PerfDataBlock* block);
uint32_t QuerySystemUptime();
#endif
