// The one-second update: timer tick -> worker thread -> uptime, label, face, host.
#pragma once
#include "core/instance.h"

// How long OnDestroy waits for a running worker before leaving the record to it, so the
// host's thread is back in bounded time whatever the worker is stuck in.
enum : DWORD { DestroyWaitMs = 1500 };

void StartUpdateWorker(DockletInstance* instance);
DWORD WINAPI UpdateWorker(LPVOID instance);
// For OnDestroy, once marked going away: waits up to `boundMs` for the worker, dispatching
// sent messages so a host answering workers on its own thread goes on. True when no worker
// is left; false when one still runs (holding the record), and at once on its own thread.
bool StopUpdateWorker(DockletInstance* instance, DWORD boundMs = DestroyWaitMs);
