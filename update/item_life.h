// An item's holders and the work OnDestroy must end, wait for or give back.
//
// Holders: the host (OnCreate until OnDestroy marks it going away), the running worker,
// each open menu or dialog, each dock call in flight off the worker's thread, and
// OnDestroy while it runs. Once going away, the last let-go ends the item (pictures,
// GDI+, record), so nothing in use is freed.
//
// Everything that OnDestroy must reach is entered under the worker lock in the same step
// that reads the going-away mark, and only while the item is not going away; OnDestroy
// sets the mark under that lock. So each piece of work either was entered before the mark
// (and OnDestroy finds it) or never begins. Nothing else changes the hold count or the mark.
#pragma once
#include "core/instance.h"

// Each takes the worker lock itself; a caller under it may call them (it re-enters).
void HoldItem(DockletInstance* instance);
// May end the item: the record may be gone when it returns.
void ReleaseItem(DockletInstance* instance);
// For a caller under the worker lock: lets go of one hold; true when it was the last of an
// item going away, which the caller then ends with EndItem once it has left the lock.
bool LetGoLocked(DockletInstance* instance);
// Pictures, GDI+, record: for the last holder only.
void EndItem(DockletInstance* instance);

// Sets the going-away mark: from now on nothing of the item starts. The caller holds the
// item across it. False when it was set already (a second OnDestroy).
bool MarkItemGoingAway(DockletInstance* instance);

// OnDestroy's wait, letting messages sent to this thread through, at most `boundMs`: for
// the worker and for other threads' dock calls of the item. Work that may be what this
// thread serves (this thread is inside a message another thread sent, and that work is
// inside a dock call) is not waited for: it ends the item itself once it is back.
// True when nothing of the item runs on another thread any more.
bool WaitForItemWork(DockletInstance* instance, DWORD boundMs);

// One dock call (or several in a row) made for the item on a thread other than its
// worker's: the configuration dialog's folders, OK's set switch, the menu's mouse-effect
// lock, the export list. Entered only while the item is not going away; it holds the item
// while entered, and OnDestroy on another thread waits for it. The caller still reads the
// mark after each call before it asks more.
struct ItemWork {
  DWORD thread;
  ItemWork* next;
};

class HostCall {
 public:
  explicit HostCall(DockletInstance* instance);
  ~HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

  bool entered() const { return entered_; }
  // For a caller already under the worker lock that enters other work in the same step.
  static bool EnterLocked(DockletInstance* instance, ItemWork* work);
  // The same for the undoing of something the item took from the host before it was
  // marked (a menu's mouse-effect lock): entered also once going away, so OnDestroy waits
  // for it rather than return before it.
  static void EnterUndoingLocked(DockletInstance* instance, ItemWork* work);
  static bool LeaveLocked(DockletInstance* instance, ItemWork* work);  // LetGoLocked's answer

 private:
  DockletInstance* instance_;
  ItemWork work_ = {};
  bool entered_;
};

class ItemHold {
 public:
  explicit ItemHold(DockletInstance* instance) : instance_(instance) { HoldItem(instance_); }
  ~ItemHold() { ReleaseItem(instance_); }
  ItemHold(const ItemHold&) = delete;
  ItemHold& operator=(const ItemHold&) = delete;

 private:
  DockletInstance* instance_;
};
