#include "ui/about.h"

#include "resources/resource.h"
#include "ui/open_ui.h"

extern "C" int WINAPI OnAbout(DockletInstance* instance) {
  // The same answer the platform gives for a dialog it cannot show.
  if (!instance) return -1;
  OpenDialog open(instance);
  return static_cast<int>(DialogBoxParamW(instance->moduleInstance,
                                          MAKEINTRESOURCEW(IDD_ABOUT),
                                          instance->dockletWindow, AboutDocklet, 0));
}

extern "C" INT_PTR CALLBACK AboutDocklet(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}
