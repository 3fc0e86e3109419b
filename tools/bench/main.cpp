// Runs many updates of one item in one process and reports, as medians: the worker's
// time per update by phase; the host thread's time per tick against the bare start of an
// empty thread, in a tight run and after a pause as a dock at one tick a second gives
// them; a tick that arrives while a face is being drawn against one that does not; the
// same face drawn by bare GDI+ calls; the start of an item, from OnCreate to its first
// label and face; and memory, handles and GDI objects over the run. It drives the real
// Kestrune.dll through our dock's host functions.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dockhost/dock_host.h"
#include "dockhost/docklet_exports.h"
#include "dockhost/docklet_folder.h"
#include "dockhost/held_drawing.h"
#include "dockhost/iat_patch.h"
#include "dockhost/item_record.h"
#include "dockhost/options.h"
#include "dockhost/perf_answer.h"
#include "dockhost/perf_block.h"
#include "dockhost/process_counters.h"
#include "dockhost/program.h"
#include "platform/gdiplus_session.h"
#include "platform/msvc_image.h"
#include "platform/win32_objects.h"
#include "tools/bench/bare_face.h"
#include "platform/host_abi.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

using dockhost::Instance;

const uint32_t BenchUptime = 93784;  // 1 day 2 hours 3 minutes 4 seconds
const int BareEvery = 10;
const int DrawingTicksAtMost = 1000;
// A dock updates once a second; between two ticks the caches a tight loop keeps warm
// have gone to other work.
const DWORD PauseMs = 1000;
const int PausedTicksAtMost = 30;
// The first item of a process is measured in processes of its own, this many (besides
// this one's), so that its figure is a median too.
const int FirstItemProcessesAtMost = 8;
const int LaterItemsAtMost = 20;
const DWORD UpdateWaitMs = 10000;

double g_tickToMicro = 0;
int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}
double Micro(int64_t ticks) { return ticks * g_tickToMicro; }

// Timestamps of the update in flight; one worker at a time, so plain globals do.
volatile int64_t g_workerStart, g_labelEnter, g_labelExit, g_overlayEnter, g_overlayExit;
HANDLE g_updated;

// ---- worker start: the thread's routine wrapped to note when it begins ----
typedef HANDLE(WINAPI* CreateThreadFn)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                       LPVOID, DWORD, LPDWORD);
CreateThreadFn g_realCreateThread;
LPTHREAD_START_ROUTINE g_workerRoutine;
// The thread ids of the workers begun since the last AwaitWorkers, newest last: a
// worker lets go of its item (WorkerRunning turns false) a little before its thread
// ends, and the ending thread's stack and handle would show in the process figures.
const LONG WorkerIdsKept = 16;
volatile LONG g_workersBegun;
DWORD g_workerIds[WorkerIdsKept];
DWORD WINAPI TimedWorker(LPVOID parameter) {
  const LONG n = InterlockedIncrement(&g_workersBegun) - 1;
  g_workerIds[n % WorkerIdsKept] = GetCurrentThreadId();
  g_workerStart = Now();
  return g_workerRoutine(parameter);
}
HANDLE WINAPI TimedCreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                LPVOID parameter, DWORD flags, LPDWORD id) {
  g_workerRoutine = start;
  return g_realCreateThread(sa, stack, TimedWorker, parameter, flags, id);
}

// Waits until the item has no worker and every worker thread begun since the last call
// has ended; false when one has not ended within the bound.
bool AwaitWorkers(Instance item) {
  if (item)
    while (dockhost::WorkerRunning(static_cast<DockletInstance*>(item))) Sleep(0);
  const LONG begun = InterlockedExchange(&g_workersBegun, 0);
  bool ended = true;
  for (LONG i = std::max<LONG>(0, begun - WorkerIdsKept); i < begun; ++i) {
    // None when the thread is already gone.
    const OwnedHandle thread(OpenThread(SYNCHRONIZE, FALSE, g_workerIds[i % WorkerIdsKept]));
    if (!thread.valid()) continue;
    if (WaitForSingleObject(thread.get(), UpdateWaitMs) != WAIT_OBJECT_0) ended = false;
  }
  return ended;
}

