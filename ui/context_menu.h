// The docklet's right-click menu.
#pragma once
#include "core/instance.h"

// The dialog procedures as the host knows them (the exports ConfigureDocklet and
// AboutDocklet), for the dialogs the menu opens.
struct DockletDialogs {
  DLGPROC configure;
  DLGPROC about;
};

// Shows the menu where the cursor is and carries out the choice; nothing without an
// instance.
void ShowContextMenu(DockletInstance* instance, const DockletDialogs& dialogs);
