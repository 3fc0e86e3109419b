#include "update/item_life.h"

#include "platform/gdiplus_session.h"
#include "render/image_set.h"

namespace {
void EndItem(DockletInstance* instance) {
  // No one else can reach the record now: the locks are taken only as the calls
  // below take them.
  ReleaseImageSet(instance);
  StopGdiplus(&instance->gdiplusToken);
  FreeInstanceRecord(instance);
}
}  // namespace

void HoldItem(DockletInstance* instance) {
  WorkerLock lock(instance);
  ++instance->holders;
}

void ReleaseItem(DockletInstance* instance) {
  bool last;
  {
    WorkerLock lock(instance);
    last = --instance->holders == 0 && IsDestroying(instance);
  }
  if (last) EndItem(instance);
}

int MarkItemGoingAway(DockletInstance* instance) {
  // Under the worker lock, so a start of a worker, a worker's look for more work and a
  // menu's lock of the mouse effect see the mark or come before it, never in between.
  WorkerLock lock(instance);
  InterlockedExchange(&instance->destroying, 1);
  const int owed = instance->mouseLocksOwed;
  instance->mouseLocksOwed = 0;
  return owed;
}

bool NoteMouseLocked(DockletInstance* instance) {
  WorkerLock lock(instance);
  if (IsDestroying(instance)) return false;
  ++instance->mouseLocksOwed;
  return true;
}

bool NoteMouseUnlocked(DockletInstance* instance) {
  WorkerLock lock(instance);
  if (instance->mouseLocksOwed == 0) return false;
  --instance->mouseLocksOwed;
  return true;
}