// ---- what a tick is held against: the bare start of an empty thread ----
DWORD WINAPI EmptyThread(LPVOID) { return 0; }

// CreateThread on this thread, in ticks; -1 when it fails. That is all a tick asks of
// the system for its worker: the worker closes its own handle, so the close here, and
// the wait for the thread's run, are left out of the time (and out of the next update).
int64_t TimedBareThreadStart() {
  const int64_t t0 = Now();
  const OwnedHandle thread(CreateThread(nullptr, 0, EmptyThread, nullptr, 0, nullptr));
  const int64_t t1 = Now();
  if (!thread.valid()) return -1;
  WaitForSingleObject(thread.get(), INFINITE);
  return t1 - t0;
}

// ---- the two host calls of an update, timed around our dock's own functions ----
extern "C" void WINAPI DockletSetLabel(HWND, char*);
extern "C" void WINAPI DockletSetImageOverlay(HWND, MsvcImage*, BOOL);
void WINAPI TimedSetLabel(HWND window, char* text) {
  g_labelEnter = Now();
  DockletSetLabel(window, text);
  g_labelExit = Now();
}
void WINAPI TimedSetImageOverlay(HWND window, MsvcImage* image, BOOL release) {
  g_overlayEnter = Now();
  DockletSetImageOverlay(window, image, release);
  g_overlayExit = Now();
  SetEvent(g_updated);
}
typedef FARPROC(WINAPI* GetProcAddressFn)(HMODULE, LPCSTR);
GetProcAddressFn g_realGetProcAddress;
FARPROC WINAPI TimedGetProcAddress(HMODULE module, LPCSTR name) {
  if (HIWORD(name)) {
    if (!lstrcmpA(name, "DockletSetLabel")) return reinterpret_cast<FARPROC>(TimedSetLabel);
    if (!lstrcmpA(name, "DockletSetImageOverlay"))
      return reinterpret_cast<FARPROC>(TimedSetImageOverlay);
  }
  return g_realGetProcAddress(module, name);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}
double Ratio(double a, double b) { return a / std::max(1e-9, b); }

void PrintCounters(const char* when, const dockhost::ProcessCounters& c) {
  printf("  %-6s private bytes %10zu   kernel handles %5d   GDI objects %5d\n", when,
         c.privateBytes, c.kernelHandles, c.gdiObjects);
}

HWND NewDockletWindow() {
  return CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                         nullptr, nullptr);
}

// ---- an item's start: OnCreate to the first label and the first face ----
// Microseconds from the OnCreate call to its return and to the entry of the first
// DockletSetLabel and DockletSetImageOverlay of the item's first update.
struct StartTimes {
  double create = 0, label = 0, face = 0;
};

// Makes an item on `window` and times its start; null when the item or its first face
// does not come. The item's worker has ended when it returns.
Instance StartItem(const dockhost::DockletExports& docklet, HWND window, StartTimes* out) {
  ResetEvent(g_updated);
  g_labelEnter = 0;
  const int64_t t0 = Now();
  Instance item = docklet.create(window, docklet.module, nullptr, nullptr);  // the defaults
  const int64_t t1 = Now();
  if (!item) return nullptr;
  const bool arrived = WaitForSingleObject(g_updated, UpdateWaitMs) == WAIT_OBJECT_0;
  AwaitWorkers(item);
  if (!arrived || !g_labelEnter) {
    printf("bench: the first %s of an item did not arrive\n", arrived ? "label" : "face");
    docklet.destroy(item, window);
    return nullptr;
  }
  out->create = Micro(t1 - t0);
  out->label = Micro(g_labelEnter - t0);
  out->face = Micro(g_overlayEnter - t0);
  return item;
}

struct StartFigures {
  std::vector<double> create, label, face;
  void Add(const StartTimes& t) {
    create.push_back(t.create);
    label.push_back(t.label);
    face.push_back(t.face);
  }
};

