// An item's start and end as the host asks for them (OnCreate, OnDestroy): each
// subsystem's part, in its order.
#pragma once
#include "core/instance.h"

// A new item with its settings read, its background and pictures handed over or loaded,
// its first update started and its timer armed; null when no record can be had, and
// then nothing is started.
DockletInstance* CreateItem(HWND docklet, HINSTANCE module, const char* iniPath,
                            const char* iniGroup);

// The item's timer, menu, dialogs and worker ended, and the item marked as going away,
// so the record goes with its last holder; nothing without an instance.
void DestroyItem(DockletInstance* instance);
