#include "dockhost/process_counters.h"

namespace {

size_t CommittedPrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION info;
  for (BYTE* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    BYTE* next = static_cast<BYTE*>(info.BaseAddress) + info.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return total;
}

int KernelHandles() {
  // Handle values are multiples of 4; a process this size stays far below the limit.
  int count = 0;
  for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
    DWORD flags;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

int GdiObjects() {
  DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported) return static_cast<int>(reported);
  // Under Wine GDI handles are an index in the low 16 bits with a generation in the high
  // bits; GetObjectType accepts any generation for a live slot, so probing the low
  // word is enough to count the live objects.
  int count = 0;
  for (ULONG_PTR index = 0x10; index < 0x10000; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++count;
  return count;
}

}  // namespace

ProcessCounters ReadProcessCounters() {
  ProcessCounters c;
  c.privateBytes = CommittedPrivateBytes();
  c.kernelHandles = KernelHandles();
  c.gdiObjects = GdiObjects();
  return c;
}
