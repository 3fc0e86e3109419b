#include "update/timer.h"

#include "update/worker.h"

extern "C" void WINAPI OnProcessMessage(DockletInstance* instance, HWND /*window*/,
                                        UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_TIMER && wParam == UpdateTimerId) StartUpdateWorker(instance);
}
