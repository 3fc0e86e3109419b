// The docklet's right-click menu.
#pragma once
#include "core/instance.h"

// Shows the menu where the cursor is and carries out the choice; nothing without an
// instance.
void ShowContextMenu(DockletInstance* instance);
