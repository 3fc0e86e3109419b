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
  // The record stays for the steps below; whoever lets go last (this thread, a worker or
  // an open dialog) releases the pictures and GDI+ and frees the record.
  ItemHold whileDestroying(instance);
  // Marks the item as going away before anything else, so that neither a worker nor a
  // menu or dialog of the item open further up this thread's stack stores or asks more.
  const int mouseLocksOwed = MarkItemGoingAway(instance);
  EndOpenUi(instance);
  // What the item's open menus took from the host is given back before OnDestroy
  // returns, since after it they may ask nothing of the host.
  for (int i = 0; i < mouseLocksOwed; ++i) HostLockMouseEffect(instance->dockletWindow, FALSE);
  // Bounded: a worker stuck in a call that the host never answers keeps the record
  // and ends the item itself once the call returns.
  StopUpdateWorker(instance);
}
