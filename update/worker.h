// The one-second update: timer tick -> worker thread -> uptime, label, face, host.
#pragma once
#include "core/instance.h"

enum : UINT_PTR { UpdateTimerId = 123220 };
enum : UINT { UpdateTimerPeriod = 1000 };

void StartUpdateWorker(DockletInstance* instance);
DWORD WINAPI UpdateWorker(LPVOID instance);
// Makes sure no worker uses the instance any more (OnDestroy), dispatching sent
// messages while it waits so a host that answers workers on its own thread goes on.
void StopUpdateWorker(DockletInstance* instance);

extern "C" void WINAPI OnProcessMessage(DockletInstance* instance, HWND window, UINT message,
                                        WPARAM wParam, LPARAM lParam);
