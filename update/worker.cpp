#include "update/worker.h"

#include "core/host_services.h"
#include "render/face.h"
#include "render/msvc_image.h"

// How workers and the host's thread stay apart.
//
// - `lock` guards the texts and pictures, `workerThread`, `updatePending` and
//   `destroying`. The host's thread takes it to change settings or pictures; a worker
//   takes it to copy the label text and while it renders, so it never sees a half-written
//   text or a picture being released.
// - No one holds it while calling the host: a dock may answer DockletSetLabel and
//   DockletSetImageOverlay with a message sent to its own thread, which may at that moment
//   be waiting for the lock.
// - One worker per instance. A start while one runs queues a single further update
//   (`updatePending`): the menu's changes still show at once, and a slow host cannot pile
//   up threads; a second queued start adds nothing, since every update reads afresh.
// - The worker closes its own handle at its end unless OnDestroy has taken the handle
//   over; then OnDestroy waits on it, pumping sent messages, and closes it.
// - Once `destroying` is set a worker makes no further host call and ends.
// - `uptime` is written only by the one running worker, outside the lock.

namespace {

enum { LabelBufferSize = 500 };

bool Destroying(DockletInstance* instance) {
  InstanceLock lock(instance);
  return instance->destroying != 0;
}

// False when the instance is going away.
bool RunOneUpdate(DockletInstance* instance) {
  ComputeUptimeBreakdown(&instance->uptime, instance->showLeadingZeros);

  char label[LabelBufferSize];
  bool setLabel = true;
  {
    InstanceLock lock(instance);
    if (instance->destroying) return false;
    const int bits = instance->labelData;
    if (bits & LabelHidden)
      label[0] = 0;
    else if (bits & LabelTitle)
      WideToLatin1(instance->title, label, LabelBufferSize);
    else if (bits & LabelUptime)
      WideToLatin1(instance->uptime.text, label, LabelBufferSize);
    else
      setLabel = false;
  }
  if (setLabel) HostSetLabel(instance->dockletWindow, label);

  MsvcImage* face;
  {
    InstanceLock lock(instance);
    if (instance->destroying) return false;
    face = RenderFace(instance);
  }
  if (Destroying(instance)) {
    DeleteMsvcImage(face);
    return false;
  }
  // A host without the function never takes the face, so it is ours to delete.
  if (!HostSetImageOverlay(instance->dockletWindow, face, TRUE)) DeleteMsvcImage(face);
  return true;
}

}  // namespace

DWORD WINAPI UpdateWorker(LPVOID parameter) {
  auto instance = static_cast<DockletInstance*>(parameter);
  if (!instance) return 0;
  for (;;) {
    RunOneUpdate(instance);
    InstanceLock lock(instance);
    if (instance->updatePending && !instance->destroying) {
      instance->updatePending = 0;
      continue;
    }
    instance->updatePending = 0;
    if (instance->workerThread) {
      CloseHandle(instance->workerThread);
      instance->workerThread = nullptr;
    }
    return 0;
  }
}

void StartUpdateWorker(DockletInstance* instance) {
  if (!instance) return;
  // Held across CreateThread, so the new worker cannot reach its end (and look for its
  // handle) before the handle is stored.
  InstanceLock lock(instance);
  if (instance->destroying) return;
  if (instance->workerThread) {
    instance->updatePending = 1;
    return;
  }
  // Null when the thread cannot be made: this update is skipped, the next tick tries again.
  instance->workerThread = CreateThread(nullptr, 0, UpdateWorker, instance, 0, nullptr);
}

void StopUpdateWorker(DockletInstance* instance) {
  HANDLE worker;
  {
    InstanceLock lock(instance);
    instance->destroying = 1;
    instance->updatePending = 0;
    worker = instance->workerThread;  // now ours: the worker leaves it alone
    instance->workerThread = nullptr;
  }
  if (!worker) return;
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &worker, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 1) break;  // ended, or the wait itself failed
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  CloseHandle(worker);
}
