// The docklet's worker threads, seen through its import of CreateThread: when each one
// begins (for the update's timings) and whether every one begun has ended, so that the
// process figures are read with no ending thread's stack or handle in them.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "dockhost/docklet_exports.h"

int64_t Now();              // performance-counter ticks
double Micro(int64_t ticks);

// Patches the module's CreateThread; false when it has no such import.
bool WatchWorkers(HMODULE docklet);
void UnwatchWorkers();

// When the newest worker's routine began, in ticks.
int64_t LastWorkerStart();

// Waits until `item` (when given) has no worker and every worker thread begun since the
// last call has ended; false when one has not ended within the bound.
bool AwaitWorkers(dockhost::Instance item);
