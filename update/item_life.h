// Who keeps an item's record alive. The host, from OnCreate until OnDestroy marks it going
// away; and holds taken by the running worker, each open menu or dialog, and OnDestroy
// while it runs. Once going away, the last hold let go ends the item (pictures, GDI+
// startup, record), so a destroy during an open menu or a stuck worker frees nothing in
// use. Nothing else changes the hold count or the mark.
#pragma once
#include "core/instance.h"

// Each takes the worker lock itself; a caller under it may call them (it re-enters).
void HoldItem(DockletInstance* instance);
// May end the item: the record may be gone when it returns.
void ReleaseItem(DockletInstance* instance);
// From now on no worker starts and nothing is stored or asked of the host. The caller holds
// the item across the call (its own let-go may be the last). Gives the mouse-effect locks
// open menus took, for OnDestroy to give back in their place (those menus no longer will).
int MarkItemGoingAway(DockletInstance* instance);

// Before a menu locks the mouse effect: false, take no lock, once the item is going away.
bool NoteMouseLocked(DockletInstance* instance);
// The menu is done: true when its lock is still its own to undo, false when OnDestroy took it.
bool NoteMouseUnlocked(DockletInstance* instance);

// A scope's hold: a menu, a dialog or OnDestroy on the host's thread.
class ItemHold {
 public:
  explicit ItemHold(DockletInstance* instance) : instance_(instance) { HoldItem(instance_); }
  ~ItemHold() { ReleaseItem(instance_); }
  ItemHold(const ItemHold&) = delete;
  ItemHold& operator=(const ItemHold&) = delete;

 private:
  DockletInstance* instance_;
};
