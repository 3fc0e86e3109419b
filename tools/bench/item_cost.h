// What a user pays for items of the docklet: `items` items, each on a window of its own
// that hands every message to the docklet as a dock does, ticking on the docklet's own
// one-second timers for `seconds`, the platform answering the performance-data query.
// Reports the process's CPU time per item per second (the workers' thread starts and
// ends included), its user and kernel parts, and the wineserver's (`serverPid`, its Linux
// process id; 0: not read), where Windows would count kernel time of the process; the
// heap, committed private memory, kernel handles and GDI objects per item, with what
// grew over the run, and the heap in use after every ten seconds of it.
#pragma once
#include <string>

#include "dockhost/docklet_exports.h"
#include "dockhost/docklet_folder.h"

// The exit status.
int MeasureItemCost(const dockhost::DockletExports& docklet,
                    const dockhost::DockletFolder<char>& where, int items, int seconds,
                    int serverPid);
