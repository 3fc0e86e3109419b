#include "update/timer.h"

#include "update/worker.h"

void StartUpdateTimer(DockletInstance* instance) {
  SetTimer(instance->dockletWindow, UpdateTimerId, UpdateTimerPeriod, nullptr);
}

void StopUpdateTimer(DockletInstance* instance) {
  KillTimer(instance->dockletWindow, UpdateTimerId);
}

void HandleMessage(DockletInstance* instance, UINT message, WPARAM wParam) {
  if (message == WM_TIMER && wParam == UpdateTimerId) StartUpdateWorker(instance);
}
