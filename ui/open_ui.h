// The item's menu and dialogs while they are open on the host's thread. A host runs its
// own messages inside their modal loops, so OnDestroy for the item can arrive while one
// is open: each keeps the record alive until its modal call has returned (an ItemHold),
// OnDestroy ends them, and once the item is going away they store nothing.
#pragma once
#include "core/instance.h"
#include "update/item_life.h"

// For the length of one modal dialog of the item (configuration, colour chooser, About),
// begun just before the modal call. Keeps the dialog's window with the item, so that
// OnDestroy ends exactly this item's dialogs whatever window the platform made their
// owner: a docklet window that is a child window gives its dialogs its top-level
// ancestor, which the host and its other items share. The window is the first dialog
// window made on this thread once the scope has begun: a modal call makes its dialog
// before it runs any message of the host's.
class OpenDialog {
 public:
  explicit OpenDialog(DockletInstance* instance);
  ~OpenDialog();
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

  // The dialog's window, once made (from the watch on this thread's new windows).
  void TakeWindow(HWND window);
  DWORD thread() const { return thread_; }
  OpenDialog* nextAwaiting = nullptr;  // while the window is still to be made

 private:
  DockletInstance* instance_;
  ItemHold hold_;  // let go after the destructor's body: the window is off the list first
  OpenDialogWindow entry_ = {};
  DWORD thread_;
  HHOOK watch_ = nullptr;
};

// For OnDestroy: ends the item's tracked menu and each of its open dialogs (the
// configuration dialog, the colour chooser, About). Their modal calls return once the
// host's message handler returns to them. Other windows are left alone, the host's own
// dialogs and other items' among them.
void EndOpenUi(DockletInstance* instance);
