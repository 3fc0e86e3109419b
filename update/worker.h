// The one-second update: timer tick -> worker thread -> uptime, label, face, host.
#pragma once
#include "core/instance.h"

// OnDestroy's wait before leaving the record to a stuck worker: the host's thread comes back.
enum : DWORD { DestroyWaitMs = 1500 };

void StartUpdateWorker(DockletInstance* instance);
DWORD WINAPI UpdateWorker(LPVOID instance);
// For OnDestroy, once marked going away: waits up to `boundMs` for the worker, dispatching
// sent messages so a host answering workers on its own thread goes on. True when no worker
// is left; false when one still runs (holding the record), and at once on its own thread.
bool StopUpdateWorker(DockletInstance* instance, DWORD boundMs = DestroyWaitMs);