// Runs this program again with --first-item and takes the line it prints; false when it
// fails or prints something else.
bool FirstItemOfAnotherProcess(const std::string& folder, StartTimes* out) {
  char program[MAX_PATH];
  if (!GetModuleFileNameA(nullptr, program, MAX_PATH)) return false;
  const dockhost::ProgramRun run =
      dockhost::RunProgram(program, "--folder " + dockhost::Quoted(folder) + " --first-item");
  // Its warnings, if any, come on the same pipe: the figures are the line that names them.
  const char* line = strstr(run.output.c_str(), "first item ");
  return line && sscanf(line, "first item %lf %lf %lf", &out->create, &out->label,
                        &out->face) == 3;
}

// ---- the run ----
// Microseconds per sample of each figure, one sample per measured update (the bare
// drawing and thread start: one per BareEvery updates).
struct Samples {
  std::vector<double> query, label, render, handover, worker, tick, bareDraw, bareThread,
      tickInDrawing, pausedTick, pausedBareThread;
  // Reserved up front, so the figures' own storage does not show as growth.
  void Reserve(size_t n) {
    for (std::vector<double>* v : {&query, &label, &render, &handover, &worker, &tick, &bareDraw,
                                   &bareThread, &tickInDrawing, &pausedTick, &pausedBareThread})
      v->reserve(n);
  }
};

struct Run {
  int updates = 0, warmup = 0, pausedTicks = 0, firstItemProcesses = 0, laterItems = 0;
  double seconds = 0;
  FaceLayout bareLayout = {};
  int bareDiffering = 0;  // pixels in which the bare face differs from the docklet's
  Samples samples;
  StartFigures firstItem, laterItem;
  dockhost::ProcessCounters before = {}, after = {};
};

// One tick of the item and its update, timed; false when the update does not arrive.
bool TimedUpdate(const dockhost::DockletExports& docklet, Instance item, HWND window,
                 int64_t* tickTime) {
  int64_t t0 = Now();
  docklet.message(item, window, WM_TIMER, UpdateTimerId, 0);
  *tickTime = Now() - t0;
  if (WaitForSingleObject(g_updated, UpdateWaitMs) != WAIT_OBJECT_0) return false;
  // The next tick must start a new worker, not queue behind this one.
  while (dockhost::WorkerRunning(static_cast<DockletInstance*>(item))) Sleep(0);
  return true;
}

// A tick that arrives while the worker started by the tick before it draws its face,
// timed; false when the updates do not arrive. The drawing is held up by a hook until
// the timed tick has returned.
bool TickDuringDrawing(const dockhost::DockletExports& docklet, HeldDrawing& drawing,
                       Instance item, HWND window, int64_t* tickTime) {
  drawing.HoldNext();
  docklet.message(item, window, WM_TIMER, UpdateTimerId, 0);
  if (!drawing.WaitUntilHeld(UpdateWaitMs)) return false;
  int64_t t0 = Now();
  docklet.message(item, window, WM_TIMER, UpdateTimerId, 0);
  *tickTime = Now() - t0;
  drawing.Release();
  // The held update, then the one the timed tick queued behind it.
  bool arrived = WaitForSingleObject(g_updated, UpdateWaitMs) == WAIT_OBJECT_0 &&
                 WaitForSingleObject(g_updated, UpdateWaitMs) == WAIT_OBJECT_0;
  while (dockhost::WorkerRunning(static_cast<DockletInstance*>(item))) Sleep(0);
  return arrived;
}

// Ticks and bare thread starts in turn, each after a pause of PauseMs.
bool PausedTicks(const dockhost::DockletExports& docklet, Instance item, HWND window, Run* run) {
  Samples& s = run->samples;
  for (int i = 0; i < run->pausedTicks; ++i) {
    Sleep(PauseMs);
    int64_t tickTime = 0;
    if (!TimedUpdate(docklet, item, window, &tickTime)) {
      printf("bench: the update of tick %d after a pause did not arrive\n", i);
      return false;
    }
    s.pausedTick.push_back(Micro(tickTime));
    AwaitWorkers(item);
    Sleep(PauseMs);
    const int64_t bare = TimedBareThreadStart();
    if (bare >= 0) s.pausedBareThread.push_back(Micro(bare));
  }
  return true;
}

