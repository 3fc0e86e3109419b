// Who keeps an item's record alive, and when it ends. The host holds it from OnCreate
// until OnDestroy marks it as going away; besides, the running update worker, each of
// the item's menus and dialogs while open, and OnDestroy itself while it runs take a
// hold. Once the item is going away, the last hold to be let go ends the item: pictures
// released, its GDI+ startup shut down, the record freed. So a host that destroys an
// item while its menu is open, or while a worker is stuck in a call the host does not
// answer, frees nothing still in use. Nothing else changes the hold count or the mark.
#pragma once
#include "core/instance.h"

// Each takes the worker lock itself; a caller already under it may call them (the lock
// is a critical section, which its holder can take again).
void HoldItem(DockletInstance* instance);
// May end the item, and then the record is gone when it returns.
void ReleaseItem(DockletInstance* instance);
// From now on no worker starts and nothing more is stored or asked of the host for the
// item. The caller holds the item across this call: its own let-go may be the last.
// Gives the number of mouse-effect locks that open menus took and that OnDestroy now
// gives back in their place (those menus will not, once the item is going away).
int MarkItemGoingAway(DockletInstance* instance);

// A menu is about to lock the host's mouse effect: false, and no lock is to be taken,
// once the item is going away.
bool NoteMouseLocked(DockletInstance* instance);
// The menu is done: true when its lock is still its own to give back, false when
// OnDestroy has taken it over.
bool NoteMouseUnlocked(DockletInstance* instance);

// A hold for the length of a scope: a menu, a dialog or OnDestroy on the host's thread.
class ItemHold {
 public:
  explicit ItemHold(DockletInstance* instance) : instance_(instance) { HoldItem(instance_); }
  ~ItemHold() { ReleaseItem(instance_); }
  ItemHold(const ItemHold&) = delete;
  ItemHold& operator=(const ItemHold&) = delete;

 private:
  DockletInstance* instance_;
};
