// The soak's figures: the process counters that mean something under Wine, the
// docklet's own GDI+ objects and menus, and which handles are live, so that a growth
// can be put to whoever made it.
#pragma once
#include <windows.h>

#include <vector>

#include "dockhost/process_counters.h"
#include "tools/soak/object_tally.h"

struct HandleSets {
  std::vector<ULONG_PTR> kernel, gdi;  // live values, ascending
};

struct Figures {
  ProcessCounters process;
  TallyFigures tally;
  HandleSets handles;
};

Figures ReadFigures(const ObjectTally& tally);

// The table of start, end and growth, and the kinds of handle live in slots that were
// free at the start.
void PrintFigures(const Figures& start, const Figures& end);

// Prints whether the target is met, and returns it: nothing grew but private bytes,
// and those by at most 1 MB.
bool Verdict(const Figures& start, const Figures& end);
