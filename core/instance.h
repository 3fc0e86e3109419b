// The per-item record that the host holds between OnCreate and OnDestroy.
#pragma once
#include <windows.h>

#include "core/host_services.h"
#include "core/label_bits.h"
#include "core/text.h"
#include "core/uptime_breakdown.h"

enum {
  TitleCapacity = 500,
  // The label's 8-bit text: every unit of a title as one byte, so a title always fits.
  LabelCapacity = TitleCapacity,
  // A set's folder name, as long as any folder text of the host's.
  ImagesFolderCapacity = HostFolderCapacity,
  FontNameCapacity = 32,
  DigitCount = 10,
};

// A Gdiplus::Image made by the host (MSVC layout); see platform/msvc_image.h.
struct MsvcImage;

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

  // Below the host-visible fields: what keeps workers, the item's menu and dialogs and
  // the host's thread apart (update/worker.cpp states the rule).
  CRITICAL_SECTION lock;  // the settings and pictures
  // workerThread, updatePending, holders, openUi and mouseLocksOwed; never held long.
  CRITICAL_SECTION workerLock;
  int updatePending;  // a start was asked for while a worker ran
  // OnDestroy has begun: nothing more is stored or asked of the host. The mark and the
  // hold count are item life's (update/item_life.h).
  volatile LONG destroying;
  int holders;  // besides the host's: the running worker, each open menu or dialog, OnDestroy
  OpenUiEntry* openUi;  // the item's open menus and dialogs, innermost first
  int mouseLocksOwed;   // DockletLockMouseEffect(TRUE) calls of open menus, not yet undone
  // Under `lock`: bumped by each start of a set's loading, so a load overtaken by another
  // (a dialog's OK inside the host's answer to a picture load) knows to give way.
  volatile LONG imageSetGeneration;
  ULONG_PTR gdiplusToken;  // this instance's own GDI+ startup, 0 when it failed
};

// A zero-filled record with its locks ready, the host's until it is marked as going
// away; null when no memory can be had.
DockletInstance* NewInstanceRecord();
void FreeInstanceRecord(DockletInstance* instance);

// Holds one of an instance's critical sections for a scope.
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

// The settings and pictures, for a scope.
typedef SectionLock<&DockletInstance::lock> InstanceLock;
// The worker bookkeeping, for a scope. Nothing slow happens under it, so the host's
// thread can always take it at once, even while a face is being drawn.
typedef SectionLock<&DockletInstance::workerLock> WorkerLock;

// The set's name (`imagesFolder`) as the host's 8-bit paths take it; empty, and false,
// when it has no such form.
bool NarrowedSetName(const DockletInstance* instance, char (&name)[ImagesFolderCapacity]);

inline bool IsDestroying(DockletInstance* instance) {
  return InterlockedCompareExchange(&instance->destroying, 0, 0) != 0;
}
