// The soak's figures: the process counters that mean something under Wine, the
// docklet's own GDI+ objects and menus, and which handles are live, so that a growth
// can be put to whoever made it.
#pragma once
#include <windows.h>

#include <utility>
#include <vector>

#include "dockhost/process_counters.h"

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

// The kernel handles at moments of the run: the measured seconds so far, the handles.
typedef std::vector<std::pair<int, int>> HandleReadings;

// What the least-squares line through the readings rises by from the first reading's
// moment to the last's: growth that goes on shows as a rise of about what was gained,
// while one handle made once (Wine's Event for a critical section the first time a
// thread waits for it) moves the line by at most 1.4 among eleven readings, wherever it
// comes.
double FittedRise(const HandleReadings& readings);

// Prints whether the target is met, and returns it: no growth in GDI and GDI+ objects,
// image objects or menus; kernel handles whose fitted line rises by less than 3 (two
// handles made once pass, one more every few tenths does not); the heap in use within
// two faces' worth and private bytes within 1 MB of the start.
bool Verdict(const Figures& start, const Figures& end, const HandleReadings& handles);
