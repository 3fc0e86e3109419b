#include "update/timer.h"

#include "update/worker.h"

void StartUpdateTimer(DockletInstance* instance) {
  // Without a window, SetTimer makes a thread timer under an id of its own choosing: its
  // ticks reach no item, and KillTimer with our id could never end it.
  if (!instance->dockletWindow) return;
  SetTimer(instance->dockletWindow, UpdateTimerId, UpdateTimerPeriod, nullptr);
}

void StopUpdateTimer(DockletInstance* instance) {
  KillTimer(instance->dockletWindow, UpdateTimerId);
}

void HandleTimerMessage(DockletInstance* instance, UINT message, WPARAM wParam) {
  if (message == WM_TIMER && wParam == UpdateTimerId) StartUpdateWorker(instance);
}
