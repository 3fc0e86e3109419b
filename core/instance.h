// The per-item record that the host holds between OnCreate and OnDestroy.
#pragma once
#include <windows.h>

#include "core/text.h"
#include "uptime/breakdown.h"

enum LabelBits { LabelUptime = 1, LabelTitle = 2, LabelHidden = 4 };

enum {
  TitleCapacity = 500,
  ImagesFolderCapacity = 270,
  FontNameCapacity = 32,
  DigitCount = 10,
};

// A Gdiplus::Image made by the host (MSVC layout); see render/msvc_image.h.
struct MsvcImage;

struct DockletInstance {
  HWND dockletWindow;
  HINSTANCE moduleInstance;
  wchar16 title[TitleCapacity];
  wchar16 imagesFolder[ImagesFolderCapacity];
  UptimeBreakdown uptime;
  int showLeadingZeros;
  int showTitle;
  int labelData;
  MsvcImage* glossImage;
  MsvcImage* digitImages[DigitCount];
  wchar16 fontName[FontNameCapacity];
  int fontSize;
  COLORREF fontColor;
  HANDLE workerThread;

  // Below the host-visible fields: what keeps workers and the host's thread apart
  // (update/worker.h states the rule).
  CRITICAL_SECTION lock;
  int updatePending;   // a start was asked for while a worker ran
  int destroying;      // OnDestroy has begun: workers make no further host call
  ULONG_PTR gdiplusToken;  // this instance's own GDI+ startup, 0 when it failed
};

// A zero-filled record with its lock ready; null when no memory can be had.
DockletInstance* NewInstanceRecord();
void FreeInstanceRecord(DockletInstance* instance);

// Holds an instance's lock for a scope.
class InstanceLock {
 public:
  explicit InstanceLock(DockletInstance* instance) : lock_(&instance->lock) {
    EnterCriticalSection(lock_);
  }
  ~InstanceLock() { LeaveCriticalSection(lock_); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};
