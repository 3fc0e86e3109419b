#include "ui/about.h"

#include "resources/resource.h"
#include "ui/open_ui.h"

int ShowAboutDialog(DockletInstance* instance, DLGPROC procedure) {
  // The same answer the platform gives for a dialog it cannot show.
  if (!instance) return -1;
  OpenDialog open(instance);
  return static_cast<int>(DialogBoxParamW(instance->moduleInstance, MAKEINTRESOURCEW(IDD_ABOUT),
                                          instance->dockletWindow, procedure, 0));
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}
