#pragma once
#include "core/instance.h"

// Modal, run by `procedure` (the export AboutDocklet, handing over to AboutDialogProc).
// 0 once OK closed it; -1 when it cannot be shown or there is no instance.
int ShowAboutDialog(DockletInstance* instance, DLGPROC procedure);

// Only OK ends the dialog: Esc and the close box send IDCANCEL, which is left alone.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
