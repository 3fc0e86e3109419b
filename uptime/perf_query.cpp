// Reading the System object's performance data from the registry. The buffer lives on
// the process heap for one query only: nothing is kept between calls, and the calls of
// overlapping update workers share nothing.
#include "uptime/perf_query.h"

#include <windows.h>

void ProcessHeapFree::operator()(uint8_t* bytes) const { HeapFree(GetProcessHeap(), 0, bytes); }

namespace {

// The old contents are of no use after ERROR_MORE_DATA, so the old block is freed
// before the new one is had: nothing is copied and only one block is held at a time.
bool Allocate(PerfDataBlock* block, size_t size) {
  block->bytes.reset();
  block->bytes.reset(static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size)));
  return block->bytes != nullptr;
}

bool Stopped(const volatile long* stop) { return stop && *stop != 0; }

}  // namespace

PerfDataBlock ReadSystemPerfData(const volatile long* stop) {
  PerfDataBlock block;
  size_t capacity = PerfDataFirstSize;
  if (!Allocate(&block, capacity)) return {};
  for (;;) {
    if (Stopped(stop)) return {};
    DWORD size = static_cast<DWORD>(capacity);
    const LSTATUS result =
        RegQueryValueExW(HKEY_PERFORMANCE_DATA, L"2", nullptr, nullptr, block.bytes.get(), &size);
    if (result == ERROR_SUCCESS) {
      // A size beyond the buffer would let the parse read past it.
      block.size = size < capacity ? size : capacity;
      return block;
    }
    if (result != ERROR_MORE_DATA) return {};
    capacity = NextPerfDataSize(capacity, size);
    if (capacity == 0 || !Allocate(&block, capacity)) return {};
  }
}

uint32_t QuerySystemUptime(const volatile long* stop) {
  const PerfDataBlock block = ReadSystemPerfData(stop);
  if (!block.bytes) return UptimeNotFound;
  return ParseSystemUpTime(block.bytes.get(), block.size);
}
