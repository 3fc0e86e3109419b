// The System Up Time parse against crafted blocks: sound ones, ones whose fields point
// anywhere, and every prefix of a sound one. Each block is parsed from a heap copy of
// exactly its size, so a read past the end is an AddressSanitizer failure.
#include "uptime/perf_parse.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "dockhost/perf_block.h"

using dockhost::BuildPerfBlock;
using dockhost::GetU32;
using dockhost::PerfBlock;
using dockhost::PerfBlockSpec;
using dockhost::PerfCounterSpec;
using dockhost::PerfObjectSpec;
using dockhost::PutU32;
using dockhost::PutU64;

namespace {

const uint32_t UpTime = dockhost::PerfCounterSystemUpTime;
const int64_t Freq = 10000000;
const int64_t Now = 133485408000000000;

uint32_t Parse(const std::vector<uint8_t>& bytes, size_t size) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
  std::copy(bytes.begin(), bytes.begin() + size, exact.get());
  return ParseSystemUpTime(exact.get(), size);
}
uint32_t Parse(const std::vector<uint8_t>& bytes) { return Parse(bytes, bytes.size()); }

PerfCounterSpec Counter(uint32_t index, uint64_t value, uint32_t byteLength = 40) {
  PerfCounterSpec c;
  c.index = index;
  c.value = value;
  c.byteLength = byteLength;
  return c;
}

uint64_t BootFor(int64_t seconds) { return static_cast<uint64_t>(Now - seconds * Freq); }

PerfObjectSpec SystemObject(std::vector<PerfCounterSpec> counters) {
  PerfObjectSpec o;
  o.perfTime = Now;
  o.perfFreq = Freq;
  o.counters = std::move(counters);
  return o;
}

PerfBlock Build(std::vector<PerfObjectSpec> objects) {
  PerfBlockSpec spec;
  spec.objects = std::move(objects);
  return BuildPerfBlock(spec);
}

// Three counters, the uptime (1000 s) in the middle: the shape the mutation cases change.
PerfBlock Typical() {
  return Build({SystemObject({Counter(10, 5), Counter(UpTime, BootFor(1000)), Counter(44, 7)})});
}

TEST(ParseSystemUpTime, ReadsTheUptimeOfARealisticSystemBlock) {
  struct Case {
    uint64_t seconds;
    uint32_t expected;
  } cases[] = {
      {0, 0},
      {1, 1},
      {90061, 90061},
      {49 * 86400 + 17, 49 * 86400 + 17},
      {4294967295u, 4294967295u},
      {4294967296u, 0},  // only the low 32 bits are kept
      {4294967297u, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(dockhost::SystemUptimeBlock(c.seconds)), c.expected) << c.seconds;
  }
}

TEST(ParseSystemUpTime, TurnsTicksIntoSecondsWithTruncatingSignedDivision) {
  struct Case {
    const char* what;
    int64_t perfTime;
    uint64_t value;
    int64_t perfFreq;
    uint32_t expected;
  } cases[] = {
      {"86400.5 s", 1000000000000, 1000000000000 - 864005000000, Freq, 86400},
      {"value ahead by under a second", 5000000000, 5000000000 + 9999999, Freq, 0},
      {"value ahead by exactly a second", 5000000000, 5000000000 + 10000000, Freq, 4294967295u},
      {"2^32 s", int64_t(4294967296) * Freq, 0, Freq, 0},
      {"2^32 + 5 s", (int64_t(4294967296) + 5) * Freq, 0, Freq, 5},
      {"negative quotient truncates toward zero", 0, 7, 3, 0xFFFFFFFEu},
      {"positive quotient truncates toward zero", 7, 0, 3, 2},
      {"negative frequency", 100, 0, -10, 0xFFFFFFF6u},
      {"minus one frequency", 5, 0, -1, 0xFFFFFFFBu},
      {"minus one frequency, smallest difference", INT64_MIN, 0, -1, 0},
      {"difference wraps", INT64_MIN, 1, 1, 0xFFFFFFFFu},
      {"smallest frequency", INT64_MIN, 0, INT64_MIN, 1},
      {"zero frequency", Now, 0, 0, UptimeNotFound},
  };
  for (const Case& c : cases) {
    PerfObjectSpec o = SystemObject({Counter(UpTime, c.value)});
    o.perfTime = c.perfTime;
    o.perfFreq = c.perfFreq;
    EXPECT_EQ(Parse(Build({o}).bytes), c.expected) << c.what;
  }
}

