// The item's menu and dialogs while they are open on the host's thread. A dock runs its
// own messages inside their modal loops, so OnDestroy for the item can arrive while one
// is open: each keeps the record alive until its modal call has returned (an ItemHold),
// OnDestroy ends them, and once the item is going away they store nothing.
#pragma once
#include "core/instance.h"
#include "update/item_life.h"

// For the length of one modal dialog of the item (configuration, About).
class OpenDialog {
 public:
  explicit OpenDialog(DockletInstance* instance) : instance_(instance), hold_(instance) {
    ++instance_->openDialogs;
  }
  ~OpenDialog() { --instance_->openDialogs; }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

 private:
  DockletInstance* instance_;
  ItemHold hold_;  // let go after the destructor's body: the count is down first
};

// For OnDestroy, on the host's thread: ends the item's tracked menu and every dialog of
// this thread owned by the item's window (the configuration dialog, the colour chooser,
// About). Their modal calls return once the dock's message handler returns to them.
void EndOpenUi(DockletInstance* instance);
