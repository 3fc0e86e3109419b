// The one-second update: timer tick -> worker thread -> uptime, label, face, host.
#pragma once
#include "core/instance.h"

// How long OnDestroy waits for a running worker before leaving the record to it; the
// host's thread is back within this bound whatever the worker is stuck in.
enum : DWORD { DestroyWaitMs = 1500 };

void StartUpdateWorker(DockletInstance* instance);
DWORD WINAPI UpdateWorker(LPVOID instance);
// For OnDestroy, once the item is marked as going away (so no worker starts or calls the
// host any more): waits for the running worker, dispatching sent messages meanwhile so a
// host that answers workers on its own thread goes on, for at most `boundMs`. True when
// no worker is left; false when one still runs (it then still holds the record), and at
// once when called on the worker's own thread.
bool StopUpdateWorker(DockletInstance* instance, DWORD boundMs = DestroyWaitMs);
