#include "tools/bench/worker_threads.h"

#include <algorithm>
#include <memory>

#include "dockhost/iat_patch.h"
#include "dockhost/item_record.h"
#include "platform/win32_objects.h"

namespace {

const DWORD ThreadEndWaitMs = 10000;

typedef HANDLE(WINAPI* CreateThreadFn)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                       LPVOID, DWORD, LPDWORD);
std::unique_ptr<ImportPatch> g_patch;
CreateThreadFn g_realCreateThread;
LPTHREAD_START_ROUTINE g_workerRoutine;  // the docklet has one
volatile int64_t g_workerStart;
// The thread ids of the workers begun since the last AwaitWorkers, newest last: a worker
// lets go of its item (WorkerRunning turns false) a little before its thread ends.
const LONG WorkerIdsKept = 256;
volatile LONG g_workersBegun;
DWORD g_workerIds[WorkerIdsKept];

DWORD WINAPI TimedWorker(LPVOID parameter) {
  const LONG n = InterlockedIncrement(&g_workersBegun) - 1;
  g_workerIds[n % WorkerIdsKept] = GetCurrentThreadId();
  g_workerStart = Now();
  return g_workerRoutine(parameter);
}

HANDLE WINAPI TimedCreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack,
                                LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                LPDWORD id) {
  g_workerRoutine = start;
  return g_realCreateThread(sa, stack, TimedWorker, parameter, flags, id);
}

double TickToMicro() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1e6 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

double Micro(int64_t ticks) {
  static const double scale = TickToMicro();
  return ticks * scale;
}

bool WatchWorkers(HMODULE docklet) {
  g_patch.reset(new ImportPatch(docklet, "kernel32.dll", "CreateThread",
                                reinterpret_cast<void*>(TimedCreateThread)));
  if (!g_patch->active()) return false;
  g_realCreateThread = g_patch->original<CreateThreadFn>();
  return true;
}

void UnwatchWorkers() { g_patch.reset(); }

int64_t LastWorkerStart() { return g_workerStart; }

bool AwaitWorkers(dockhost::Instance item) {
  if (item)
    while (dockhost::WorkerRunning(static_cast<DockletInstance*>(item))) Sleep(0);
  const LONG begun = InterlockedExchange(&g_workersBegun, 0);
  bool ended = true;
  for (LONG i = std::max<LONG>(0, begun - WorkerIdsKept); i < begun; ++i) {
    // None when the thread is already gone.
    const OwnedHandle thread(OpenThread(SYNCHRONIZE, FALSE, g_workerIds[i % WorkerIdsKept]));
    if (!thread.valid()) continue;
    if (WaitForSingleObject(thread.get(), ThreadEndWaitMs) != WAIT_OBJECT_0) ended = false;
  }
  return ended;
}
