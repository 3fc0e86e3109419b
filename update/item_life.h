// An item's holders: the host (OnCreate until OnDestroy marks it going away), the running
// worker, each open menu or dialog, and OnDestroy while it runs. Once going away, the last
// let-go ends the item (pictures, GDI+, record), so nothing in use is freed. Nothing else
// changes the hold count or the mark.
#pragma once
#include "core/instance.h"

// Each takes the worker lock itself; a caller under it may call them (it re-enters).
void HoldItem(DockletInstance* instance);
// May end the item: the record may be gone when it returns.
void ReleaseItem(DockletInstance* instance);
// From now on no worker starts and nothing is stored or asked of the host. The caller holds
// the item across it (its let-go may be last). Returns the open menus' mouse locks, for
// OnDestroy to undo in their place.
int MarkItemGoingAway(DockletInstance* instance);

// Before a menu locks the mouse effect: false, take no lock, once the item is going away.
bool NoteMouseLocked(DockletInstance* instance);
// The menu is done: true when its lock is still its own to undo, false when OnDestroy took it.
bool NoteMouseUnlocked(DockletInstance* instance);

class ItemHold {
 public:
  explicit ItemHold(DockletInstance* instance) : instance_(instance) { HoldItem(instance_); }
  ~ItemHold() { ReleaseItem(instance_); }
  ItemHold(const ItemHold&) = delete;
  ItemHold& operator=(const ItemHold&) = delete;

 private:
  DockletInstance* instance_;
};