// The updates of `item`, its growth taken over the measured ones with the item alive and
// no worker thread left at either end, then the ticks in a drawing and after a pause.
bool RunUpdates(const dockhost::DockletExports& docklet, const BarePictures& bare,
                HeldDrawing& drawing, Instance item, HWND window, Run* run) {
  Samples& s = run->samples;
  s.Reserve(run->updates);
  const int64_t runStart = Now();
  bool arrived = true;
  for (int i = 0; i < run->warmup + run->updates && arrived; ++i) {
    if (i == run->warmup) {
      AwaitWorkers(item);
      run->before = dockhost::ReadProcessCounters();
    }
    int64_t tickTime = 0;
    arrived = TimedUpdate(docklet, item, window, &tickTime);
    if (!arrived) printf("bench: update %d did not arrive\n", i);
    // The bare drawing takes as long as an update, so it is sampled every tenth update:
    // enough for its median, in the same run and under the same conditions. The bare
    // thread start comes first, where a tick stands: just after an update has arrived.
    if (i % BareEvery == 0) {
      const int64_t bareThread = TimedBareThreadStart();
      if (i >= run->warmup && bareThread >= 0) s.bareThread.push_back(Micro(bareThread));
      int64_t b0 = Now();
      DrawBareFace(bare, run->bareLayout);
      if (i >= run->warmup) s.bareDraw.push_back(Micro(Now() - b0));
    }
    if (i >= run->warmup && (i - run->warmup + 1) % 10000 == 0)
      fprintf(stderr, "bench: %d updates\n", i - run->warmup + 1);
    if (i < run->warmup) continue;
    s.tick.push_back(Micro(tickTime));
    s.query.push_back(Micro(g_labelEnter - g_workerStart));
    s.label.push_back(Micro(g_labelExit - g_labelEnter));
    s.render.push_back(Micro(g_overlayEnter - g_labelExit));
    s.handover.push_back(Micro(g_overlayExit - g_overlayEnter));
    s.worker.push_back(Micro(g_overlayExit - g_workerStart));
  }
  run->seconds = Micro(Now() - runStart) / 1e6;
  if (!arrived) return false;
  if (!AwaitWorkers(item)) printf("bench: a worker thread had not ended at the end\n");
  run->after = dockhost::ReadProcessCounters();
  // Each of these costs two whole updates; a thousand give a steady median.
  const int ticksInDrawing = std::min(DrawingTicksAtMost, std::max(1, run->updates / BareEvery));
  for (int i = 0; i < ticksInDrawing && arrived; ++i) {
    int64_t tickTime = 0;
    arrived = TickDuringDrawing(docklet, drawing, item, window, &tickTime);
    if (!arrived) printf("bench: the update of tick %d in a drawing did not arrive\n", i);
    s.tickInDrawing.push_back(Micro(tickTime));
  }
  return arrived && PausedTicks(docklet, item, window, run);
}

void PrintStart(const char* what, const StartFigures& f) {
  printf("  %-34s %9.1f %11.1f %10.1f\n", what, Median(f.create), Median(f.label),
         Median(f.face));
}

