// Runs many updates of one item in one process and reports, as medians with their
// spread: the worker's time per update by phase, for faces of four, six and nine digits
// (the uptime fed advancing at every update); the same faces drawn by bare GDI+ calls,
// step by step; the performance-data query as the platform answers it; the host
// thread's time per tick against the bare start of an empty thread, in a tight run and
// after a pause as a dock at one tick a second gives them; a tick that arrives while a
// face is being drawn; the start of an item, from OnCreate to its first label and face;
// and heap, memory, handles and GDI objects after every phase. It drives the real
// Kestrune.dll through our dock's host functions. With --items it measures instead what
// a user pays for items ticking once a second (tools/bench/item_cost.h).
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
#include "dockhost/load_cycle.h"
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
#include "tools/bench/item_cost.h"
#include "tools/bench/worker_threads.h"
#include "tools/common/thread_records.h"
#include "uptime/perf_query.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

using dockhost::Instance;

// The faces measured, each from its first uptime on, the uptime advancing at every
// update to the next one whose face has that many digits (the item's default setting,
// without leading zeros).
struct FaceKind {
  int digits;
  uint32_t first;
};
const FaceKind Faces[] = {
    {4, 0},                                   // 0 days 0:00:00 on: single-digit fields
    {6, 12 * 86400 + 10 * 3600},              // 12 days 10:00:00 on
    {9, 123 * 86400 + 10 * 3600 + 10 * 60 + 10},  // 123 days 10:10:10 on
};
const int FaceKinds = sizeof Faces / sizeof Faces[0];

const int BareEvery = 10;
const int DrawingTicksAtMost = 1000;
// A dock updates once a second; between two ticks the caches a tight loop keeps warm
// have gone to other work.
const DWORD PauseMs = 1000;
const int PausedTicksAtMost = 150;
// The first item of a process is measured in processes of its own, this many (besides
// this one's), so that its figure is a median too.
const int FirstItemProcessesAtMost = 40;
const int LaterItemsAtMost = 60;
const DWORD UpdateWaitMs = 10000;

// Timestamps of the update in flight; one worker at a time, so plain globals do.
volatile int64_t g_labelEnter, g_labelExit, g_overlayEnter, g_overlayExit;
HANDLE g_updated;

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

// ---- the samples' summary: the median, and the spread around it ----
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
  std::nth_element(v.begin(), v.begin() + at, v.end());
  return v[at];
}
double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }
double Ratio(double a, double b) { return a / std::max(1e-9, b); }

// "15599.9 +-3%": the median, and half the distance between the quartiles as a share
// of it.
std::string Figure(const std::vector<double>& v, int decimals = 1) {
  char text[64];
  const double m = Median(v);
  const double half = (Quantile(v, 0.75) - Quantile(v, 0.25)) / 2;
  snprintf(text, sizeof text, "%.*f +-%.0f%%", decimals, m, 100.0 * Ratio(half, m));
  return text;
}

HWND NewDockletWindow() {
  return CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                         nullptr, nullptr);
}

