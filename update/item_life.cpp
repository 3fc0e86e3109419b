#include "update/item_life.h"

#include "render/gdiplus_session.h"
#include "render/image_set.h"

void HoldItem(DockletInstance* instance) {
  WorkerLock lock(instance);
  ++instance->holders;
}

bool DropHolderLocked(DockletInstance* instance) { return --instance->holders == 0; }

void ReleaseItem(DockletInstance* instance) {
  bool last;
  {
    WorkerLock lock(instance);
    last = DropHolderLocked(instance);
  }
  if (last) EndItem(instance);
}

void EndItem(DockletInstance* instance) {
  // No one else can reach the record now: the locks are taken only as the calls
  // below take them.
  ReleaseImageSet(instance);
  StopGdiplus(&instance->gdiplusToken);
  FreeInstanceRecord(instance);
}
