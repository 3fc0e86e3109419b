#include "update/worker.h"

#include <string.h>

#include "core/host_services.h"
#include "core/label_bits.h"
#include "render/face.h"
#include "platform/msvc_image.h"
#include "platform/win32_objects.h"
#include "update/item_life.h"
#include "uptime/compute_uptime.h"

// How workers, the item's menus and dialogs and the host's thread stay apart.
//
// - Two locks per item. `lock` guards the settings and pictures: the host's thread takes
//   it to change them (menu, dialog OK, a set's pictures in or out), a worker for its
//   snapshot and for the whole of a drawing. `workerLock` guards the bookkeeping
//   (`workerThread`, `updatePending`, `holders`, `openUi`, `mouseLocksOwed`) for a few
//   instructions only, so a tick and OnDestroy's first steps never wait for a drawing.
// - No lock is held across a host call, and no host call sees the record half changed.
//   The host runs its own messages inside every call we make (a tick, OnSave,
//   OnExportFiles, a right click, OnConfigure again, OnDestroy): a lock held there would
//   be waited for by a worker that OnDestroy then waits for, and a half change would be
//   saved or drawn. So OK stores all its choices in one step under `lock` and takes the
//   old pictures out; the host is called for the set with nothing held, and the new
//   pictures enter together (render/image_set.h). Deleting a host's picture runs the
//   host's code: it is a host call too.
// - Every export that calls the host for an item holds the item across the call (an
//   ItemHold, update/item_life.h; a menu or dialog for its whole modal call) and checks
//   the going-away mark after each call before touching the record or asking more. What
//   an export took from the host and not yet given back when OnDestroy comes (a menu's
//   mouse-effect lock), OnDestroy gives back before it returns.
// - One worker per instance. A start while one runs queues one further update
//   (`updatePending`), so the menu's changes show at once and a slow host cannot pile up
//   threads; a second queued start adds nothing, as every update reads afresh.
// - A running worker is a holder of the record. OnDestroy marks the item going away, takes
//   the handle over and waits for the thread, letting sent messages through, at most
//   DestroyWaitMs; a worker still running then keeps the record and ends the item itself
//   when done. OnDestroy from inside the worker's own host call does not wait at all: the
//   worker ends the item once it is back.
// - Once `destroying` is set no host call is made for the item on any thread: a worker
//   looks before the performance-data query, at each of its growth steps and before each
//   host call.
// - Each worker holds a reference to this module from before its thread starts to its
//   last instruction (FreeLibraryAndExitThread), so a host that unloads the DLL right
//   after OnDestroy never pulls the code out from under a worker.
// - `uptime` is written only by the one running worker, outside the lock.

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

static_assert(static_cast<int>(LabelCapacity) >= static_cast<int>(UptimeTextCapacity),
              "the uptime's words fit the label whole");

HMODULE ThisModule() { return reinterpret_cast<HMODULE>(&__ImageBase); }

// What one update reads of the settings, taken at once so that a change on the host's
// thread shows whole in the next update and never half in this one.
struct UpdateSnapshot {
  int leadingZeros;
  int labelBits;
  char title[LabelCapacity];
};

UpdateSnapshot TakeSnapshot(DockletInstance* instance) {
  UpdateSnapshot snapshot;
  InstanceLock lock(instance);
  snapshot.leadingZeros = instance->showLeadingZeros;
  snapshot.labelBits = instance->labelData;
  WideToLatin1(snapshot.title, instance->title);  // empty when not 8-bit
  return snapshot;
}

// The label the bits ask for; false when they leave the label alone.
bool LabelFor(const UpdateSnapshot& snapshot, const UptimeBreakdown& uptime,
              char (&label)[LabelCapacity]) {
  switch (LabelContentFor(snapshot.labelBits)) {
    case LabelEmptied:
      label[0] = 0;
      return true;
    case LabelShowsTitle:
      memcpy(label, snapshot.title, LabelCapacity);
      return true;
    case LabelShowsUptime:
      WideToLatin1(label, uptime.text);
      return true;
    case LabelLeftAlone:
      break;
  }
  return false;
}

