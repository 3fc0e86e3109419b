#include "ui/open_ui.h"

namespace {

bool IsDialogWindow(HWND window) {
  wchar_t className[16];
  return GetClassNameW(window, className, sizeof className / sizeof className[0]) > 0 &&
         lstrcmpW(className, L"#32770") == 0;
}

BOOL CALLBACK EndIfOwnedBy(HWND window, LPARAM owner) {
  if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner) && IsDialogWindow(window))
    EndDialog(window, 0);
  return TRUE;
}

}  // namespace

void EndOpenUi(DockletInstance* instance) {
  if (instance->menuOpen) EndMenu();
  // Without a window of its own the item's dialogs cannot be told from anyone else's.
  if (instance->openDialogs > 0 && instance->dockletWindow)
    EnumThreadWindows(GetCurrentThreadId(), EndIfOwnedBy,
                      reinterpret_cast<LPARAM>(instance->dockletWindow));
}
