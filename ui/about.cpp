#include "ui/about.h"

#include "resources/resource.h"
#include "ui/open_ui.h"

int ShowAboutDialog(DockletInstance* instance, DLGPROC procedure) {
  // The same answer the platform gives for a dialog it cannot show.
  if (!instance) return -1;
  OpenDialog open(instance, OpenUiKind::AboutDialog);
  if (!open.entered()) return 0;  // going away: as if ended at once
  return static_cast<int>(DialogBoxParamW(instance->moduleInstance, MAKEINTRESOURCEW(IDD_ABOUT),
                                          instance->dockletWindow, procedure, 0));
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The item went away while the modal call was disabling the owner. About is given
      // no instance, so it is known by the docklet window that owns it.
      if (DialogMade(dialog, OpenUiKind::AboutDialog, nullptr, nullptr)) EndDialog(dialog, 0);
      return FALSE;  // the dialog manager's default, as for every other message
    case EndForGoingAwayMessage:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) return FALSE;
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}