void PrintReport(const Run& run) {
  const Samples& s = run.samples;
  printf("Kestrune benchmark: %d updates in %.1f s (after %d warm-up updates)\n", run.updates,
         run.seconds, run.warmup);
  printf("medians, microseconds per update:\n");
  printf("  worker, whole update        %9.1f\n", Median(s.worker));
  printf("    performance-data query    %9.1f\n", Median(s.query));
  printf("    label                     %9.1f\n", Median(s.label));
  printf("    face render               %9.1f\n", Median(s.render));
  printf("    hand-over                 %9.1f\n", Median(s.handover));
  printf("  host thread, per tick       %9.1f  (%.1f%% of the worker)\n", Median(s.tick),
         100.0 * Ratio(Median(s.tick), Median(s.worker)));
  printf("  bare CreateThread           %9.1f  (every %dth update)\n", Median(s.bareThread),
         BareEvery);
  printf("  tick / bare thread          %9.2f  (target: at most 1.2)\n",
         Ratio(Median(s.tick), Median(s.bareThread)));
  printf("  tick after a %u ms pause   %9.1f  (%zu ticks)\n", static_cast<unsigned>(PauseMs),
         Median(s.pausedTick), s.pausedTick.size());
  printf("  bare CreateThread, same     %9.1f  (%zu starts, each after the same pause)\n",
         Median(s.pausedBareThread), s.pausedBareThread.size());
  printf("  tick / bare thread, paused  %9.2f  (target: at most 1.2)\n",
         Ratio(Median(s.pausedTick), Median(s.pausedBareThread)));
  printf("  tick while a face is drawn  %9.1f  (%zu ticks, the drawing held up by a hook)\n",
         Median(s.tickInDrawing), s.tickInDrawing.size());
  printf("  tick in a drawing / tick    %9.3f  (target: at most 1.2)\n",
         Ratio(Median(s.tickInDrawing), Median(s.tick)));
  printf("  bare GDI+ drawing, same face %8.1f  (%d digits as the docklet places them; every %dth update)\n",
         Median(s.bareDraw), run.bareLayout.count, BareEvery);
  printf("  render / bare drawing       %9.2f  (pixels that differ from the docklet's face: %d)\n",
         Ratio(Median(s.render), Median(s.bareDraw)), run.bareDiffering);
  printf("item start, medians, microseconds from the OnCreate call:\n");
  printf("  %-34s %9s %11s %10s\n", "", "returns", "first label", "first face");
  char what[80];
  snprintf(what, sizeof what, "first item of a process (%zu)", run.firstItem.face.size());
  PrintStart(what, run.firstItem);
  snprintf(what, sizeof what, "a later item (%zu)", run.laterItem.face.size());
  PrintStart(what, run.laterItem);
  printf("process, over the measured updates (the item alive, no worker left):\n");
  PrintCounters("before", run.before);
  PrintCounters("after", run.after);
  printf("  growth: private bytes %+lld, kernel handles %+d, GDI objects %+d\n",
         static_cast<long long>(run.after.privateBytes) -
             static_cast<long long>(run.before.privateBytes),
         run.after.kernelHandles - run.before.kernelHandles,
         run.after.gdiObjects - run.before.gdiObjects);
}

std::string Usage() {
  return std::string(
             "usage: bench --folder DOCKLET_FOLDER [--updates N]\n"
             "  --folder DIR        docklet folder holding Kestrune.dll and the icons image set\n"
             "  --updates N         measured updates, after a warm-up of a tenth of them up to\n"
             "                      100 (default 10000)\n"
             "  --first-item        only time the start of this process's first item, on one\n"
             "                      line (the bench runs itself so for that figure)\n") +
         dockhost::CommonOptionsUsage +
         "Exit status: 0 after the report, 2 for a command line that cannot be followed or a\n"
         "docklet folder without Kestrune.dll, 1 when the run could not be made.\n";
}

// -1 to run; otherwise the exit status, after the usage or the reason.
int ParseOptions(int argc, char** argv, std::string* folder, int* updates, bool* firstItem) {
  dockhost::OptionReader<char> options("bench", dockhost::ProgramArguments(argc, argv));
  while (options.Next()) {
    if (options.Is("--folder")) options.Value(folder, "a folder");
    else if (options.Is("--updates")) options.Number(1, 100000000, updates);
    else if (options.Is("--first-item")) *firstItem = true;
    else options.Unknown();
  }
  if (options.complete() && folder->empty()) options.Fail("--folder is needed");
  const int status = options.Finish(Usage());
  if (status >= 0) return status;
  std::string dll, missing;
  if (!dockhost::FindDockletFile(*folder, &dll, &missing)) {
    fprintf(stderr, "bench: %s\n", missing.c_str());
    return 2;
  }
  return -1;
}

// The item starts: this process's first item (kept for the updates), the first items
// of other processes, and later items made and destroyed one by one while it lives.
Instance StartItems(const dockhost::DockletExports& docklet, const std::string& folder,
                    HWND window, Run* run) {
  StartTimes times;
  Instance item = StartItem(docklet, window, &times);
  if (!item) return nullptr;
  run->firstItem.Add(times);
  for (int i = 0; i < run->firstItemProcesses; ++i) {
    if (!FirstItemOfAnotherProcess(folder, &times)) {
      printf("bench: a bench run with --first-item gave no figures\n");
      continue;
    }
    run->firstItem.Add(times);
  }
  HWND laterWindow = NewDockletWindow();
  for (int i = 0; i < run->laterItems; ++i) {
    Instance later = StartItem(docklet, laterWindow, &times);
    if (!later) break;
    run->laterItem.Add(times);
    docklet.destroy(later, laterWindow);
    AwaitWorkers(nullptr);
  }
  DestroyWindow(laterWindow);
  return item;
}