// ---- the process after each phase: the exact heap walk and the counters ----
struct Reading {
  const char* phase;
  size_t heapBytes;
  dockhost::ProcessCounters process;
};
Reading ReadAfter(const char* phase) {
  return {phase, dockhost::HeapBytesInUse(), dockhost::ReadProcessCounters()};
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
// Microseconds per sample, one per measured update of the face (the bare drawing, its
// steps and the platform's query: one per BareEvery updates).
struct FaceSamples {
  std::vector<double> query, label, render, handover, worker, bareDraw, bitmap, digits, title,
      gloss, platformQuery;
  void Reserve(size_t n) {
    for (std::vector<double>* v : {&query, &label, &render, &handover, &worker, &bareDraw,
                                   &bitmap, &digits, &title, &gloss, &platformQuery})
      v->reserve(n);
  }
};

struct FaceRun {
  FaceKind kind = {};
  const char* warmupPhase = "";
  const char* measuredPhase = "";
  uint32_t firstUptime = 0, lastUptime = 0;
  int bareDiffering = -1;  // pixels in which the bare face differs from the docklet's
  FaceSamples samples;
};

struct Run {
  int updates = 0, warmup = 0, pausedTicks = 0, firstItemProcesses = 0, laterItems = 0;
  double seconds = 0;
  int leadingZeros = 0;
  FaceRun faces[FaceKinds];
  std::vector<double> tick, bareThread, tickInDrawing, pausedTick, pausedBareThread;
  StartFigures firstItem, laterItem;
  std::vector<Reading> readings;
};

// The next uptime after `after` whose face has `digits` digits; the kind's first one
// again when there is none within a hundred days (the four-digit faces end at 9 days
// 9:09:09).
uint32_t NextUptime(uint32_t after, const FaceKind& kind, int leadingZeros) {
  for (uint32_t t = after + 1; t < after + 100u * 86400; ++t)
    if (BareFaceLayout(t, leadingZeros).count == kind.digits) return t;
  return kind.first;
}

// The performance-data query as the docklet makes it (its own read of the System
// object), through this program's import: the platform's answer, not our dock's.
int64_t TimedPlatformQuery() {
  const int64_t t0 = Now();
  QuerySystemUptime();
  return Now() - t0;
}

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

// The updates of one face kind: a warm-up, then the measured ones, the uptime advancing
// at every update.
bool RunFace(const dockhost::DockletExports& docklet, const BarePictures& bare,
             PerfDataAnswer& perf, Instance item, HWND window, Run* run, FaceRun* face) {
  FaceSamples& s = face->samples;
  uint32_t uptime = face->kind.first;
  if (BareFaceLayout(uptime, run->leadingZeros).count != face->kind.digits)
    uptime = NextUptime(uptime, face->kind, run->leadingZeros);
  face->firstUptime = uptime;
  for (int i = 0; i < run->warmup + run->updates; ++i) {
    perf.Serve(dockhost::SystemUptimeBlock(uptime));  // no worker runs between updates
    int64_t tickTime = 0;
    if (!TimedUpdate(docklet, item, window, &tickTime)) {
      printf("bench: update %d of the %d-digit faces did not arrive\n", i, face->kind.digits);
      return false;
    }
    const FaceLayout layout = BareFaceLayout(uptime, run->leadingZeros);
    if (i == run->warmup) {
      face->bareDiffering = BareFaceAgainstItems(bare, layout, window);
      AwaitWorkers(item);
      run->readings.push_back(ReadAfter(face->warmupPhase));
    }
    const bool measured = i >= run->warmup;
    // The bare drawing takes as long as an update, so it is sampled every tenth update:
    // enough for its median, in the same run and under the same conditions. The bare
    // thread start comes first, where a tick stands: just after an update has arrived.
    if (i % BareEvery == 0) {
      const int64_t bareThread = TimedBareThreadStart();
      if (measured && bareThread >= 0) run->bareThread.push_back(Micro(bareThread));
      FaceSteps steps;
      const int64_t b0 = Now();
      DrawBareFace(bare, layout, nullptr, &steps);
      const int64_t b1 = Now();
      const int64_t q = TimedPlatformQuery();
      if (measured) {
        s.bareDraw.push_back(Micro(b1 - b0));
        s.bitmap.push_back(Micro(steps.bitmap));
        s.digits.push_back(Micro(steps.digits));
        s.title.push_back(Micro(steps.title));
        s.gloss.push_back(Micro(steps.gloss));
        s.platformQuery.push_back(Micro(q));
      }
    }
    if (measured) {
      face->lastUptime = uptime;
      run->tick.push_back(Micro(tickTime));
      const int64_t start = LastWorkerStart();
      s.query.push_back(Micro(g_labelEnter - start));
      s.label.push_back(Micro(g_labelExit - g_labelEnter));
      s.render.push_back(Micro(g_overlayEnter - g_labelExit));
      s.handover.push_back(Micro(g_overlayExit - g_overlayEnter));
      s.worker.push_back(Micro(g_overlayExit - start));
    }
    uptime = NextUptime(uptime, face->kind, run->leadingZeros);
  }
  if (face->bareDiffering)
    printf("bench: the bare drawing of a %d-digit face differs from the docklet's in %d "
           "pixels\n", face->kind.digits, face->bareDiffering);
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

// Ticks and bare thread starts in turn, each after a pause of PauseMs; which of the two
// comes first alternates, so that neither always follows the other's work.
bool PausedTicks(const dockhost::DockletExports& docklet, Instance item, HWND window, Run* run) {
  for (int i = 0; i < run->pausedTicks; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      Sleep(PauseMs);
      if ((turn + i) % 2 == 0) {
        int64_t tickTime = 0;
        if (!TimedUpdate(docklet, item, window, &tickTime)) {
          printf("bench: the update of tick %d after a pause did not arrive\n", i);
          return false;
        }
        run->pausedTick.push_back(Micro(tickTime));
        AwaitWorkers(item);
      } else {
        const int64_t bare = TimedBareThreadStart();
        if (bare >= 0) run->pausedBareThread.push_back(Micro(bare));
      }
    }
  }
  return true;
}

// The updates of `item`, face kind after face kind, then the ticks in a drawing and
// after a pause; the process read with the item alive and no worker left after each.
bool RunUpdates(const dockhost::DockletExports& docklet, const BarePictures& bare,
                PerfDataAnswer& perf, HeldDrawing& drawing, Instance item, HWND window,
                Run* run) {
  const int64_t runStart = Now();
  static const char* const warmup[] = {"4-digit warm-up", "6-digit warm-up", "9-digit warm-up"};
  static const char* const measured[] = {"4-digit faces", "6-digit faces", "9-digit faces"};
  for (int k = 0; k < FaceKinds; ++k) {
    FaceRun& face = run->faces[k];
    face.kind = Faces[k];
    face.warmupPhase = warmup[k];
    face.measuredPhase = measured[k];
    if (!RunFace(docklet, bare, perf, item, window, run, &face)) return false;
    if (!AwaitWorkers(item)) printf("bench: a worker thread had not ended\n");
    run->readings.push_back(ReadAfter(face.measuredPhase));
  }
  run->seconds = Micro(Now() - runStart) / 1e6;
  // Each of these costs two whole updates; a thousand give a steady median.
  const int ticksInDrawing = std::min(DrawingTicksAtMost, std::max(1, run->updates / BareEvery));
  bool arrived = true;
  for (int i = 0; i < ticksInDrawing && arrived; ++i) {
    int64_t tickTime = 0;
    arrived = TickDuringDrawing(docklet, drawing, item, window, &tickTime);
    if (!arrived) printf("bench: the update of tick %d in a drawing did not arrive\n", i);
    run->tickInDrawing.push_back(Micro(tickTime));
  }
  if (!arrived) return false;
  AwaitWorkers(item);
  run->readings.push_back(ReadAfter("ticks in a drawing"));
  if (!PausedTicks(docklet, item, window, run)) return false;
  AwaitWorkers(item);
  run->readings.push_back(ReadAfter("paused ticks"));
  return true;
}

void PrintStart(const char* what, const StartFigures& f) {
  printf("  %-30s %14s %14s %14s\n", what, Figure(f.create).c_str(), Figure(f.label).c_str(),
         Figure(f.face).c_str());
}

// One line of the faces' table: a figure for each kind of face.
void FaceRow(const Run& run, const char* what,
             std::vector<double> FaceSamples::*samples) {
  printf("  %-36s", what);
  for (const FaceRun& f : run.faces) printf(" %16s", Figure(f.samples.*samples).c_str());
  printf("\n");
}

// A step's median as a share of the whole bare drawing's.
void StepRow(const Run& run, const char* what, std::vector<double> FaceSamples::*samples) {
  printf("  %-36s", what);
  for (const FaceRun& f : run.faces) {
    char text[48];
    snprintf(text, sizeof text, "%s (%2.0f%%)", Figure(f.samples.*samples).c_str(),
             100.0 * Ratio(Median(f.samples.*samples), Median(f.samples.bareDraw)));
    printf(" %22s", text);
  }
  printf("\n");
}

void PrintReport(const Run& run) {
  printf("Kestrune benchmark: %d updates of each of %d faces in %.1f s (each after %d warm-up "
         "updates), the uptime fed advancing at every update\n",
         run.updates, FaceKinds, run.seconds, run.warmup);
  printf("microseconds: the median +- half the interquartile range, as a share of the "
         "median\n");
  printf("  %-36s", "face");
  for (const FaceRun& f : run.faces) {
    char text[32];
    snprintf(text, sizeof text, "%d digits", f.kind.digits);
    printf(" %16s", text);
  }
  printf("\n  %-36s", "uptimes fed (s)");
  for (const FaceRun& f : run.faces) {
    char text[32];
    snprintf(text, sizeof text, "%u-%u", f.firstUptime, f.lastUptime);
    printf(" %16s", text);
  }
  printf("\nthe docklet's worker, per update:\n");
  FaceRow(run, "whole update", &FaceSamples::worker);
  FaceRow(run, "  query, parse, label text (stub)", &FaceSamples::query);
  FaceRow(run, "  label (our dock's)", &FaceSamples::label);
  FaceRow(run, "  face render", &FaceSamples::render);
  FaceRow(run, "  hand-over (our dock's)", &FaceSamples::handover);
  printf("the same face by bare GDI+ calls, every %dth update, by step (share of the "
         "drawing):\n", BareEvery);
  FaceRow(run, "whole drawing", &FaceSamples::bareDraw);
  StepRow(run, "  bitmap, graphics, tint; released", &FaceSamples::bitmap);
  StepRow(run, "  digits, each halved", &FaceSamples::digits);
  StepRow(run, "  title path built and filled", &FaceSamples::title);
  StepRow(run, "  gloss stretched 128 to 127", &FaceSamples::gloss);
  printf("  %-36s", "render / bare drawing");
  for (const FaceRun& f : run.faces)
    printf(" %16.2f", Ratio(Median(f.samples.render), Median(f.samples.bareDraw)));
  printf("\n  %-36s", "pixels differing from the docklet's");
  for (const FaceRun& f : run.faces) printf(" %16d", f.bareDiffering);
  printf("\nthe platform's performance-data query (RegQueryValueExW, HKEY_PERFORMANCE_DATA "
         "\"2\", the docklet's read), every %dth update:\n", BareEvery);
  FaceRow(run, "query and parse", &FaceSamples::platformQuery);
  printf("  %-36s", "  10th and 90th percentile");
  for (const FaceRun& f : run.faces) {
    char text[32];
    snprintf(text, sizeof text, "%.0f-%.0f", Quantile(f.samples.platformQuery, 0.1),
             Quantile(f.samples.platformQuery, 0.9));
    printf(" %16s", text);
  }
  printf("\n  %-36s", "  as a share of the face render");
  for (const FaceRun& f : run.faces)
    printf(" %15.0f%%", 100.0 * Ratio(Median(f.samples.platformQuery), Median(f.samples.render)));
  std::vector<double> worker;
  for (const FaceRun& f : run.faces)
    worker.insert(worker.end(), f.samples.worker.begin(), f.samples.worker.end());
  printf("\nthe host thread, per tick (all faces):\n");
  printf("  %-36s %16s  (%.1f%% of the worker)\n", "tick", Figure(run.tick).c_str(),
         100.0 * Ratio(Median(run.tick), Median(worker)));
  printf("  %-36s %16s  (%zu, every %dth update)\n", "bare CreateThread",
         Figure(run.bareThread).c_str(), run.bareThread.size(), BareEvery);
  printf("  %-36s %16.2f  (target: at most 1.2)\n", "tick / bare thread",
         Ratio(Median(run.tick), Median(run.bareThread)));
  char what[64];
  snprintf(what, sizeof what, "tick after a %u ms pause", static_cast<unsigned>(PauseMs));
  printf("  %-36s %16s  (%zu ticks)\n", what, Figure(run.pausedTick).c_str(),
         run.pausedTick.size());
  printf("  %-36s %16s  (%zu starts, each after the same pause)\n", "bare CreateThread, same",
         Figure(run.pausedBareThread).c_str(), run.pausedBareThread.size());
  printf("  %-36s %16.2f  (target: at most 1.2)\n", "tick / bare thread, paused",
         Ratio(Median(run.pausedTick), Median(run.pausedBareThread)));
  std::vector<double> pairs;
  for (size_t i = 0; i < std::min(run.pausedTick.size(), run.pausedBareThread.size()); ++i)
    pairs.push_back(Ratio(run.pausedTick[i], run.pausedBareThread[i]));
  printf("  %-36s %16s  (tick / bare start of each pair)\n", "  the pairs' ratios",
         Figure(pairs, 2).c_str());
  printf("  %-36s %16s  (%zu ticks, the drawing held up by a hook)\n",
         "tick while a face is drawn", Figure(run.tickInDrawing).c_str(),
         run.tickInDrawing.size());
  printf("  %-36s %16.3f  (target: at most 1.2)\n", "tick in a drawing / tick",
         Ratio(Median(run.tickInDrawing), Median(run.tick)));
  printf("item start, microseconds from the OnCreate call:\n");
  printf("  %-30s %14s %14s %14s\n", "", "returns", "first label", "first face");
  snprintf(what, sizeof what, "first item of a process (%zu)", run.firstItem.face.size());
  PrintStart(what, run.firstItem);
  snprintf(what, sizeof what, "a later item (%zu)", run.laterItem.face.size());
  PrintStart(what, run.laterItem);
  printf("process after each phase (the item alive, no worker left), growth from the one "
         "before:\n");
  printf("  %-30s %12s %14s %8s %8s\n", "after", "heap bytes", "private bytes", "handles", "GDI");
  for (size_t i = 0; i < run.readings.size(); ++i) {
    const Reading& r = run.readings[i];
    if (i == 0) {
      printf("  %-30s %12zu %14zu %8d %8d\n", r.phase, r.heapBytes, r.process.privateBytes,
             r.process.kernelHandles, r.process.gdiObjects);
      continue;
    }
    const Reading& p = run.readings[i - 1];
    printf("  %-30s %+12lld %+14lld %+8d %+8d\n", r.phase,
           static_cast<long long>(r.heapBytes) - static_cast<long long>(p.heapBytes),
           static_cast<long long>(r.process.privateBytes) -
               static_cast<long long>(p.process.privateBytes),
           r.process.kernelHandles - p.process.kernelHandles,
           r.process.gdiObjects - p.process.gdiObjects);
  }
}

std::string Usage() {
  return std::string(
             "usage: bench --folder DOCKLET_FOLDER [--updates N]\n"
             "       bench --folder DOCKLET_FOLDER --items N [--seconds S]\n"
             "  --folder DIR        docklet folder holding Kestrune.dll and the icons image set\n"
             "  --updates N         measured updates of each face (four, six and nine digits),\n"
             "                      each after a warm-up of a tenth of them up to 100\n"
             "                      (default 3000; past 9,900 the four-digit faces start over)\n"
             "  --first-item        only time the start of this process's first item, on one\n"
             "                      line (the bench runs itself so for that figure)\n"
             "  --items N           instead: N items ticking once a second on their own\n"
             "                      timers, the platform answering the query; the process's\n"
             "                      CPU time per item per second, memory and handles per item\n"
             "  --seconds S         how long the items tick, after a warm-up (default 60)\n") +
         dockhost::CommonOptionsUsage +
         "Exit status: 0 after the report, 2 for a command line that cannot be followed or a\n"
         "docklet folder without Kestrune.dll, 1 when the run could not be made.\n";
}

struct Options {
  std::string folder;
  int updates = 3000, items = 0, seconds = 60;
  bool firstItem = false;
};

// -1 to run; otherwise the exit status, after the usage or the reason.
int ParseOptions(int argc, char** argv, Options* o) {
  dockhost::OptionReader<char> options("bench", dockhost::ProgramArguments(argc, argv));
  bool updatesGiven = false, secondsGiven = false;
  while (options.Next()) {
    if (options.Is("--folder")) options.Value(&o->folder, "a folder");
    else if (options.Is("--updates")) updatesGiven = options.Number(1, 100000000, &o->updates);
    else if (options.Is("--first-item")) o->firstItem = true;
    else if (options.Is("--items")) options.Number(1, 256, &o->items);
    else if (options.Is("--seconds")) secondsGiven = options.Number(1, 86400, &o->seconds);
    else options.Unknown();
  }
  if (options.complete() && o->folder.empty()) options.Fail("--folder is needed");
  if (options.complete() && o->items && (updatesGiven || o->firstItem))
    options.Fail("--items measures items on their own timers: no --updates or --first-item");
  if (options.complete() && !o->items && secondsGiven)
    options.Fail("--seconds is for --items");
  const int status = options.Finish(Usage());
  if (status >= 0) return status;
  std::string dll, missing;
  if (!dockhost::FindDockletFile(o->folder, &dll, &missing)) {
    fprintf(stderr, "bench: %s\n", missing.c_str());
    return 2;
  }
  return -1;
}

// Every sample's room, taken before the first reading of the process, so that the
// figures' own storage does not show as growth.
void ReserveSamples(Run* run) {
  for (FaceRun& face : run->faces) face.samples.Reserve(run->updates);
  for (std::vector<double>* v : {&run->tick, &run->bareThread})
    v->reserve(FaceKinds * static_cast<size_t>(run->updates + run->warmup));
  run->tickInDrawing.reserve(DrawingTicksAtMost);
  run->pausedTick.reserve(run->pausedTicks);
  run->pausedBareThread.reserve(run->pausedTicks);
  run->laterItem.create.reserve(run->laterItems);
  run->laterItem.label.reserve(run->laterItems);
  run->laterItem.face.reserve(run->laterItems);
  run->readings.reserve(16);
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
  // Two lives first, so that what a first later item leaves in the platform's caches is
  // there before the reading.
  for (int i = 0; i < 2 + run->laterItems; ++i) {
    if (i == 2) run->readings.push_back(ReadAfter("(before the later items)"));
    Instance later = StartItem(docklet, laterWindow, &times);
    if (!later) break;
    if (i >= 2) run->laterItem.Add(times);
    docklet.destroy(later, laterWindow);
    AwaitWorkers(nullptr);
  }
  DestroyWindow(laterWindow);
  run->readings.push_back(ReadAfter("later items made and destroyed"));
  return item;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = ParseOptions(argc, argv, &o);
  if (parsed >= 0) return parsed;
  Run run;
  run.updates = o.updates;
  run.warmup = std::min(100, run.updates / 10);
  run.pausedTicks = std::min(PausedTicksAtMost, std::max(3, run.updates / 20));
  run.firstItemProcesses = std::min(FirstItemProcessesAtMost, std::max(2, run.updates / 75));
  run.laterItems = std::min(LaterItemsAtMost, std::max(3, run.updates / 50));
  g_updated = CreateEventW(nullptr, FALSE, FALSE, nullptr);

  ScopedGdiplus gdiplus;
  dockhost::DockletExports docklet;
  std::string error;
  if (!dockhost::LoadDocklet(o.folder, &docklet, &error)) {
    printf("bench: %s\n", error.c_str());
    return 1;
  }
  if (!WatchWorkers(docklet.module)) {
    printf("bench: Kestrune.dll imports no CreateThread\n");
    return 1;
  }
  const dockhost::DockletFolder<char> where = dockhost::SplitDockletFolder(o.folder);
  if (o.items) return MeasureItemCost(docklet, where, o.items, o.seconds);

  PerfDataAnswer perf(docklet.module);
  perf.Serve(dockhost::SystemUptimeBlock(Faces[0].first));
  ImportPatch lookup(docklet.module, "kernel32.dll", "GetProcAddress",
                     reinterpret_cast<void*>(TimedGetProcAddress));
  HeldDrawing drawing(docklet.module);
  if (!perf.active() || !lookup.active() || !drawing.active()) {
    printf("bench: Kestrune.dll lacks an import this bench needs\n");
    return 1;
  }
  g_realGetProcAddress = lookup.original<GetProcAddressFn>();

  dockhost::Reset();
  dockhost::SetRecording(false);  // the record would grow with every update
  dockhost::SetDefaultFolders(where.root, where.relative);
  HWND window = NewDockletWindow();
  if (o.firstItem) {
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
  const BarePictures bare = LoadBarePictures(where.root + where.relative + "icons\\");
  ReserveSamples(&run);
  CommitThreadRecords();
  Instance item = StartItems(docklet, o.folder, window, &run);
  if (!item) return 1;
  // The faces' digits are the docklet's own layout's, with the item's setting.
  run.leadingZeros = dockhost::SettingsOf(static_cast<DockletInstance*>(item)).showLeadingZeros;
  if (run.leadingZeros) {
    printf("bench: the item shows leading zeros, so every face has nine digits\n");
    return 1;
  }
  const bool ran = RunUpdates(docklet, bare, perf, drawing, item, window, &run);
  docklet.destroy(item, window);
  AwaitWorkers(nullptr);
  dockhost::Reset();
  DestroyWindow(window);
  if (!ran) return 1;
  PrintReport(run);
  return 0;
}
