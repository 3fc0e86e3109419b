// The per-item record the host holds from OnCreate to OnDestroy.
#pragma once
#include <windows.h>

#include "core/host_services.h"
#include "core/label_bits.h"
#include "core/text.h"
#include "core/uptime_breakdown.h"

enum {
  TitleCapacity = 500,
  // The label's 8-bit text: a title's units as one byte each, so a title always fits.
  LabelCapacity = TitleCapacity,
  // A set's folder name, as long as any folder text of the host's.
  ImagesFolderCapacity = HostFolderCapacity,
  FontNameCapacity = 32,
  DigitCount = 10,
};

struct MsvcImage;    // platform/msvc_image.h
struct OpenUiEntry;  // ui/open_ui.h: one open menu or dialog
struct ItemWork;     // update/item_life.h: one dock call in flight off the worker's thread

// One set's pictures, as the host loaded them; each or none.
struct PictureSet {
  MsvcImage* digits[DigitCount];
  MsvcImage* gloss;
};

// What the update worker is doing, as OnDestroy needs to know it (update/worker.cpp).
enum WorkerStage { WorkerBetweenSteps, WorkerCallingHost, WorkerDrawing };

struct DockletInstance {
  HWND dockletWindow;
  HINSTANCE moduleInstance;
  wchar16 title[TitleCapacity];
  wchar16 imagesFolder[ImagesFolderCapacity];
  UptimeBreakdown uptime;
  int showLeadingZeros;
  int showTitle;
  int labelData;  // LabelBits
  MsvcImage* glossImage;
  MsvcImage* digitImages[DigitCount];
  wchar16 fontName[FontNameCapacity];
  int fontSize;
  COLORREF fontColor;
  HANDLE workerThread;

  // Below the host-visible fields: the locks and bookkeeping; update/worker.cpp has the rule.
  CRITICAL_SECTION lock;  // the settings and pictures
  // The bookkeeping: workerThread, workerStage, updatePending, destroying's setting,
  // holders, openUi and work; never held long, never held while `lock` is taken.
  CRITICAL_SECTION workerLock;
  int updatePending;  // a start was asked for while a worker ran
  int workerStage;    // WorkerStage of the running worker
  // OnDestroy has begun: nothing more starts, is stored or is asked of the host
  // (update/item_life.h). Set under workerLock; read anywhere.
  volatile LONG destroying;
  int holders;          // holds besides the host's (update/item_life.h)
  OpenUiEntry* openUi;  // the item's open menus and dialogs, innermost first
  ItemWork* work;       // dock calls in flight on threads other than the worker's
  // Set whenever a worker or a dock call in flight lets go, for OnDestroy's wait.
  HANDLE workChanged;

  // Under `lock`: bumped by each set load begun, so an overtaken load knows to give way.
  volatile LONG imageSetGeneration;
  // Under `lock`, while a set is switched: the new pictures loaded so far and the old ones
  // still to be given back, kept here so that OnDestroy gives them back with the slots'.
  PictureSet incoming;
  MsvcImage* outgoing[2 * (DigitCount + 1)];
  int switchingSet;        // a load is filling `incoming`: a tick leaves the face as it is
  ULONG_PTR gdiplusToken;  // this item's own GDI+ startup, 0 when it failed
};

// Zero-filled, locks ready; the host's until marked as going away. Null when out of memory
// or out of kernel objects.
DockletInstance* NewInstanceRecord();
void FreeInstanceRecord(DockletInstance* instance);

template <CRITICAL_SECTION DockletInstance::*Section>
class SectionLock {
 public:
  explicit SectionLock(DockletInstance* instance) : lock_(&(instance->*Section)) {
    EnterCriticalSection(lock_);
  }
  ~SectionLock() { LeaveCriticalSection(lock_); }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

typedef SectionLock<&DockletInstance::lock> InstanceLock;
// Nothing slow happens under it: the host's thread gets it at once, even mid-drawing.
typedef SectionLock<&DockletInstance::workerLock> WorkerLock;

// `imagesFolder` as the host's 8-bit paths take it; empty, and false, when it has no such form.
bool NarrowedSetName(const DockletInstance* instance, char (&name)[ImagesFolderCapacity]);

inline bool IsDestroying(DockletInstance* instance) {
  return InterlockedCompareExchange(&instance->destroying, 0, 0) != 0;
}
