// Performance-data blocks made to order, in the published little-endian layout of 32-bit
// Windows: the tests feed them to the parse (sound ones, lying ones, cut ones), and the
// dock answers the registry query with one on Wine, which has no System object.
// Pure: no platform headers, so it builds natively too.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

namespace dockhost {

enum : uint32_t {
  PerfBlockHeaderSize = 88,        // PERF_DATA_BLOCK
  PerfObjectHeaderSize = 64,       // PERF_OBJECT_TYPE
  PerfCounterDefinitionSize = 40,  // PERF_COUNTER_DEFINITION
  PerfObjectSystem = 2,
  PerfCounterSystemUpTime = 674,
  PerfElapsedTime = 0x30240500,    // the System Up Time counter's type
};

struct PerfCounterSpec {
  uint32_t index = 0;   // CounterNameTitleIndex
  uint64_t value = 0;   // written in the counter block, `size` bytes little-endian
  uint32_t size = 8;    // CounterSize: 4 or 8
  uint32_t type = 0;    // CounterType
  // ByteLength as written; also the real distance to the next definition, so a length
  // below PerfCounterDefinitionSize makes the next definition overlap this one.
  uint32_t byteLength = PerfCounterDefinitionSize;
  // CounterOffset; when absent the value goes after the previous one, aligned to its
  // size. An offset given here grows the counter block to hold the value.
  std::optional<uint32_t> offset;
};

struct PerfObjectSpec {
  uint32_t objectIndex = PerfObjectSystem;
  int64_t perfTime = 0;
  int64_t perfFreq = 10000000;
  std::vector<PerfCounterSpec> counters;
  uint32_t definitionsGap = 0;  // zero bytes between the object header and the definitions
  uint32_t dataGap = 0;         // zero bytes between the definitions and the counter block
  // Written in place of the true values; the layout does not follow them.
  std::optional<uint32_t> headerLength, definitionLength, numCounters;
};

struct PerfBlockSpec {
  std::vector<PerfObjectSpec> objects;  // none: Wine's answer, HeaderLength at the end
  const char* systemName = "KESTRUNE";  // ASCII, written as UTF-16 after the header
  std::optional<uint32_t> headerLength;  // written in place of the true value
};

// A block and where its parts went, so a test can find a field and change it.
struct PerfBlock {
  struct Object {
    size_t at = 0;
    std::vector<size_t> definitions;
    size_t counterBlock = 0;
    std::vector<size_t> values;  // of each counter, from the start of the block
  };
  std::vector<uint8_t> bytes;
  std::vector<Object> objects;
};

PerfBlock BuildPerfBlock(const PerfBlockSpec& spec);

// A block as Windows gives it for the System object, with its usual counters and
// System Up Time among them, telling the given uptime. `now` is the object's PerfTime
// (100 ns units since 1601, like the real one).
std::vector<uint8_t> SystemUptimeBlock(uint64_t seconds,
                                       int64_t now = 133485408000000000);  // 2024-01-01

// Little-endian field access in a block; writes and reads past the end do nothing and
// read 0.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void PutU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value);
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at);

}  // namespace dockhost
