// The host's entry points: eleven functions under fourteen names (dll/kestrune.def gives
// the plain click one three). Each hands over to the part of the docklet that does the
// work; nothing below this folder carries the host's names or calling convention.
#include <windows.h>

#include "core/settings.h"
#include "core/text.h"
#include "dll/item.h"
#include "render/image_set.h"
#include "ui/about.h"
#include "ui/config_dialog.h"
#include "ui/context_menu.h"
#include "update/item_life.h"
#include "update/timer.h"

extern "C" {

// The dialogs are shown with these very functions, as the host knows them.
INT_PTR CALLBACK ConfigureDocklet(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDocklet(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The host's buffers for the docklet's name and author, and for its notes.
enum { InformationCapacity = 256, NotesCapacity = 2048 };

void WINAPI OnGetInformation(char* name, char* author, int* version, char* notes) {
  CopyNarrow(name, InformationCapacity, "Kestrune");
  CopyNarrow(author, InformationCapacity, "Aldervane");
  if (version) *version = 100;
  CopyNarrow(notes, NotesCapacity, "A Simple Kestrune for ObjectDock");
}

DockletInstance* WINAPI OnCreate(HWND docklet, HINSTANCE module, char* iniPath, char* iniGroup) {
  return CreateItem(docklet, module, iniPath, iniGroup);
}

void WINAPI OnSave(DockletInstance* instance, char* iniPath, char* iniGroup,
                   BOOL /*isForExport: an export saves the same keys*/) {
  SaveSettings(instance, iniPath, iniGroup);
}

void WINAPI OnDestroy(DockletInstance* instance, HWND /*docklet: the record's own is used*/) {
  DestroyItem(instance);
}

BOOL WINAPI OnExportFiles(DockletInstance* instance, char* output, int iteration) {
  if (!instance) return FALSE;
  // Entered with the going-away mark read: the host may destroy the item inside its folder
  // answer, or on another thread meanwhile.
  const HostCall call(instance);
  if (!call.entered()) return FALSE;
  return ExportImageSetFolder(instance, output, iteration) ? TRUE : FALSE;
}

void WINAPI OnProcessMessage(DockletInstance* instance, HWND /*window*/, UINT message,
                             WPARAM wParam, LPARAM /*lParam*/) {
  HandleTimerMessage(instance, message, wParam);
}

// Also OnDoubleClick and OnLeftButtonHeld: plain clicks do nothing.
BOOL WINAPI OnLeftButtonClick(DockletInstance*, POINT*, SIZE*) { return FALSE; }

// The cursor and the docklet's size are not needed: the menu opens where the cursor is.
BOOL WINAPI OnRightButtonClick(DockletInstance* instance, POINT*, SIZE*) {
  ShowContextMenu(instance, {ConfigureDocklet, AboutDocklet});
  return TRUE;
}

int WINAPI OnConfigure(DockletInstance* instance) {
  return ShowConfigDialog(instance, ConfigureDocklet);
}

INT_PTR CALLBACK ConfigureDocklet(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ConfigDialogProc(dialog, message, wParam, lParam);
}

int WINAPI OnAbout(DockletInstance* instance) { return ShowAboutDialog(instance, AboutDocklet); }

INT_PTR CALLBACK AboutDocklet(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return AboutDialogProc(dialog, message, wParam, lParam);
}

}  // extern "C"