// The bare face against the newest face the item handed over: what the render is held
// against must be the same picture.
int BareFaceAgainstItems(const BarePictures& bare, const FaceLayout& layout, HWND window) {
  GpBitmap* mine = nullptr;
  DrawBareFace(bare, layout, &mine);
  int differing = FaceSize * FaceSize;
  dockhost::WithLatestOverlay(window, [&](MsvcImage* face) {
    differing = DifferingPixels(mine, static_cast<GpImage*>(NativeOf(face)));
  });
  if (mine) GdipDisposeImage(mine);
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  Run run;
  run.updates = 10000;
  bool firstItemOnly = false;
  const int parsed = ParseOptions(argc, argv, &folder, &run.updates, &firstItemOnly);
  if (parsed >= 0) return parsed;
  run.warmup = std::min(100, run.updates / 10);
  run.pausedTicks = std::min(PausedTicksAtMost, std::max(3, run.updates / 100));
  run.firstItemProcesses = std::min(FirstItemProcessesAtMost, std::max(2, run.updates / 100));
  run.laterItems = std::min(LaterItemsAtMost, std::max(3, run.updates / 100));
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_tickToMicro = 1e6 / static_cast<double>(frequency.QuadPart);
  g_updated = CreateEventW(nullptr, FALSE, FALSE, nullptr);

  ScopedGdiplus gdiplus;
  dockhost::DockletExports docklet;
  std::string error;
  if (!dockhost::LoadDocklet(folder, &docklet, &error)) {
    printf("bench: %s\n", error.c_str());
    return 1;
  }
  PerfDataAnswer perf(docklet.module);
  perf.Serve(dockhost::SystemUptimeBlock(BenchUptime));
  ImportPatch thread(docklet.module, "kernel32.dll", "CreateThread",
                     reinterpret_cast<void*>(TimedCreateThread));
  ImportPatch lookup(docklet.module, "kernel32.dll", "GetProcAddress",
                     reinterpret_cast<void*>(TimedGetProcAddress));
  HeldDrawing drawing(docklet.module);
  if (!perf.active() || !thread.active() || !lookup.active() || !drawing.active()) {
    printf("bench: Kestrune.dll lacks an import this bench needs\n");
    return 1;
  }
  g_realCreateThread = thread.original<CreateThreadFn>();
  g_realGetProcAddress = lookup.original<GetProcAddressFn>();

  const dockhost::DockletFolder<char> where = dockhost::SplitDockletFolder(folder);
  dockhost::Reset();
  dockhost::SetRecording(false);  // the record would grow with every update
  dockhost::SetDefaultFolders(where.root, where.relative);
  HWND window = NewDockletWindow();
  if (firstItemOnly) {
    StartTimes times;
    Instance item = StartItem(docklet, window, &times);
    if (!item) return 1;
    printf("first item %.1f %.1f %.1f\n", times.create, times.label, times.face);
    docklet.destroy(item, window);
    AwaitWorkers(nullptr);
    dockhost::Reset();
    DestroyWindow(window);
    return 0;
  }
  BarePictures bare(where.root + where.relative + "icons\\");
  Instance item = StartItems(docklet, folder, window, &run);
  if (!item) return 1;
  // The docklet's own places for the digits of the uptime fed, with the item's setting.
  run.bareLayout = BareFaceLayout(
      BenchUptime, dockhost::SettingsOf(static_cast<DockletInstance*>(item)).showLeadingZeros);
  run.bareDiffering = BareFaceAgainstItems(bare, run.bareLayout, window);
  if (run.bareDiffering)
    printf("bench: the bare drawing differs from the docklet's face in %d pixels\n",
           run.bareDiffering);
  const bool ran = RunUpdates(docklet, bare, drawing, item, window, &run);
  docklet.destroy(item, window);
  AwaitWorkers(nullptr);
  dockhost::Reset();
  DestroyWindow(window);
  if (!ran) return 1;
  PrintReport(run);
  return 0;
}
