// Seconds since the system started, from the System object's performance data.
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

// Pure: finds counter 674 in the first object of a performance-data block and turns it
// into seconds. Reads only the `size` bytes at `block`: a field that the walk reaches
// and that lies outside them gives UptimeNotFound, as do a zero PerfFreq and a zero
// ByteLength on a definition that is not the one sought (the walk would read it again
// for ever). The count of definitions is checked only as far as the walk goes.
uint32_t ParseSystemUpTime(const uint8_t* block, size_t size);

// Pure: the buffer size for the next query after ERROR_MORE_DATA, given the current
// size and what the query left in its size argument: the larger of the two plus
// PerfDataGrowth. 0 means give up (the next size would pass PerfDataMaxSize).
size_t NextPerfDataSize(size_t current, uint32_t reported);

#ifdef _WIN32
struct PerfDataBlock {
  uint8_t* bytes;  // null when the query failed or no memory could be had
  size_t size;     // the bytes the query returned
};
// `stop`, when given, is looked at before every query of the registry, the first and
// each one after ERROR_MORE_DATA: once it is nonzero the read gives up with no block,
// so an item being destroyed is not kept waiting on a block that never fits.
PerfDataBlock ReadSystemPerfData(const volatile long* stop = nullptr);
void ReleasePerfData(PerfDataBlock* block);
uint32_t QuerySystemUptime(const volatile long* stop = nullptr);
#endif
