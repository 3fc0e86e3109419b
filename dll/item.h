// OnCreate's and OnDestroy's work: each subsystem's part, in its order.
#pragma once
#include "core/instance.h"

// Settings read, background and pictures loaded, first update started, timer armed. Null
// when no record can be had, and then nothing is started.
DockletInstance* CreateItem(HWND docklet, HINSTANCE module, const char* iniPath,
                            const char* iniGroup);

// Timer, menus, dialogs and worker ended and the item marked going away, so the record goes
// with its last holder; nothing without an instance.
void DestroyItem(DockletInstance* instance);
