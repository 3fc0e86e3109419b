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
// - Two locks per item. `lock` guards the settings and pictures (the slots and the
//   pictures of a set switch on their way in or out): the host's thread takes it to change
//   them (menu, dialog OK, a set's pictures in or out), a worker for its snapshot and for
//   the whole of a drawing. `workerLock` guards the bookkeeping (`workerThread`,
//   `workerStage`, `updatePending`, `holders`, `openUi`, `work`, and the setting of
//   `destroying`) for a few instructions only, so a tick and OnDestroy's first steps never
//   wait for a drawing. `workerLock` may be taken under `lock`, never the other way round.
// - No lock is held across a host call, and no host call sees the record half changed.
//   The host runs its own messages inside every call we make (a tick, OnSave,
//   OnExportFiles, a right click, OnConfigure again, OnDestroy): a lock held there would
//   be waited for by a worker that OnDestroy then waits for, and a half change would be
//   saved or drawn. So OK stores all its choices in one step under `lock` and takes the
//   old pictures out; the host is called for the set with nothing held, and the new
//   pictures enter together (render/image_set.h). Deleting a host's picture runs the
//   host's code: it is a host call too. Two calls are made under `workerLock` on purpose,
//   neither of them the host's: GetModuleHandleExW and CreateThread in StartUpdateWorker,
//   so a worker cannot reach its end before its handle and hold are stored.
// - One step for "is it going away?" and "I am here". Everything OnDestroy must end, wait
//   for or give back is entered under `workerLock` in the step that reads the mark, and
//   only while the item is not going away (update/item_life.h): the worker's start and
//   each of its steps (a host call, a drawing), each menu with its mouse-effect lock, each
//   dialog (ours, the chooser, and a configuration dialog the host makes itself with our
//   procedure), and each host call made for the item off the worker's thread (a HostCall:
//   the dialog's folders, OK's set switch, the export list). OnDestroy sets the mark under
//   the same lock, so whatever had not entered by then never begins, on any thread.
// - Every export that calls the host for an item holds it across the call (a HostCall,
//   or an ItemHold for a menu or dialog for its whole modal call) and reads the mark
//   after each call before it touches the record or asks more.
// - OnDestroy, once marked: asks each open menu and dialog to end (on its own thread);
//   waits, letting sent messages through, at most DestroyWaitMs, for the worker and for
//   other threads' host calls, except for what may be waiting for this very thread (it
//   serves a message another thread sent, and that work is inside a host call: it ends the
//   item itself once back); then undoes the mouse-effect locks whose lock calls have
//   returned (a lock call still under way elsewhere is undone by its menu after it), and
//   gives back the host's pictures on its own thread unless the worker still draws with
//   them. A worker still running keeps the record and ends the item itself.
// - One worker per instance. A start while one runs queues one further update
//   (`updatePending`), so the menu's changes show at once and a slow host cannot pile up
//   threads; a second queued start adds nothing, as every update reads afresh. A worker
//   gives up its handle and its hold in one step, so OnDestroy finds it running or gone.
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
