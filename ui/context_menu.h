#pragma once
#include "core/instance.h"

// The exports ConfigureDocklet and AboutDocklet, to run the dialogs the menu opens.
struct DockletDialogs {
  DLGPROC configure;
  DLGPROC about;
};

// At the cursor, and carries out the choice; nothing without an instance.
void ShowContextMenu(DockletInstance* instance, const DockletDialogs& dialogs);