TEST(ParseSystemUpTime, WalksOnlyTheFirstObjectsCountedDefinitions) {
  struct Case {
    const char* what;
    std::function<PerfBlock()> block;
    uint32_t expected;
  } cases[] = {
      {"no counters although one is there",
       [] {
         PerfObjectSpec o = SystemObject({Counter(UpTime, BootFor(60))});
         o.numCounters = 0;
         return Build({o});
       },
       UptimeNotFound},
      {"the uptime behind the counted ones",
       [] {
         PerfObjectSpec o = SystemObject({Counter(10, 1), Counter(12, 2), Counter(UpTime, BootFor(60))});
         o.numCounters = 2;
         return Build({o});
       },
       UptimeNotFound},
      {"the uptime as the last counted one",
       [] { return Build({SystemObject({Counter(10, 1), Counter(12, 2), Counter(UpTime, BootFor(60))})}); },
       60},
      {"the first of two uptimes",
       [] { return Build({SystemObject({Counter(UpTime, BootFor(11)), Counter(UpTime, BootFor(22))})}); },
       11},
      {"only in the second object",
       [] {
         return Build({SystemObject({Counter(10, 1)}), SystemObject({Counter(UpTime, BootFor(60))})});
       },
       UptimeNotFound},
      {"an empty first object before one that has it",
       [] { return Build({SystemObject({}), SystemObject({Counter(UpTime, BootFor(60))})}); },
       UptimeNotFound},
      {"definitions and data after gaps",
       [] {
         PerfObjectSpec o = SystemObject({Counter(10, 1), Counter(UpTime, BootFor(77))});
         o.definitionsGap = 24;
         o.dataGap = 40;
         return Build({o});
       },
       77},
      {"a zero step on the uptime itself still finds it",
       [] {
         PerfObjectSpec o = SystemObject({Counter(UpTime, BootFor(33), 0)});
         o.numCounters = 0xFFFFFFFF;
         return Build({o});
       },
       33},
      {"a zero step elsewhere reads the same definition again: never a match",
       [] {
         PerfObjectSpec o = SystemObject({Counter(10, 1, 0)});
         o.numCounters = 0xFFFFFFFF;
         return Build({o});
       },
       UptimeNotFound},
      {"a count past the definitions, the uptime found before the end",
       [] {
         PerfObjectSpec o = SystemObject({Counter(10, 1), Counter(UpTime, BootFor(5))});
         o.numCounters = 0xFFFFFFFF;
         return Build({o});
       },
       5},
      {"a count past the definitions without the uptime",
       [] {
         PerfObjectSpec o = SystemObject({Counter(10, 1), Counter(12, 2)});
         o.numCounters = 0xFFFFFFFF;
         return Build({o});
       },
       UptimeNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.block().bytes), c.expected) << c.what;
}

TEST(ParseSystemUpTime, StepsByEachDefinitionsOwnLength) {
  // Lengths 56 and 48 between definitions. A walk with a fixed stride of 40 would land on
  // the decoy planted in the first one's padding, which names the uptime with the value
  // of counter 99 (1 s).
  PerfBlock b = Build({SystemObject(
      {Counter(10, 1, 56), Counter(12, 2, 48), Counter(UpTime, BootFor(4242)), Counter(99, BootFor(1))})});
  const PerfBlock::Object& o = b.objects[0];
  const size_t decoy = o.definitions[0] + 40;
  PutU32(b.bytes, decoy + 4, UpTime);
  PutU32(b.bytes, decoy + 36, static_cast<uint32_t>(o.values[3] - o.counterBlock));
  EXPECT_EQ(Parse(b.bytes), 4242u);
}

