#include "dockhost/process_counters.h"

namespace dockhost {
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

// Handle values are multiples of 4; a process this size stays far below the limit.
template <typename Use>
void EachKernelHandle(Use use) {
  for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
    DWORD flags;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) use(value);
  }
}

// Under Wine GDI handles are an index in the low 16 bits with a generation in the high
// bits; GetObjectType accepts any generation for a live slot, so probing the low word
// finds every live object.
template <typename Use>
void EachGdiSlot(Use use) {
  for (ULONG_PTR index = 0x10; index < 0x10000; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) use(index);
}

int GdiObjects() {
  DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported) return static_cast<int>(reported);
  int count = 0;
  EachGdiSlot([&](ULONG_PTR) { ++count; });
  return count;
}

}  // namespace

int CountKernelHandles() {
  int count = 0;
  EachKernelHandle([&](ULONG_PTR) { ++count; });
  return count;
}

ProcessCounters ReadProcessCounters() {
  ProcessCounters c;
  c.privateBytes = CommittedPrivateBytes();
  c.kernelHandles = CountKernelHandles();
  c.gdiObjects = GdiObjects();
  return c;
}

LiveHandles ReadLiveHandles() {
  LiveHandles live;
  EachKernelHandle([&](ULONG_PTR value) { live.kernel.push_back(value); });
  EachGdiSlot([&](ULONG_PTR index) { live.gdi.push_back(index); });
  return live;
}

typedef LONG(WINAPI* NtQueryObjectFn)(HANDLE, int, void*, ULONG, ULONG*);

std::string KernelTypeOf(ULONG_PTR value) {
  static auto query = reinterpret_cast<NtQueryObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  // OBJECT_TYPE_INFORMATION starts with the type's name as a UNICODE_STRING.
  struct { USHORT length, maximum; wchar_t* buffer; BYTE rest[512]; } info = {};
  if (!query || query(reinterpret_cast<HANDLE>(value), 2 /* ObjectTypeInformation */, &info,
                      sizeof info, nullptr) != 0 || !info.buffer)
    return "?";
  std::string name;
  for (USHORT i = 0; i < info.length / 2; ++i) name += static_cast<char>(info.buffer[i]);
  return name;
}

}  // namespace dockhost
