// The soak's figures: the process counters that mean something under Wine, the
// docklet's own GDI+ objects and menus, and which handles are live, so that a growth
// can be put to whoever made it.
#pragma once
#include <windows.h>

#include "dockhost/process_counters.h"
#include "tools/soak/handle_trend.h"

namespace dockhost { class ObjectCensus; }

// What the docklet holds of the objects the process counters do not see.
struct CensusFigures {
  int gdiplusLive;  // GDI+ objects made and not yet deleted, all kinds together
  int memoryLive;   // GdipAlloc blocks (the image objects handed to the host) not freed
  int menusLive;    // popup menus made and not destroyed
};

struct Figures {
  size_t heapBytes;  // busy blocks of every heap, by the exact walk
  dockhost::ProcessCounters process;
  CensusFigures census;
  dockhost::LiveHandles handles;
};

Figures ReadFigures(const dockhost::ObjectCensus& census);

// The table of start, end and growth, and the kinds of handle live in slots that were
// free at the start.
void PrintFigures(const Figures& start, const Figures& end);

// Prints whether the target is met, and returns it: no growth in GDI and GDI+ objects,
// image objects or menus; kernel handles whose fitted line rises by less than
// AllowedHandleRise; the heap in use within two faces' worth and private bytes within
// 1 MB of the start.
bool Verdict(const Figures& start, const Figures& end, const HandleReadings& handles);