TEST(ParseSystemUpTime, AnyFieldPointingOutsideTheBlockGivesNotFound) {
  const PerfBlock typical = Typical();
  ASSERT_EQ(Parse(typical.bytes), 1000u);
  const uint32_t size = static_cast<uint32_t>(typical.bytes.size());
  const PerfBlock::Object& o = typical.objects[0];
  const uint32_t object = static_cast<uint32_t>(o.at);
  const uint32_t def0 = static_cast<uint32_t>(o.definitions[0]);
  const uint32_t upDef = static_cast<uint32_t>(o.definitions[1]);
  const uint32_t counterBlock = static_cast<uint32_t>(o.counterBlock);
  const uint32_t definitionLength = counterBlock - object;
  const uint32_t valueOffset = static_cast<uint32_t>(o.values[1]) - counterBlock;
  // Where a walk whose positions wrap at 32 bits would land: the system name, made to
  // look like a definition of the uptime.
  const uint32_t name = dockhost::PerfBlockHeaderSize;

  struct Poke {
    uint32_t at;
    uint32_t value;
  };
  struct Case {
    const char* what;
    std::vector<Poke> pokes;
  } cases[] = {
      {"block HeaderLength at the end (Wine)", {{24, size}}},
      {"block HeaderLength cuts the object header", {{24, size - 63}}},
      {"block HeaderLength past the end", {{24, size + 1000}}},
      {"block HeaderLength all ones", {{24, 0xFFFFFFFF}}},
      {"block HeaderLength wrapping onto the header", {{24, 0xFFFFFFF8}}},
      {"object HeaderLength at the end", {{object + 8, size - object}}},
      {"object HeaderLength leaves half a definition", {{object + 8, size - object - 6}}},
      {"object HeaderLength all ones", {{object + 8, 0xFFFFFFFF}}},
      {"object HeaderLength wrapping back to the block", {{object + 8, 0u - object}}},
      {"DefinitionLength past the end", {{object + 4, size}}},
      {"DefinitionLength all ones", {{object + 4, 0xFFFFFFFF}}},
      {"DefinitionLength puts the value across the end",
       {{object + 4, size - object - valueOffset - 4}}},
      {"DefinitionLength and CounterOffset wrapping to the true value",
       {{object + 4, definitionLength + 0x80000000u}, {upDef + 36, valueOffset + 0x80000000u}}},
      {"CounterOffset all ones", {{upDef + 36, 0xFFFFFFFF}}},
      {"CounterOffset puts the value across the end", {{upDef + 36, size - counterBlock - 7}}},
      {"CounterOffset one past the end", {{upDef + 36, size - counterBlock}}},
      {"ByteLength past the end", {{def0, size}}},
      {"ByteLength all ones", {{def0, 0xFFFFFFFF}}},
      {"ByteLength wrapping onto a decoy before the object",
       {{def0, 0u - def0 + name}, {name + 4, UpTime}, {name + 36, 0}}},
      {"NumCounters past definitions that lack the uptime", {{upDef + 4, 12}, {object + 32, 0xFFFFFFFF}}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = typical.bytes;
    for (const Poke& p : c.pokes) {
      ASSERT_LE(p.at + 4, bytes.size()) << c.what;
      PutU32(bytes, p.at, p.value);
    }
    EXPECT_EQ(Parse(bytes), UptimeNotFound) << c.what;
  }
}

TEST(ParseSystemUpTime, EveryPrefixOfASoundBlockIsNotFoundUntilTheValueFits) {
  PerfBlock b = Build({SystemObject({Counter(10, 5), Counter(12, 6), Counter(UpTime, BootFor(86400)),
                                     Counter(44, 7)})});
  // The furthest byte the parse needs is the end of the uptime's value.
  const size_t needed = b.objects[0].values[2] + 8;
  for (size_t n = 0; n <= b.bytes.size(); ++n) {
    EXPECT_EQ(Parse(b.bytes, n), n >= needed ? 86400u : UptimeNotFound) << n;
  }
  // The realistic block too: never a read outside, never a wrong value.
  const std::vector<uint8_t> real = dockhost::SystemUptimeBlock(3723);
  for (size_t n = 0; n <= real.size(); ++n) {
    const uint32_t got = Parse(real, n);
    EXPECT_TRUE(got == 3723u || got == UptimeNotFound) << n << " gave " << got;
  }
  EXPECT_EQ(Parse(real), 3723u);
}

TEST(ParseSystemUpTime, OneByteStepsThroughZerosEndAtTheBlocksEnd) {
  PerfObjectSpec o = SystemObject({Counter(10, 1, 1)});
  o.numCounters = 0xFFFFFFFF;
  o.dataGap = 4096;  // room for thousands of one-byte steps over zeros
  EXPECT_EQ(Parse(Build({o}).bytes), UptimeNotFound);
}

TEST(ParseSystemUpTime, NoBlockIsNotFound) {
  EXPECT_EQ(ParseSystemUpTime(nullptr, 0), UptimeNotFound);
  EXPECT_EQ(ParseSystemUpTime(nullptr, 4096), UptimeNotFound);
  EXPECT_EQ(Parse(BuildPerfBlock(PerfBlockSpec{}).bytes), UptimeNotFound);  // Wine's answer
}

TEST(NextPerfDataSize, GrowsFromTheLargerSizeAndGivesUpPastTheCap) {
  const size_t cap = PerfDataMaxSize;
  struct Case {
    size_t current;
    uint32_t reported;
    size_t expected;
  } cases[] = {
      {8192, 20000, 21024},   // the size the query asked for, plus the margin
      {8192, 8193, 9217},
      {8192, 0, 9216},        // Wine leaves 0
      {8192, 100, 9216},      // a size below the buffer is no guide either
      {8192, 8192, 9216},
      {9216, 0, 10240},
      {cap - 1024, 0, cap},
      {cap - 1023, 0, 0},
      {8192, uint32_t(cap - 1024), cap},
      {8192, uint32_t(cap - 1023), 0},
      {8192, 0xFFFFFC00u, 0},  // + 1024 would wrap a 32-bit size to 0
      {8192, 0xFFFFFFFFu, 0},
      {cap, 0, 0},
      {SIZE_MAX, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextPerfDataSize(c.current, c.reported), c.expected)
        << c.current << " / " << c.reported;
  }
}

TEST(NextPerfDataSize, ASizeLeftAtZeroEndsAtTheCapInSteps) {
  size_t size = PerfDataFirstSize;
  size_t steps = 0;
  for (size_t next; (next = NextPerfDataSize(size, 0)) != 0; size = next) {
    ASSERT_EQ(next, size + PerfDataGrowth);
    ++steps;
  }
  EXPECT_EQ(size, size_t(PerfDataMaxSize));
  EXPECT_EQ(steps, (PerfDataMaxSize - PerfDataFirstSize) / PerfDataGrowth);
}

}  // namespace
