// The host runs its messages inside our modal loops, so OnDestroy can come while a menu or
// dialog is open, on its thread or another. Each holds the record until its modal call
// returns; OnDestroy asks each to end; once the item is going away they store nothing.
//
// Each ends on its own thread (EndMenu ends only the caller's menu; EndDialog from another
// thread leaves the owner inactive): a message to its own window, sent on that thread,
// posted from others. A dialog is known by WM_INITDIALOG (ours) or its window's module
// (comdlg32's for the chooser), never by when a window appears: a modal call disables its
// owner first, and the host may make windows of its own meanwhile.
#pragma once
#include "core/instance.h"
#include "platform/win32_objects.h"
#include "update/item_life.h"

enum OpenUiKind { MenuUi, ConfigDialogUi, AboutDialogUi, ColorChooserUi };

// Our dialog procedures end their dialog with 0 on this message.
enum : UINT { EndForGoingAwayMessage = WM_APP + 0x2B1E };

// For one modal dialog call, made just before it.
class OpenDialog {
 public:
  OpenDialog(DockletInstance* instance, OpenUiKind kind);
  ~OpenDialog();
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

  // For the window watch and DialogMade only.
  void TakeWindow(HWND window);
  DockletInstance* instance() const { return instance_; }
  OpenUiKind kind() const { return kind_; }
  DWORD thread() const { return entry_.thread; }
  OpenDialog* nextAwaiting = nullptr;  // while the window is still to be made

 private:
  DockletInstance* instance_;
  ItemHold hold_;  // let go after the destructor's body: the entry is off the list first
  OpenUiKind kind_;
  OpenUiEntry entry_ = {};
  OwnedHook watch_;  // the chooser's only
};

// From our WM_INITDIALOG: this is the dialog this thread's OpenDialog of `kind` (and
// `instance`, when given) awaits. True when OnDestroy came first: end the dialog at once.
bool DialogMade(HWND dialog, OpenUiKind kind, DockletInstance* instance);

// For one tracked menu. Its window only takes the ending message; when it could not be
// made, OnDestroy on the menu's own thread still ends the menu directly.
class OpenMenu {
 public:
  explicit OpenMenu(DockletInstance* instance);
  ~OpenMenu();
  OpenMenu(const OpenMenu&) = delete;
  OpenMenu& operator=(const OpenMenu&) = delete;

 private:
  DockletInstance* instance_;
  ItemHold hold_;
  OwnedWindow ender_;
  OpenUiEntry entry_ = {};
};

// For OnDestroy: asks each to end; their modal calls return once the host's handler returns
// to them. Other windows, the host's and other items', are left alone.
void EndOpenUi(DockletInstance* instance);
