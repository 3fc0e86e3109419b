// Who keeps an item's record alive. The host does from OnCreate until OnDestroy; so do
// the running update worker and each of the item's menus and dialogs while open. The
// last holder to let go ends the item: pictures released, its GDI+ startup shut down,
// the record freed. So a dock that destroys an item while its menu is open, or while a
// worker is stuck in a call the dock does not answer, frees nothing still in use.
#pragma once
#include "core/instance.h"

// Both take the worker lock themselves.
void HoldItem(DockletInstance* instance);
void ReleaseItem(DockletInstance* instance);

// For a caller already under the worker lock: true when that was the last holder, and
// the caller is to call EndItem once the lock is left.
bool DropHolderLocked(DockletInstance* instance);
void EndItem(DockletInstance* instance);

// A hold for the length of a scope: a menu or a dialog on the host's thread.
class ItemHold {
 public:
  explicit ItemHold(DockletInstance* instance) : instance_(instance) { HoldItem(instance_); }
  ~ItemHold() { ReleaseItem(instance_); }
  ItemHold(const ItemHold&) = delete;
  ItemHold& operator=(const ItemHold&) = delete;

 private:
  DockletInstance* instance_;
};
