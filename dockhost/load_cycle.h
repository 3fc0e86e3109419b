// A docklet DLL loaded and freed as a dock does when it lists its docklets (no call in
// between) or when an item lives and goes (OnCreate, ticks, the menu, the configuration
// dialog, OnDestroy), and what the process holds afterwards: free TLS indices, kernel
// handles and heap. The load test and the load benchmark share it.
#pragma once
#include <windows.h>
#include <stddef.h>

#include <string>

namespace dockhost {

// What a load that gives everything back leaves unchanged.
struct LoadFigures {
  int freeTlsSlots;     // TlsAlloc succeeds this many more times
  int kernelHandles;    // probed handle values (CountKernelHandles)
  size_t heapBytes;     // bytes in busy blocks of every heap of the process
  size_t privateBytes;  // committed private pages, heaps' reserve included
};
LoadFigures ReadLoadFigures();

// The TLS indices still free: all of them taken, counted and given back.
int FreeTlsSlots();
// The bytes handed out and not freed, in every heap the process has (GetProcessHeaps and
// HeapWalk), the C runtime's heap included.
size_t HeapBytesInUse();

// One item's scripted run in a cycle, in a docklet folder that the host reports as the
// item's.
struct ItemRun {
  HWND window = nullptr;
  std::string root, relative;  // the folder answers, each ending in a backslash
  int ticks = 3;               // update ticks after the first face, each awaited
  int menuChoice = 0;          // the menu's entry to answer (0: dismissed; -1: no menu)
  bool dialog = true;          // the configuration dialog opened and closed by OK
  bool chooser = false;        // in it, the colour chooser opened and cancelled first
};

// LoadLibrary of `dll`, the item's run when `run` is given, OnDestroy, the host's faces
// taken off (dockhost::Reset) and FreeLibrary; then waits until the module is gone from
// the process. False, with the step that failed in `error`, otherwise.
bool LoadCycle(const std::string& dll, const ItemRun* run, std::string* error);

}  // namespace dockhost
