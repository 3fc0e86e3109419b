// The About dialog: the emblem, one line of description and an OK button.
#pragma once
#include "core/instance.h"

// Shows the About dialog modally over the docklet window with `procedure` (the host's
// export AboutDocklet, which hands over to AboutDialogProc: the dialog is shown with the
// function the host knows) and returns when OK has closed it (0), or -1 when it cannot
// be shown (also for a null instance).
int ShowAboutDialog(DockletInstance* instance, DLGPROC procedure);

// Only OK ends the dialog: Esc and the close box send IDCANCEL, which is left alone.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