// Enters one step of the worker's in the same step that reads the mark: false, and the
// update ends, once the item is going away. OnDestroy reads the stage to know whether the
// worker may be waiting for its thread (a dock call) or holds the pictures (a drawing).
bool EnterStep(DockletInstance* instance, WorkerStage stage) {
  WorkerLock lock(instance);
  if (IsDestroying(instance)) return false;
  instance->workerStage = stage;
  return true;
}

void LeaveStep(DockletInstance* instance) {
  WorkerLock lock(instance);
  instance->workerStage = WorkerBetweenSteps;
  SetEvent(instance->workChanged);
}

void RunOneUpdate(DockletInstance* instance) {
  const UpdateSnapshot snapshot = TakeSnapshot(instance);
  if (!ComputeUptimeBreakdown(&instance->uptime, snapshot.leadingZeros, &instance->destroying))
    return;

  char label[LabelCapacity];
  if (LabelFor(snapshot, instance->uptime, label)) {
    if (!EnterStep(instance, WorkerCallingHost)) return;
    HostSetLabel(instance->dockletWindow, label);
    LeaveStep(instance);
  }

  if (!EnterStep(instance, WorkerDrawing)) return;
  MsvcImage* face = nullptr;
  bool drawn = false;
  {
    InstanceLock lock(instance);
    // While OK switches the set, the slots are being refilled: the face the dock shows
    // stays until the next tick draws the new set whole.
    if (!instance->switchingSet) {
      face = RenderFace(instance);  // none when it could not be made: handed over as such
      drawn = true;
    }
  }
  LeaveStep(instance);
  if (!drawn) return;
  // Our own picture, not the host's: deleting it calls nothing of the host's.
  if (!EnterStep(instance, WorkerCallingHost)) {
    DeleteMsvcImage(face);
    return;
  }
  // A host without the function never takes the face, so it is ours to delete.
  if (!HostSetImageOverlay(instance->dockletWindow, face, TRUE)) DeleteMsvcImage(face);
  LeaveStep(instance);
}

// The worker's whole life but its very end. Its let-go is one step with giving up its
// handle, so OnDestroy either finds the worker still running or finds it gone and its
// hold given back; when that let-go is the last, the worker ends the item itself.
void RunUpdates(DockletInstance* instance) {
  for (;;) {
    RunOneUpdate(instance);
    bool last;
    {
      WorkerLock lock(instance);
      if (instance->updatePending && !IsDestroying(instance)) {
        instance->updatePending = 0;
        continue;
      }
      instance->updatePending = 0;
      OwnedHandle own(instance->workerThread);
      instance->workerThread = nullptr;
      instance->workerStage = WorkerBetweenSteps;
      SetEvent(instance->workChanged);
      last = LetGoLocked(instance);
    }
    if (last) EndItem(instance);
    return;
  }
}

}  // namespace

DWORD WINAPI UpdateWorker(LPVOID parameter) {
  if (auto instance = static_cast<DockletInstance*>(parameter)) RunUpdates(instance);
  // The module reference that StartUpdateWorker took for this thread goes with the
  // thread's last instruction, which is kernel32's: nothing of ours runs after it.
  FreeLibraryAndExitThread(ThisModule(), 0);
  return 0;
}

void StartUpdateWorker(DockletInstance* instance) {
  if (!instance) return;
  // Held across CreateThread, so the new worker cannot reach its end (and look for its
  // handle) before the handle is stored and its hold counted.
  WorkerLock lock(instance);
  if (IsDestroying(instance)) return;
  if (instance->workerThread) {
    instance->updatePending = 1;
    return;
  }
  OwnedModule pinned;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&__ImageBase), pinned.out()))
    return;
  // Null when the thread cannot be made: this update is skipped, the next tick tries again.
  HANDLE thread = CreateThread(nullptr, 0, UpdateWorker, instance, 0, nullptr);
  if (!thread) return;
  pinned.release();  // the worker's own now, given back by its last instruction
  instance->workerThread = thread;
  HoldItem(instance);
}

bool WaitForUpdateWorker(DockletInstance* instance, DWORD boundMs) {
  return WaitForItemWork(instance, boundMs);
}

bool WorkerIsDrawing(DockletInstance* instance) {
  WorkerLock lock(instance);
  return instance->workerThread && instance->workerStage == WorkerDrawing;
}
