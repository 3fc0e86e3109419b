#include "update/item_life.h"

#include "render/gdiplus_session.h"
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

void MarkItemGoingAway(DockletInstance* instance) {
  // Under the worker lock, so a start of a worker and a worker's look for more work
  // see the mark or come before it, never in between.
  WorkerLock lock(instance);
  InterlockedExchange(&instance->destroying, 1);
}
