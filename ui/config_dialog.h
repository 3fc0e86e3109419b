// The configuration dialog: every setting of one item, written back at OK.
#pragma once
#include "core/instance.h"

// Modal, run by `procedure` (the export ConfigureDocklet, handing over to ConfigDialogProc).
// 0 after OK or Cancel; -1 when it cannot be shown or there is no instance.
int ShowConfigDialog(DockletInstance* instance, DLGPROC procedure);
// The instance comes as WM_INITDIALOG's lParam.
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The sample's values, one dialog's own so two items' dialogs never take each other's
// choices; OK takes the colour from it.
struct PreviewState {
  wchar16 fontName[FontNameCapacity];
  int size;
  COLORREF color;
};
// For the tests, which play the chooser's part: the open dialog's sample values. Null
// before WM_INITDIALOG and after WM_DESTROY.
PreviewState* PreviewStateOf(HWND dialog);
