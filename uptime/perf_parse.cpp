// Finding the System Up Time counter in a performance-data block. The block comes from
// another process's provider, so every field is read only after checking that it lies
// inside the bytes we were given; all positions are kept in 64 bits, where the sum of
// a few 32-bit fields cannot wrap.
#include "uptime/perf_parse.h"

namespace {

const uint32_t SystemUpTimeIndex = 674;

// Field positions inside the structures of the published format.
const uint64_t BlockHeaderLengthAt = 24;
const uint64_t ObjectDefinitionLengthAt = 4;
const uint64_t ObjectHeaderLengthAt = 8;
const uint64_t ObjectNumCountersAt = 32;
const uint64_t ObjectPerfTimeAt = 48;
const uint64_t ObjectPerfFreqAt = 56;
const uint64_t CounterByteLengthAt = 0;
const uint64_t CounterIndexAt = 4;
const uint64_t CounterOffsetAt = 36;

// A bounds-checked little-endian reader over the block.
struct Bytes {
  const uint8_t* data;
  uint64_t size;

  bool Has(uint64_t at, uint64_t width) const { return at <= size && width <= size - at; }

  bool U32(uint64_t at, uint32_t* out) const {
    if (!Has(at, 4)) return false;
    const uint8_t* p = data + at;
    *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
  }

  bool U64(uint64_t at, uint64_t* out) const {
    uint32_t lo, hi;
    if (!Has(at, 8) || !U32(at, &lo) || !U32(at + 4, &hi)) return false;
    *out = uint64_t(hi) << 32 | lo;
    return true;
  }
};

// Low 32 bits of (perfTime - value) / perfFreq, signed 64-bit, truncated toward zero.
uint32_t TicksToSeconds(uint64_t perfTime, uint64_t value, uint64_t perfFreq) {
  // Unsigned subtraction is the two's-complement difference without signed overflow.
  const uint64_t difference = perfTime - value;
  if (perfFreq == 0) return UptimeNotFound;
  if (perfFreq == ~uint64_t(0)) {
    // Dividing by -1 negates. INT64_MIN / -1 does not fit (and is undefined in C++);
    // its true quotient, 2^63, has low 32 bits 0, which is what the negation gives too.
    return static_cast<uint32_t>(0 - difference);
  }
  const int64_t quotient = static_cast<int64_t>(difference) / static_cast<int64_t>(perfFreq);
  return static_cast<uint32_t>(static_cast<uint64_t>(quotient));
}

}  // namespace

uint32_t ParseSystemUpTime(const uint8_t* block, size_t size) {
  if (!block) return UptimeNotFound;
  const Bytes b{block, size};

  uint32_t blockHeaderLength;
  if (!b.U32(BlockHeaderLengthAt, &blockHeaderLength)) return UptimeNotFound;
  const uint64_t object = blockHeaderLength;

  uint32_t definitionLength, objectHeaderLength, numCounters;
  if (!b.U32(object + ObjectDefinitionLengthAt, &definitionLength) ||
      !b.U32(object + ObjectHeaderLengthAt, &objectHeaderLength) ||
      !b.U32(object + ObjectNumCountersAt, &numCounters))
    return UptimeNotFound;

  // The count is not trusted on its own: the walk ends as soon as a definition would
  // lie outside the block, and a zero step ends it at once, since it would read the
  // same non-matching definition again every time. Every other step moves forward by
  // at least one byte inside the block, so the walk is bounded by the block's size.
  uint64_t definition = object + objectHeaderLength;
  for (uint32_t i = 0; i < numCounters; ++i) {
    uint32_t byteLength, index;
    if (!b.U32(definition + CounterByteLengthAt, &byteLength) ||
        !b.U32(definition + CounterIndexAt, &index))
      return UptimeNotFound;
    if (index == SystemUpTimeIndex) {
      uint32_t counterOffset;
      uint64_t value, perfTime, perfFreq;
      if (!b.U32(definition + CounterOffsetAt, &counterOffset) ||
          !b.U64(object + definitionLength + counterOffset, &value) ||
          !b.U64(object + ObjectPerfTimeAt, &perfTime) ||
          !b.U64(object + ObjectPerfFreqAt, &perfFreq))
        return UptimeNotFound;
      return TicksToSeconds(perfTime, value, perfFreq);
    }
    if (byteLength == 0) return UptimeNotFound;
    definition += byteLength;
  }
  return UptimeNotFound;
}

size_t NextPerfDataSize(size_t current, uint32_t reported) {
  // After ERROR_MORE_DATA the size argument is not dependable: Wine leaves 0 there and
  // Windows does not define it for performance data. Growing from the larger of it and
  // the buffer we already have always makes progress; the cap keeps a provider that
  // never fits from costing unbounded memory and calls.
  const size_t base = reported > current ? size_t(reported) : current;
  if (base > PerfDataMaxSize - PerfDataGrowth) return 0;
  return base + PerfDataGrowth;
}
