#include "update/item_life.h"

#include "platform/gdiplus_session.h"
#include "render/image_set.h"

void EndItem(DockletInstance* instance) {
  // No one else can reach the record now: the locks are taken only as the calls
  // below take them.
  ReleaseImageSet(instance);
  StopGdiplus(&instance->gdiplusToken);
  FreeInstanceRecord(instance);
}

void HoldItem(DockletInstance* instance) {
  WorkerLock lock(instance);
  ++instance->holders;
}

bool LetGoLocked(DockletInstance* instance) {
  return --instance->holders == 0 && IsDestroying(instance);
}

void ReleaseItem(DockletInstance* instance) {
  bool last;
  {
    WorkerLock lock(instance);
    last = LetGoLocked(instance);
  }
  if (last) EndItem(instance);
}

bool MarkItemGoingAway(DockletInstance* instance) {
  WorkerLock lock(instance);
  return InterlockedExchange(&instance->destroying, 1) == 0;
}

bool HostCall::EnterLocked(DockletInstance* instance, ItemWork* work) {
  if (IsDestroying(instance)) return false;
  EnterUndoingLocked(instance, work);
  return true;
}

void HostCall::EnterUndoingLocked(DockletInstance* instance, ItemWork* work) {
  work->thread = GetCurrentThreadId();
  work->next = instance->work;
  instance->work = work;
  ++instance->holders;
}

bool HostCall::LeaveLocked(DockletInstance* instance, ItemWork* work) {
  for (ItemWork** at = &instance->work; *at; at = &(*at)->next) {
    if (*at != work) continue;
    *at = work->next;
    break;
  }
  SetEvent(instance->workChanged);
  return LetGoLocked(instance);
}

HostCall::HostCall(DockletInstance* instance) : instance_(instance) {
  WorkerLock lock(instance_);
  entered_ = EnterLocked(instance_, &work_);
}

HostCall::~HostCall() {
  if (!entered_) return;
  bool last;
  {
    WorkerLock lock(instance_);
    last = LeaveLocked(instance_, &work_);
  }
  if (last) EndItem(instance_);
}

namespace {
// Under the worker lock: whether this thread must still wait for the item's work.
bool OthersAtWork(DockletInstance* instance, DWORD self, bool servingASentMessage) {
  if (HANDLE worker = instance->workerThread) {
    const bool own = GetThreadId(worker) == self;
    // The worker may be the very thread whose sent message this one serves: it goes on
    // only once this thread returns.
    const bool mayWaitForUs = servingASentMessage && instance->workerStage == WorkerCallingHost;
    if (!own && !mayWaitForUs) return true;
  }
  // A dock call is a sent message's likely source; this thread's own are further up its
  // stack and end after it returns.
  if (servingASentMessage) return false;
  for (const ItemWork* w = instance->work; w; w = w->next)
    if (w->thread != self) return true;
  return false;
}
}  // namespace

bool WaitForItemWork(DockletInstance* instance, DWORD boundMs) {
  const DWORD self = GetCurrentThreadId();
  const bool serving = InSendMessage() != FALSE;
  const ULONGLONG deadline = GetTickCount64() + boundMs;
  for (;;) {
    {
      WorkerLock lock(instance);
      if (!OthersAtWork(instance, self, serving)) return true;
      // Reset under the lock that each let-go sets it under, so no let-go is missed.
      ResetEvent(instance->workChanged);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    const DWORD left = static_cast<DWORD>(deadline - now);
    const DWORD r =
        MsgWaitForMultipleObjects(1, &instance->workChanged, FALSE, left, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    } else if (r == WAIT_FAILED) {
      return false;
    }
  }
}
