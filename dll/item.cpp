#include "dll/item.h"

#include <stdio.h>

#include "core/host_services.h"
#include "core/settings.h"
#include "platform/gdiplus_session.h"
#include "render/image_set.h"
#include "ui/open_ui.h"
#include "update/item_life.h"
#include "update/timer.h"
#include "update/worker.h"

DockletInstance* CreateItem(HWND docklet, HINSTANCE module, const char* iniPath,
                            const char* iniGroup) {
  DockletInstance* instance = NewInstanceRecord();
  if (!instance) return nullptr;
  instance->dockletWindow = docklet;
  instance->moduleInstance = module;
  LoadSettings(instance, iniPath, iniGroup);
  ApplyBackground(instance);
  int status = StartGdiplus(&instance->gdiplusToken);
  if (status != 0) {
    char label[LabelCapacity];
    snprintf(label, sizeof label, "Error: GdiplusStartup, %d", status);
    HostSetLabel(docklet, label);
  }
  LoadImageSet(instance);
  StartUpdateWorker(instance);
  StartUpdateTimer(instance);
  return instance;
}

void DestroyItem(DockletInstance* instance) {
  if (!instance) return;
  // The timer would otherwise keep ticking for a record that no longer exists, and a
  // host that forwards one more tick would hand us freed memory.
  StopUpdateTimer(instance);
  // The record stays for the steps below; whoever lets go last (this thread, a worker, a
  // dock call under way or an open dialog) ends the item.
  ItemHold whileDestroying(instance);
  // One step under the worker lock: from here on nothing of the item starts on any
  // thread, and all that had started is on the record's lists for the steps below.
  if (!MarkItemGoingAway(instance)) return;  // a second OnDestroy: the first one ends it
  EndOpenUi(instance);
  // Bounded, and not for work that may be waiting for this very thread: the worker and
  // other threads' dock calls, which then end the item themselves once back.
  WaitForItemWork(instance, DestroyWaitMs);
  // After every lock call that has returned, as the host expects them: lock, then unlock.
  GiveBackMouseLocks(instance);
  // The host's pictures go back now, on this thread, unless a worker still draws with
  // them; then its end gives them back.
  if (!WorkerIsDrawing(instance)) ReleaseImageSet(instance);
}
