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

struct MsvcImage;  // platform/msvc_image.h

// One of the item's menus or dialogs while it is open (ui/open_ui.h keeps them).
struct OpenUiEntry {
  HWND window;      // what ends it, on its own thread; none until a dialog's window is made
  UINT endMessage;  // sent (on its own thread) or posted (from any other) to `window`
  WPARAM endWParam;
  DWORD thread;  // the thread whose modal loop runs it
  int kind;      // OpenUiKind (ui/open_ui.h)
  int ended;     // OnDestroy has asked it to end
  OpenUiEntry* next;
};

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
  // workerThread, updatePending, holders, openUi and mouseLocksOwed; never held long.
  CRITICAL_SECTION workerLock;
  int updatePending;  // a start was asked for while a worker ran
  // OnDestroy has begun: nothing more is stored or asked of the host (update/item_life.h).
  volatile LONG destroying;
  int holders;          // holds besides the host's (update/item_life.h)
  OpenUiEntry* openUi;  // the item's open menus and dialogs, innermost first
  int mouseLocksOwed;   // DockletLockMouseEffect(TRUE) calls of open menus, not yet undone
  // Under `lock`: bumped by each set load begun, so an overtaken load knows to give way.
  volatile LONG imageSetGeneration;
  ULONG_PTR gdiplusToken;  // this item's own GDI+ startup, 0 when it failed
};

// Zero-filled, locks ready; the host's until marked as going away. Null when out of memory.
DockletInstance* NewInstanceRecord();
void FreeInstanceRecord(DockletInstance* instance);

// Which of the record's locks a SectionLock holds. Named once here: clang-format 14 and 19
// lay out a member pointer written in a template's parameter list differently.
using InstanceSection = CRITICAL_SECTION DockletInstance::*;

template <InstanceSection Section>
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
