// The registry side of the uptime: the exact query, the growing buffer, every way the
// query can fail, and the heap left as it was. The test program links the docklet code
// itself, so its own import table is where RegQueryValueExW, HeapAlloc and HeapFree are
// answered.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <winperf.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dockhost/iat_patch.h"
#include "dockhost/perf_block.h"
#include "uptime/breakdown.h"
#include "uptime/compute_uptime.h"
#include "uptime/perf_parse.h"
#include "uptime/perf_query.h"

namespace {

struct QueryCall {
  HKEY key;
  bool hasName;
  std::wstring name;
  LPDWORD reserved;
  LPDWORD type;
  LPBYTE data;
  bool hasSize;
  DWORD size;           // as the call received it
  bool bufferTooSmall;  // the heap block is smaller than the size claims
};

// What the fake registry answers to one call: the result, with *data and *size as it
// leaves them.
using Answer = std::function<LSTATUS(LPBYTE data, DWORD* size)>;

struct FakeRegistry {
  std::vector<QueryCall> calls;
  Answer answer;
};
FakeRegistry* registry = nullptr;

LSTATUS WINAPI FakeQuery(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  QueryCall c = {key, name != nullptr, name ? name : L"", reserved, type, data, size != nullptr,
                 size ? *size : 0, false};
  if (data && size && *size) {
    const SIZE_T held = HeapSize(GetProcessHeap(), 0, data);
    c.bufferTooSmall = held == static_cast<SIZE_T>(-1) || held < *size;
    // The whole claimed buffer is writable: its last byte, as a provider would fill it.
    if (!c.bufferTooSmall) data[*size - 1] = 0xEE;
  }
  registry->calls.push_back(c);
  if (!size || c.bufferTooSmall) return ERROR_INVALID_PARAMETER;
  return registry->answer(data, size);
}

// Answers with `block` when it fits; otherwise ERROR_MORE_DATA with the size set by
// `reported` (the block's size on Windows, 0 on Wine).
Answer Serve(std::vector<uint8_t> block, std::function<DWORD(DWORD given)> reported) {
  return [block, reported](LPBYTE data, DWORD* size) -> LSTATUS {
    if (*size >= block.size()) {
      memcpy(data, block.data(), block.size());
      *size = static_cast<DWORD>(block.size());
      return ERROR_SUCCESS;
    }
    *size = reported(*size);
    return ERROR_MORE_DATA;
  };
}

// Counts the heap blocks had and given back on this thread; can refuse the n-th request.
struct HeapWatch {
  DWORD thread = GetCurrentThreadId();
  std::vector<void*> live;
  int allocations = 0;
  int refuseAllocation = 0;  // 1-based; 0 refuses none
  bool strayFree = false;
};
HeapWatch* heap = nullptr;
ImportPatch* allocPatch = nullptr;
ImportPatch* freePatch = nullptr;

LPVOID WINAPI WatchedAlloc(HANDLE h, DWORD flags, SIZE_T bytes) {
  using Fn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
  if (!heap || GetCurrentThreadId() != heap->thread) return allocPatch->original<Fn>()(h, flags, bytes);
  if (++heap->allocations == heap->refuseAllocation) return nullptr;
  void* p = allocPatch->original<Fn>()(h, flags, bytes);
  if (p) heap->live.push_back(p);
  return p;
}

BOOL WINAPI WatchedFree(HANDLE h, DWORD flags, LPVOID p) {
  using Fn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
  if (heap && GetCurrentThreadId() == heap->thread && p) {
    auto it = std::find(heap->live.begin(), heap->live.end(), p);
    if (it == heap->live.end())
      heap->strayFree = true;
    else
      heap->live.erase(it);
  }
  return freePatch->original<Fn>()(h, flags, p);
}

class PerfQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = &fake_;
    heap = &watch_;
    allocPatch = &alloc_;
    freePatch = &free_;
    ASSERT_TRUE(query_.active()) << "no RegQueryValueExW slot in the test program";
    ASSERT_TRUE(alloc_.active()) << "no HeapAlloc slot in the test program";
    ASSERT_TRUE(free_.active()) << "no HeapFree slot in the test program";
  }
  void TearDown() override {
    EXPECT_TRUE(watch_.live.empty()) << watch_.live.size() << " heap blocks left behind";
    EXPECT_FALSE(watch_.strayFree) << "freed a block it did not have";
    for (const QueryCall& c : fake_.calls) EXPECT_FALSE(c.bufferTooSmall) << c.size;
    heap = nullptr;
    registry = nullptr;
  }

  std::vector<DWORD> Sizes() const {
    std::vector<DWORD> sizes;
    for (const QueryCall& c : fake_.calls) sizes.push_back(c.size);
    return sizes;
  }

  FakeRegistry fake_;
  HeapWatch watch_;
  ImportPatch query_{GetModuleHandleW(nullptr), "advapi32.dll", "RegQueryValueExW",
                     reinterpret_cast<const void*>(&FakeQuery)};
  ImportPatch alloc_{GetModuleHandleW(nullptr), "kernel32.dll", "HeapAlloc",
                     reinterpret_cast<const void*>(&WatchedAlloc)};
  ImportPatch free_{GetModuleHandleW(nullptr), "kernel32.dll", "HeapFree",
                    reinterpret_cast<const void*>(&WatchedFree)};
};

