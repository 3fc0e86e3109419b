// The one-second update: timer tick -> worker thread -> uptime, label, face, host.
#pragma once
#include "core/instance.h"

// OnDestroy's wait before leaving the record to a stuck worker: the host's thread comes back.
enum : DWORD { DestroyWaitMs = 1500 };

void StartUpdateWorker(DockletInstance* instance);
DWORD WINAPI UpdateWorker(LPVOID instance);
// Waits up to `boundMs` for the running worker (and the item's dock calls on other
// threads), dispatching sent messages so a host answering workers on its own thread goes
// on. True when none is left. OnDestroy's wait (update/item_life.h), for the tests too.
bool WaitForUpdateWorker(DockletInstance* instance, DWORD boundMs = DestroyWaitMs);
// For OnDestroy once the item is marked: whether the worker is inside a drawing, holding
// the pictures. It begins none after the mark.
bool WorkerIsDrawing(DockletInstance* instance);
