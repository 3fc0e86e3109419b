// The configuration dialog: every setting of one item, written back at OK.
#pragma once
#include "core/instance.h"

// Shows the dialog modally over the docklet window with `procedure` (the host's export
// ConfigureDocklet, which hands over to ConfigDialogProc: the dialog is shown with the
// function the host knows); 0 after OK or Cancel, -1 when it cannot be shown (or there
// is no instance to show it for).
int ShowConfigDialog(DockletInstance* instance, DLGPROC procedure);
// The dialog's procedure; the instance comes as the lParam of WM_INITDIALOG.
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// What one dialog's sample shows, the dialog's own, so two items' dialogs open at once
// never take each other's choices: filled from the instance when it opens, changed by
// its font, size and colour handlers; OK takes the colour from it.
struct PreviewState {
  wchar16 fontName[FontNameCapacity];
  int size;
  COLORREF color;
};
// The sample's state of an open dialog; null before WM_INITDIALOG and after WM_DESTROY.
PreviewState* PreviewStateOf(HWND dialog);

// The image sets: the sub-folders of folderPath (8-bit in the ANSI code page, ending in
// its separator) in listing order, the one named currentName (Latin-1, A to Z case
// ignored) selected. A null folderPath, one that could not be had, leaves the list empty.
void FillImageSetList(const char* folderPath, HWND list, const char* currentName);
void FillFontList(DockletInstance* instance, HWND list);
int CALLBACK AddFontFamily(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                           LPARAM list);
