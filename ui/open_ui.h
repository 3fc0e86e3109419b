// The item's menus and dialogs while they are open. A host runs its own messages inside
// their modal loops, so OnDestroy for the item can arrive while one is open, on their
// thread or on another: each keeps the record alive until its modal call has returned
// (an ItemHold), OnDestroy asks each to end, and once the item is going away they store
// nothing.
//
// Each is ended on its own thread, as the platform requires (EndMenu ends only the
// calling thread's menu; EndDialog from another thread leaves the owner inactive): by a
// message to a window of its own, sent when OnDestroy runs on that thread and posted
// from any other. A dialog is known by its own WM_INITDIALOG (ours) or by the module its
// window is made from (the colour chooser's is comdlg32's), never by the moment a window
// appears: a modal call disables its owner first, and the host may make windows of its
// own while it handles that.
#pragma once
#include "core/instance.h"
#include "platform/win32_objects.h"
#include "update/item_life.h"

enum OpenUiKind { MenuUi, ConfigDialogUi, AboutDialogUi, ColorChooserUi };

// Our dialog procedures end their dialog with 0 on this message.
enum : UINT { EndForGoingAwayMessage = WM_APP + 0x2B1E };

// For the length of one modal dialog call of the item, begun just before it.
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

// From our dialog procedures' WM_INITDIALOG: the dialog is the one this thread's
// OpenDialog of `kind` (and `instance`, when given) awaits. True when OnDestroy came
// before the window was made: the caller ends the dialog at once.
bool DialogMade(HWND dialog, OpenUiKind kind, DockletInstance* instance);

// For the length of one tracked menu of the item. Its window only receives the message
// that ends the menu; null when it could not be made, and then OnDestroy on the menu's
// own thread still ends the menu directly.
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

// For OnDestroy: asks each of the item's open menus and dialogs to end. Their modal
// calls return once the host's message handler returns to them. Other windows are left
// alone, the host's own dialogs and other items' among them.
void EndOpenUi(DockletInstance* instance);
