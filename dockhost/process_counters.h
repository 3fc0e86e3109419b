// Process figures that still mean something under Wine, where GetProcessHandleCount,
// GetGuiResources and PrivateUsage read 0: committed private memory from a walk of the
// address space, kernel handles by probing handle values, and GDI objects by probing the
// GDI handle table through GetObjectType.
#pragma once
#include <windows.h>
#include <stddef.h>

#include <string>
#include <vector>

namespace dockhost {

struct ProcessCounters {
  size_t privateBytes;  // committed MEM_PRIVATE pages
  int kernelHandles;    // values 4, 8, ... for which GetHandleInformation succeeds
  int gdiObjects;       // GDI handles GetObjectType recognises (0 when not countable)
};

ProcessCounters ReadProcessCounters();

int CountKernelHandles();

// Which handles are live, to name what grew: the counts alone do not say whose it is.
struct LiveHandles {
  std::vector<ULONG_PTR> kernel;  // handle values, ascending
  std::vector<ULONG_PTR> gdi;     // GDI table slots (the handle's low word), ascending
};
LiveHandles ReadLiveHandles();
// A kernel handle's type name ("Event", "File", ...), to say whose a handle that grew is;
// "?" when the platform cannot tell.
std::string KernelTypeOf(ULONG_PTR value);

}  // namespace dockhost