// A block too large for the first buffer: the System object with a long counter block.
std::vector<uint8_t> LargeBlock(uint32_t seconds, uint32_t padding) {
  dockhost::PerfCounterSpec upTime;
  upTime.index = dockhost::PerfCounterSystemUpTime;
  upTime.value = 133485408000000000ull - uint64_t(seconds) * 10000000;
  upTime.offset = padding;  // the value at the far end of the counter block
  dockhost::PerfObjectSpec system;
  system.perfTime = 133485408000000000;
  system.counters = {upTime};
  dockhost::PerfBlockSpec spec;
  spec.objects = {system};
  return dockhost::BuildPerfBlock(spec).bytes;
}

TEST_F(PerfQuery, AsksForTheSystemObjectWithAFirstBufferOf8192Bytes) {
  fake_.answer = Serve(dockhost::SystemUptimeBlock(3723), [](DWORD) { return 0; });
  EXPECT_EQ(QuerySystemUptime(), 3723u);
  ASSERT_EQ(fake_.calls.size(), 1u);
  const QueryCall& c = fake_.calls[0];
  EXPECT_EQ(c.key, HKEY_PERFORMANCE_DATA);
  EXPECT_TRUE(c.hasName);
  EXPECT_EQ(c.name, L"2");
  EXPECT_EQ(c.reserved, nullptr);
  EXPECT_EQ(c.type, nullptr);
  EXPECT_NE(c.data, nullptr);
  EXPECT_TRUE(c.hasSize);
  EXPECT_EQ(c.size, 8192u);
}

TEST_F(PerfQuery, GrowsTheBufferAfterMoreDataUntilTheBlockFits) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    std::function<DWORD(DWORD)> reported;
    std::vector<DWORD> sizes;
  } cases[] = {
      {"the size the block needs (Windows)", LargeBlock(777, 20000 - 200),
       [](DWORD) -> DWORD { return 20000; }, {8192, 21024}},
      {"size left at 0 (Wine)", LargeBlock(777, 10000 - 200), [](DWORD) -> DWORD { return 0; },
       {8192, 9216, 10240}},
      {"a size below the buffer", LargeBlock(777, 10000 - 200), [](DWORD) -> DWORD { return 100; },
       {8192, 9216, 10240}},
      {"the size given back unchanged", LargeBlock(777, 9500 - 200), [](DWORD given) { return given; },
       {8192, 9216, 10240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.block.size(), c.sizes.back());
    ASSERT_GT(c.block.size(), c.sizes[c.sizes.size() - 2]);
    fake_.calls.clear();
    fake_.answer = Serve(c.block, c.reported);
    EXPECT_EQ(QuerySystemUptime(), 777u);
    EXPECT_EQ(Sizes(), c.sizes);
  }
  // Nothing of the grown size is kept: the next query starts again at 8192.
  fake_.calls.clear();
  fake_.answer = Serve(dockhost::SystemUptimeBlock(5), [](DWORD) { return 0; });
  EXPECT_EQ(QuerySystemUptime(), 5u);
  EXPECT_EQ(Sizes(), std::vector<DWORD>{8192});
}

TEST_F(PerfQuery, AQueryThatNeverFitsEndsAtTheCapWithNotFound) {
  fake_.answer = [](LPBYTE, DWORD* size) -> LSTATUS {
    *size = 0;
    return ERROR_MORE_DATA;
  };
  EXPECT_EQ(QuerySystemUptime(), UptimeNotFound);
  const std::vector<DWORD> sizes = Sizes();
  ASSERT_EQ(sizes.size(), (PerfDataMaxSize - PerfDataFirstSize) / PerfDataGrowth + 1);
  for (size_t i = 0; i < sizes.size(); ++i) ASSERT_EQ(sizes[i], 8192 + 1024 * i) << i;
  EXPECT_EQ(sizes.back(), DWORD(PerfDataMaxSize));
}

