#include "core/entry.h"

#include <stdio.h>
#include <string.h>

#include "render/gdiplus_session.h"
#include "core/host_services.h"
#include "core/settings.h"
#include "render/image_set.h"
#include "ui/open_ui.h"
#include "update/item_life.h"
#include "update/timer.h"
#include "update/worker.h"

namespace {
enum { ExportPathCapacity = 261, ErrorLabelCapacity = 500 };

void CopyBounded(char* out, size_t capacity, const char* text) {
  if (!out) return;
  size_t n = strlen(text);
  if (n >= capacity) n = capacity - 1;
  memcpy(out, text, n);
  out[n] = 0;
}
}  // namespace

extern "C" {

void WINAPI OnGetInformation(char* name, char* author, int* version, char* notes) {
  CopyBounded(name, 256, "Kestrune");
  CopyBounded(author, 256, "Aldervane");
  if (version) *version = 100;
  CopyBounded(notes, 2048, "A Simple Kestrune for ObjectDock");
}

DockletInstance* WINAPI OnCreate(HWND docklet, HINSTANCE module, char* iniPath, char* iniGroup) {
  DockletInstance* instance = NewInstanceRecord();
  // Without a record there is no item: the dock gets none and nothing is started.
  if (!instance) return nullptr;
  instance->dockletWindow = docklet;
  instance->moduleInstance = module;
  LoadSettings(instance, iniPath, iniGroup);
  ApplyBackground(instance);
  int status = StartGdiplus(&instance->gdiplusToken);
  if (status != 0) {
    char label[ErrorLabelCapacity];
    snprintf(label, sizeof label, "Error: GdiplusStartup, %d", status);
    HostSetLabel(docklet, label);
  }
  LoadImageSet(instance);
  StartUpdateWorker(instance);
  SetTimer(docklet, UpdateTimerId, UpdateTimerPeriod, nullptr);
  return instance;
}

void WINAPI OnDestroy(DockletInstance* instance, HWND /*docklet: the record's own is used*/) {
  if (!instance) return;
  // The timer would otherwise keep ticking for a record that no longer exists, and a
  // dock that forwards one more tick would hand us freed memory.
  KillTimer(instance->dockletWindow, UpdateTimerId);
  // Marks the item as going away before anything else, so that neither a worker nor a
  // menu or dialog of the item open further up this thread's stack stores or asks more.
  InterlockedExchange(&instance->destroying, 1);
  EndOpenUi(instance);
  // Bounded: a worker stuck in a host call that the dock never answers keeps the record
  // and ends the item itself once the call returns.
  StopUpdateWorker(instance);
  // The host's hold; whoever lets go last (this thread, a worker or an open dialog)
  // releases the pictures and GDI+ and frees the record.
  ReleaseItem(instance);
}

BOOL WINAPI OnExportFiles(DockletInstance* instance, char* output, int iteration) {
  if (iteration != 0 || !instance || !output) return FALSE;
  HostGetRelativeFolderInto(instance->dockletWindow, output);
  char name[ImagesFolderCapacity];
  {
    InstanceLock lock(instance);
    WideToLatin1(name, sizeof name, instance->imagesFolder);  // empty when not 8-bit
  }
  // The host's buffer holds 261 bytes. A folder and name that do not fit are not
  // exported at all: a cut path would name some other folder.
  size_t folder = strnlen(output, ExportPathCapacity);
  size_t total = folder + strlen(name);
  if (folder == ExportPathCapacity || total + 1 > ExportPathCapacity) return FALSE;
  memcpy(output + folder, name, strlen(name) + 1);
  return TRUE;
}

BOOL WINAPI OnLeftButtonClick(DockletInstance*, POINT*, SIZE*) { return FALSE; }

}  // extern "C"
