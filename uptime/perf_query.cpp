// Reading the System object's performance data from the registry. The buffer lives on
// the process heap for one query only: nothing is kept between calls, and the calls of
// overlapping update workers share nothing.
#include <windows.h>

#include "uptime/perf_data.h"

namespace {

// One heap block, freed when the holder goes unless handed on with Release().
class HeapBuffer {
 public:
  HeapBuffer() = default;
  ~HeapBuffer() { Free(); }
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;

  // The old contents are of no use after ERROR_MORE_DATA, so the old block is freed
  // before the new one is had: nothing is copied and only one block is held at a time.
  bool Allocate(size_t size) {
    Free();
    bytes_ = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size));
    return bytes_ != nullptr;
  }
  uint8_t* get() const { return bytes_; }
  uint8_t* Release() {
    uint8_t* bytes = bytes_;
    bytes_ = nullptr;
    return bytes;
  }

 private:
  void Free() {
    if (bytes_) HeapFree(GetProcessHeap(), 0, bytes_);
    bytes_ = nullptr;
  }
  uint8_t* bytes_ = nullptr;
};

// Releases a block on every way out of the query.
struct PerfDataGuard {
  PerfDataBlock* block;
  ~PerfDataGuard() { ReleasePerfData(block); }
};

bool Stopped(const volatile long* stop) { return stop && *stop != 0; }

}  // namespace

PerfDataBlock ReadSystemPerfData(const volatile long* stop) {
  const PerfDataBlock none = {nullptr, 0};
  size_t capacity = PerfDataFirstSize;
  HeapBuffer buffer;
  if (!buffer.Allocate(capacity)) return none;
  for (;;) {
    if (Stopped(stop)) return none;
    DWORD size = static_cast<DWORD>(capacity);
    const LSTATUS result =
        RegQueryValueExW(HKEY_PERFORMANCE_DATA, L"2", nullptr, nullptr, buffer.get(), &size);
    if (result == ERROR_SUCCESS) {
      // A size beyond the buffer would let the parse read past it.
      PerfDataBlock block;
      block.size = size < capacity ? size : capacity;
      block.bytes = buffer.Release();
      return block;
    }
    if (result != ERROR_MORE_DATA) return none;
    capacity = NextPerfDataSize(capacity, size);
    if (capacity == 0 || !buffer.Allocate(capacity)) return none;
  }
}

void ReleasePerfData(PerfDataBlock* block) {
  if (!block) return;
  if (block->bytes) HeapFree(GetProcessHeap(), 0, block->bytes);
  block->bytes = nullptr;
  block->size = 0;
}

uint32_t QuerySystemUptime(const volatile long* stop) {
  PerfDataBlock block = ReadSystemPerfData(stop);
  PerfDataGuard guard = {&block};
  if (!block.bytes) return UptimeNotFound;
  return ParseSystemUpTime(block.bytes, block.size);
}