TEST_F(PerfQuery, AnAbsurdSizeAfterMoreDataGivesUpAtOnce) {
  for (DWORD absurd : {DWORD(PerfDataMaxSize), DWORD(0xFFFFFC00), DWORD(0xFFFFFFFF)}) {
    fake_.calls.clear();
    fake_.answer = [absurd](LPBYTE, DWORD* size) -> LSTATUS {
      *size = absurd;
      return ERROR_MORE_DATA;
    };
    EXPECT_EQ(QuerySystemUptime(), UptimeNotFound) << absurd;
    EXPECT_EQ(fake_.calls.size(), 1u) << absurd;
  }
}

TEST_F(PerfQuery, AFailedQueryGivesNotFound) {
  struct Case {
    const char* what;
    std::vector<LSTATUS> results;  // one per call
  } cases[] = {
      {"access denied", {ERROR_ACCESS_DENIED}},
      {"no such value", {ERROR_FILE_NOT_FOUND}},
      {"out of memory", {ERROR_NOT_ENOUGH_MEMORY}},
      {"bad key", {ERROR_INVALID_HANDLE}},
      {"fails after growing", {ERROR_MORE_DATA, ERROR_MORE_DATA, ERROR_ACCESS_DENIED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.calls.clear();
    size_t call = 0;
    std::vector<uint8_t> block = dockhost::SystemUptimeBlock(60);
    fake_.answer = [&](LPBYTE data, DWORD* size) -> LSTATUS {
      // The buffer holds a sound block all along: a failure must not be read as data.
      memcpy(data, block.data(), block.size());
      const LSTATUS r = c.results[std::min(call++, c.results.size() - 1)];
      *size = r == ERROR_MORE_DATA ? 0 : static_cast<DWORD>(block.size());
      return r;
    };
    EXPECT_EQ(QuerySystemUptime(), UptimeNotFound);
    EXPECT_EQ(fake_.calls.size(), c.results.size());
  }
}

TEST_F(PerfQuery, TheBlockIsOnlyWhatTheQueryReturned) {
  const std::vector<uint8_t> block = dockhost::SystemUptimeBlock(4000);
  struct Case {
    const char* what;
    DWORD reported;
    size_t size;
    uint32_t seconds;
  } cases[] = {
      {"the block's own size", DWORD(block.size()), block.size(), 4000},
      {"more than the buffer holds", 100000, 8192, 4000},
      {"fewer bytes than the block", 50, 50, UptimeNotFound},
      {"no bytes", 0, 0, UptimeNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.answer = [&](LPBYTE data, DWORD* size) -> LSTATUS {
      memcpy(data, block.data(), block.size());
      *size = c.reported;
      return ERROR_SUCCESS;
    };
    {
      const PerfDataBlock read = ReadSystemPerfData();
      ASSERT_NE(read.bytes.get(), nullptr);
      EXPECT_EQ(read.size, c.size);
    }
    EXPECT_EQ(QuerySystemUptime(), c.seconds);
  }
}

TEST_F(PerfQuery, NoMemoryGivesNotFound) {
  struct Case {
    const char* what;
    int refuse;  // the allocation refused
    size_t calls;
  } cases[] = {
      {"for the first buffer", 1, 0},
      {"for the grown buffer", 2, 1},
      {"for the buffer after two growths", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.calls.clear();
    watch_.allocations = 0;
    watch_.refuseAllocation = c.refuse;
    fake_.answer = Serve(LargeBlock(9, 10000 - 200), [](DWORD) -> DWORD { return 0; });
    EXPECT_EQ(QuerySystemUptime(), UptimeNotFound);
    EXPECT_EQ(fake_.calls.size(), c.calls);
    watch_.allocations = 0;
    const PerfDataBlock read = ReadSystemPerfData();
    EXPECT_EQ(read.bytes.get(), nullptr);
    EXPECT_EQ(read.size, 0u);
  }
  watch_.refuseAllocation = 0;
}

TEST_F(PerfQuery, ComputeUptimeBreakdownFillsTheRecordFromTheQuery) {
  struct Case {
    std::vector<uint8_t> block;
    int leadingZeros;
    uint32_t total;
    const wchar_t* text;
  } cases[] = {
      {dockhost::SystemUptimeBlock(90061), 0, 90061, L"1 days 1 hrs 1 mins 1 secs"},
      {dockhost::SystemUptimeBlock(90061), 1, 90061, L"001 days 01 hrs 01 mins 01 secs"},
      {LargeBlock(106617600, 30000), 1, 106617600, L"1234 days 00 hrs 00 mins 00 secs"},
      {dockhost::BuildPerfBlock(dockhost::PerfBlockSpec{}).bytes, 0, UptimeNotFound,
       L"49710 days 6 hrs 28 mins 15 secs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    fake_.answer = Serve(c.block, [](DWORD) -> DWORD { return 0; });
    UptimeBreakdown b = {};
    ComputeUptimeBreakdown(&b, c.leadingZeros);
    EXPECT_EQ(b.totalSeconds, c.total);
    EXPECT_EQ(std::wstring(b.text), c.text);
  }
}

TEST_F(PerfQuery, ComputeUptimeBreakdownWithoutARecordDoesNotQuery) {
  fake_.answer = Serve(dockhost::SystemUptimeBlock(1), [](DWORD) -> DWORD { return 0; });
  ComputeUptimeBreakdown(nullptr, 1);
  EXPECT_TRUE(fake_.calls.empty());
  EXPECT_EQ(watch_.allocations, 0);
}

// Whether a performance-data block holds the System object among its objects.
bool HoldsSystemObject(const std::vector<uint8_t>& data) {
  if (data.size() < sizeof(PERF_DATA_BLOCK)) return false;
  const auto* block = reinterpret_cast<const PERF_DATA_BLOCK*>(data.data());
  size_t at = block->HeaderLength;
  for (DWORD i = 0; i < block->NumObjectTypes; ++i) {
    if (at + sizeof(PERF_OBJECT_TYPE) > data.size()) return false;
    const auto* object = reinterpret_cast<const PERF_OBJECT_TYPE*>(data.data() + at);
    if (object->ObjectNameTitleIndex == dockhost::PerfObjectSystem) return true;
    if (object->TotalByteLength == 0) return false;
    at += object->TotalByteLength;
  }
  return false;
}

// The platform's own performance data, read here by the test itself: Wine's has no
// System object (its header length points at the end), Windows' has.
bool PlatformHasSystemObject() {
  std::vector<uint8_t> data(64 * 1024);
  LSTATUS status;
  DWORD size;
  for (;;) {
    size = static_cast<DWORD>(data.size());
    status = RegQueryValueExW(HKEY_PERFORMANCE_DATA, L"2", nullptr, nullptr, data.data(), &size);
    if (status != ERROR_MORE_DATA || data.size() >= 64u * 1024 * 1024) break;
    data.resize(data.size() * 2);
  }
  RegCloseKey(HKEY_PERFORMANCE_DATA);
  if (status != ERROR_SUCCESS) return false;
  data.resize(std::min<size_t>(size, data.size()));
  return HoldsSystemObject(data);
}

// The real query, whichever answer the platform gives: with a System object, an uptime
// that agrees with the system's own tick count; without one, not found.
TEST(PerfQueryOnThisPlatform, GivesTheMachinesUptimeOrNotFound) {
  // The test's own look at the platform's answer tells the two cases apart.
  ASSERT_TRUE(HoldsSystemObject(dockhost::SystemUptimeBlock(5)));
  ASSERT_FALSE(HoldsSystemObject(dockhost::BuildPerfBlock(dockhost::PerfBlockSpec{}).bytes));

  const uint32_t seconds = QuerySystemUptime();
  UptimeBreakdown b = {};
  ComputeUptimeBreakdown(&b, 0);
  const uint64_t ticks = GetTickCount64() / 1000;
  if (!PlatformHasSystemObject()) {
    printf("the platform's performance data has no System object\n");
    EXPECT_EQ(seconds, UptimeNotFound);
    EXPECT_EQ(b.totalSeconds, UptimeNotFound);
    return;
  }
  printf("the platform's performance data has a System object\n");
  ASSERT_NE(seconds, UptimeNotFound);
  EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(ticks), 120.0);
  EXPECT_NEAR(static_cast<double>(b.totalSeconds), static_cast<double>(ticks), 120.0);
  EXPECT_EQ(uint64_t(b.days) * 86400 + b.hours * 3600 + b.minutes * 60 + b.seconds,
            b.totalSeconds);
  EXPECT_NE(std::wstring(b.text).find(L" secs"), std::wstring::npos);
}

}  // namespace
