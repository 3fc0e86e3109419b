#include "dockhost/perf_block.h"

#include <string.h>

namespace dockhost {

namespace {

size_t AlignUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

void Grow(std::vector<uint8_t>& bytes, size_t end) {
  if (bytes.size() < end) bytes.resize(end, 0);
}

void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width) {
  Grow(bytes, at + width);
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteObject(std::vector<uint8_t>& bytes, const PerfObjectSpec& spec, PerfBlock::Object& out) {
  const size_t object = out.at = bytes.size();
  Grow(bytes, object + PerfObjectHeaderSize);
  const size_t headerLength = PerfObjectHeaderSize + spec.definitionsGap;

  // Definitions are chained by their own ByteLength; the area they take ends after the
  // furthest of them.
  size_t definition = object + headerLength;
  size_t definitionsEnd = definition;
  for (const PerfCounterSpec& c : spec.counters) {
    out.definitions.push_back(definition);
    const size_t extent = c.byteLength > PerfCounterDefinitionSize ? c.byteLength
                                                                   : PerfCounterDefinitionSize;
    if (definition + extent > definitionsEnd) definitionsEnd = definition + extent;
    definition += c.byteLength;
  }
  const size_t counterBlock = definitionsEnd + spec.dataGap;
  const size_t definitionLength = counterBlock - object;
  out.counterBlock = counterBlock;

  // Values after the block's own ByteLength field, each aligned to its size.
  size_t cursor = 4;
  size_t dataEnd = 8;
  std::vector<size_t> offsets;
  for (const PerfCounterSpec& c : spec.counters) {
    size_t offset;
    if (c.offset) {
      offset = *c.offset;
    } else {
      offset = AlignUp(cursor, c.size);
      cursor = offset + c.size;
    }
    offsets.push_back(offset);
    if (offset + c.size > dataEnd) dataEnd = offset + c.size;
  }
  const size_t dataLength = AlignUp(dataEnd, 8);
  Grow(bytes, counterBlock + dataLength);

  for (size_t i = 0; i < spec.counters.size(); ++i) {
    const PerfCounterSpec& c = spec.counters[i];
    const size_t at = out.definitions[i];
    Put(bytes, at + 0, c.byteLength, 4);
    Put(bytes, at + 4, c.index, 4);
    Put(bytes, at + 12, c.index + 1, 4);  // help text index
    Put(bytes, at + 24, 100, 4);          // PERF_DETAIL_NOVICE
    Put(bytes, at + 28, c.type, 4);
    Put(bytes, at + 32, c.size, 4);
    Put(bytes, at + 36, offsets[i], 4);
  }
  for (size_t i = 0; i < spec.counters.size(); ++i) {
    out.values.push_back(counterBlock + offsets[i]);
    Put(bytes, counterBlock + offsets[i], spec.counters[i].value, spec.counters[i].size);
  }
  Put(bytes, counterBlock, dataLength, 4);  // PERF_COUNTER_BLOCK.ByteLength

  Put(bytes, object + 0, counterBlock + dataLength - object, 4);  // TotalByteLength
  Put(bytes, object + 4, spec.definitionLength.value_or(definitionLength), 4);
  Put(bytes, object + 8, spec.headerLength.value_or(headerLength), 4);
  Put(bytes, object + 12, spec.objectIndex, 4);
  Put(bytes, object + 20, spec.objectIndex + 1, 4);
  Put(bytes, object + 28, 100, 4);
  Put(bytes, object + 32, spec.numCounters.value_or(spec.counters.size()), 4);
  Put(bytes, object + 36, 0xFFFFFFFF, 4);  // no default counter
  Put(bytes, object + 40, 0xFFFFFFFF, 4);  // PERF_NO_INSTANCES
  Put(bytes, object + 48, static_cast<uint64_t>(spec.perfTime), 8);
  Put(bytes, object + 56, static_cast<uint64_t>(spec.perfFreq), 8);
}

PerfCounterSpec Counter(uint32_t index, uint64_t value, uint32_t size, uint32_t type) {
  PerfCounterSpec c;
  c.index = index;
  c.value = value;
  c.size = size;
  c.type = type;
  return c;
}

}  // namespace

PerfBlock BuildPerfBlock(const PerfBlockSpec& spec) {
  PerfBlock block;
  std::vector<uint8_t>& bytes = block.bytes;
  bytes.assign(PerfBlockHeaderSize, 0);

  const char* name = spec.systemName ? spec.systemName : "";
  const size_t nameLength = (strlen(name) + 1) * 2;
  for (size_t i = 0; name[i]; ++i) Put(bytes, PerfBlockHeaderSize + 2 * i, uint8_t(name[i]), 2);
  Grow(bytes, AlignUp(PerfBlockHeaderSize + nameLength, 8));
  const size_t headerLength = bytes.size();

  for (const PerfObjectSpec& o : spec.objects) {
    block.objects.emplace_back();
    WriteObject(bytes, o, block.objects.back());
    Grow(bytes, AlignUp(bytes.size(), 8));
  }

  const char16_t signature[] = u"PERF";
  for (int i = 0; i < 4; ++i) Put(bytes, 2 * i, signature[i], 2);
  Put(bytes, 8, 1, 4);   // little-endian
  Put(bytes, 12, 1, 4);  // PERF_DATA_VERSION
  Put(bytes, 16, 1, 4);  // PERF_DATA_REVISION
  Put(bytes, 20, bytes.size(), 4);
  Put(bytes, 24, spec.headerLength.value_or(headerLength), 4);
  Put(bytes, 28, spec.objects.size(), 4);
  Put(bytes, 32, PerfObjectSystem, 4);
  const uint16_t systemTime[8] = {2024, 1, 1, 1, 0, 0, 0, 0};  // SYSTEMTIME
  for (int i = 0; i < 8; ++i) Put(bytes, 36 + 2 * i, systemTime[i], 2);
  Put(bytes, 56, 1000000000, 8);  // PerfTime
  Put(bytes, 64, 10000000, 8);    // PerfFreq
  Put(bytes, 72, spec.objects.empty() ? 0 : uint64_t(spec.objects[0].perfTime), 8);
  Put(bytes, 80, nameLength, 4);
  Put(bytes, 84, PerfBlockHeaderSize, 4);
  return block;
}

std::vector<uint8_t> SystemUptimeBlock(uint64_t seconds, int64_t now) {
  const uint32_t counter = 0x10410400;    // PERF_COUNTER_COUNTER
  const uint32_t bulk = 0x10410500;       // PERF_COUNTER_BULK_COUNT
  const uint32_t raw = 0x00010000;        // PERF_COUNTER_RAWCOUNT
  const uint32_t fraction = 0x20020400;   // PERF_RAW_FRACTION
  const uint32_t fractionBase = 0x40030403;  // PERF_RAW_BASE
  const uint64_t frequency = 10000000;
  const uint64_t boot = static_cast<uint64_t>(now) - seconds * frequency;

  PerfObjectSpec system;
  system.perfTime = now;
  system.perfFreq = static_cast<int64_t>(frequency);
  system.counters = {
      Counter(10, 51234, 4, counter),  // File Read Operations/sec
      Counter(12, 20417, 4, counter),  // File Write Operations/sec
      Counter(14, 90011, 4, counter),  // File Control Operations/sec
      Counter(16, 812345678, 8, bulk),  // File Read Bytes/sec
      Counter(18, 301234567, 8, bulk),  // File Write Bytes/sec
      Counter(20, 4123456, 8, bulk),  // File Control Bytes/sec
      Counter(146, 7123456, 4, counter),  // Context Switches/sec
      Counter(150, 9234567, 4, counter),  // System Calls/sec
      Counter(406, 71651, 4, counter),  // File Data Operations/sec
      Counter(PerfCounterSystemUpTime, boot, 8, PerfElapsedTime),
      Counter(44, 0, 4, raw),  // Processor Queue Length
      Counter(248, 112, 4, raw),  // Processes
      Counter(250, 1433, 4, raw),  // Threads
      Counter(686, 0, 4, counter),  // Alignment Fixups/sec
      Counter(688, 1270, 4, counter),  // Exception Dispatches/sec
      Counter(690, 0, 4, counter),  // Floating Emulations/sec
      Counter(1350, 41, 4, fraction),  // % Registry Quota In Use
      Counter(1351, 100, 4, fractionBase),
  };
  PerfBlockSpec spec;
  spec.objects.push_back(system);
  return BuildPerfBlock(spec).bytes;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  if (at > bytes.size() || bytes.size() - at < 4) return;
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
  if (at > bytes.size() || bytes.size() - at < 8) return;
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + i]) << (8 * i);
  return v;
}

}  // namespace dockhost
