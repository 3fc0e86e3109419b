// Runs many updates of one item in one process and reports, as medians: the worker's
// time per update by phase, the host thread's time per tick against the bare start and
// close of an empty thread, a tick that arrives while a face is being drawn against one
// that does not, and the same face drawn by bare GDI+ calls for comparison; plus memory,
// handles and GDI objects before and after. It drives the real Kestrune.dll through our dock's host functions.
#include <windows.h>
#include <stdio.h>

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
#include "dockhost/scoped_gdiplus.h"
#include "dockhost/text_convert.h"
#include "render/gdiplus_objects.h"
#include "render/msvc_image.h"
#include "update/timer.h"

namespace {

using dockhost::Instance;

const uint32_t BenchUptime = 93784;  // 1 day 2 hours 3 minutes 4 seconds
const int BareEvery = 10;
const int DrawingTicksAtMost = 1000;

double g_tickToMicro = 0;
int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

// Timestamps of the update in flight; one worker at a time, so plain globals do.
volatile int64_t g_workerStart, g_labelEnter, g_labelExit, g_overlayEnter, g_overlayExit;
HANDLE g_updated;

// ---- worker start: the thread's routine wrapped to note when it begins ----
typedef HANDLE(WINAPI* CreateThreadFn)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                       LPVOID, DWORD, LPDWORD);
CreateThreadFn g_realCreateThread;
LPTHREAD_START_ROUTINE g_workerRoutine;
DWORD WINAPI TimedWorker(LPVOID parameter) {
  g_workerStart = Now();
  return g_workerRoutine(parameter);
}
HANDLE WINAPI TimedCreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                LPVOID parameter, DWORD flags, LPDWORD id) {
  g_workerRoutine = start;
  return g_realCreateThread(sa, stack, TimedWorker, parameter, flags, id);
}

// ---- what a tick is held against: the bare start and close of an empty thread ----
DWORD WINAPI EmptyThread(LPVOID) { return 0; }

// CreateThread and CloseHandle on this thread, in ticks; the thread's run is waited for
// untimed, so that it takes nothing from the next update.
int64_t TimedBareThread() {
  int64_t t0 = Now();
  HANDLE thread = CreateThread(nullptr, 0, EmptyThread, nullptr, 0, nullptr);
  int64_t t1 = Now();
  if (!thread) return 0;
  WaitForSingleObject(thread, INFINITE);
  int64_t t2 = Now();
  CloseHandle(thread);
  return (t1 - t0) + (Now() - t2);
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

// ---- the same face by bare GDI+ calls: same pictures, same places, same title ----
GpImage* LoadPicture(const std::string& path) {
  GpImage* image = nullptr;
  if (GdipLoadImageFromFile(dockhost::Widen(path).c_str(), &image) != Ok) return nullptr;
  return image;
}

// The pictures of an image set, loaded once.
struct BarePictures {
  explicit BarePictures(const std::string& set) {
    for (int d = 0; d < 10; ++d) *digits[d].out() = LoadPicture(set + std::to_string(d) + ".png");
    *gloss.out() = LoadPicture(set + "gloss.png");
  }
  OwnedImage digits[10];
  OwnedImage gloss;
};

void DrawBareFace(const BarePictures& p) {
  // 1 day 2 hours 3 minutes 4 seconds without leading zeros: 1, 2, 3, 0 4.
  static const struct { int digit, x, y; } places[] = {{1, 55, 36}, {2, 90, 36}, {3, 47, 76},
                                                        {0, 75, 76}, {4, 90, 76}};
  OwnedBitmap bitmap;
  GdipCreateBitmapFromScan0(128, 128, 0, PixelFormat32bppARGB, nullptr, bitmap.out());
  OwnedGraphics g;
  GdipGetImageGraphicsContext(bitmap.get(), g.out());
  GdipSetInterpolationMode(g.get(), InterpolationModeHighQuality);
  GdipSetSmoothingMode(g.get(), SmoothingModeAntiAlias);
  OwnedImageAttributes attributes;
  GdipCreateImageAttributes(attributes.out());
  ColorMatrix m = {};
  for (int i = 0; i < 5; ++i) m.m[i][i] = i < 3 ? 0.0f : 1.0f;
  GdipSetImageAttributesColorMatrix(attributes.get(), ColorAdjustTypeBitmap, TRUE, &m, nullptr,
                                    ColorMatrixFlagsDefault);
  for (auto& place : places) {
    GpImage* digit = p.digits[place.digit].get();
    if (!digit) continue;
    UINT w = 0, h = 0;
    GdipGetImageWidth(digit, &w);
    GdipGetImageHeight(digit, &h);
    GdipDrawImageRectRectI(g.get(), digit, place.x, place.y, w / 2, h / 2, 0, 0, w, h, UnitPixel,
                           attributes.get(), nullptr, nullptr);
  }
  OwnedFontFamily family;
  GdipCreateFontFamilyFromName(L"Tahoma", nullptr, family.out());
  OwnedSolidFill brush;
  GdipCreateSolidFill(0xFF000000, brush.out());
  OwnedPath path;
  GdipCreatePath(FillModeAlternate, path.out());
  OwnedStringFormat format;
  GdipCreateStringFormat(0, 0, format.out());
  GdipSetStringFormatAlign(format.get(), StringAlignmentCenter);
  GdipSetStringFormatLineAlign(format.get(), StringAlignmentCenter);
  Rect title = {0, 19, 127, 10};
  GdipAddPathStringI(path.get(), L"Uptime", -1, family.get(), 1, 8.0f, &title, format.get());
  GdipFillPath(g.get(), brush.get(), path.get());
  if (p.gloss.get()) GdipDrawImageRectI(g.get(), p.gloss.get(), 0, 0, 127, 127);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void PrintCounters(const char* when, const dockhost::ProcessCounters& c) {
  printf("  %-6s private bytes %10zu   kernel handles %5d   GDI objects %5d\n", when,
         c.privateBytes, c.kernelHandles, c.gdiObjects);
}

// Microseconds per sample of each figure, one sample per measured update (the bare
// drawing: one per BareEvery updates).
struct Samples {
  std::vector<double> query, label, render, handover, worker, tick, bareDraw, bareThread,
      tickInDrawing;
  // Reserved up front, so the figures' own storage does not show as growth.
  void Reserve(size_t n) {
    for (std::vector<double>* v : {&query, &label, &render, &handover, &worker, &tick, &bareDraw,
                                   &bareThread, &tickInDrawing})
      v->reserve(n);
  }
};

struct Run {
  int updates = 0, warmup = 0;
  double seconds = 0;
  Samples samples;
  dockhost::ProcessCounters before = {}, after = {};
};

// One tick of the item and its update, timed; false when the update does not arrive.
bool TimedUpdate(const dockhost::DockletExports& docklet, Instance item, HWND window,
                 int64_t* tickTime) {
  int64_t t0 = Now();
  docklet.message(item, window, WM_TIMER, UpdateTimerId, 0);
  *tickTime = Now() - t0;
  if (WaitForSingleObject(g_updated, 10000) != WAIT_OBJECT_0) return false;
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
  if (!drawing.WaitUntilHeld(10000)) return false;
  int64_t t0 = Now();
  docklet.message(item, window, WM_TIMER, UpdateTimerId, 0);
  *tickTime = Now() - t0;
  drawing.Release();
  // The held update, then the one the timed tick queued behind it.
  bool arrived = WaitForSingleObject(g_updated, 10000) == WAIT_OBJECT_0 &&
                 WaitForSingleObject(g_updated, 10000) == WAIT_OBJECT_0;
  while (dockhost::WorkerRunning(static_cast<DockletInstance*>(item))) Sleep(0);
  return arrived;
}

bool RunUpdates(const dockhost::DockletExports& docklet, const BarePictures& bare,
                HeldDrawing& drawing, Run* run) {
  HWND window = CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                nullptr, nullptr);
  Instance item = docklet.create(window, docklet.module, nullptr, nullptr);  // the defaults
  WaitForSingleObject(g_updated, 5000);
  Samples& s = run->samples;
  s.Reserve(run->updates);
  const int64_t runStart = Now();
  bool arrived = true;
  for (int i = 0; i < run->warmup + run->updates && arrived; ++i) {
    if (i == run->warmup) run->before = dockhost::ReadProcessCounters();
    int64_t tickTime = 0;
    arrived = TimedUpdate(docklet, item, window, &tickTime);
    if (!arrived) printf("bench: update %d did not arrive\n", i);
    // The bare drawing takes as long as an update, so it is sampled every tenth update:
    // enough for its median, in the same run and under the same conditions.
    if (i % BareEvery == 0) {
      int64_t b0 = Now();
      DrawBareFace(bare);
      if (i >= run->warmup) s.bareDraw.push_back((Now() - b0) * g_tickToMicro);
      const int64_t bareThread = TimedBareThread();
      if (i >= run->warmup) s.bareThread.push_back(bareThread * g_tickToMicro);
    }
    if (i >= run->warmup && (i - run->warmup + 1) % 10000 == 0)
      fprintf(stderr, "bench: %d updates\n", i - run->warmup + 1);
    if (i < run->warmup) continue;
    s.tick.push_back(tickTime * g_tickToMicro);
    s.query.push_back((g_labelEnter - g_workerStart) * g_tickToMicro);
    s.label.push_back((g_labelExit - g_labelEnter) * g_tickToMicro);
    s.render.push_back((g_overlayEnter - g_labelExit) * g_tickToMicro);
    s.handover.push_back((g_overlayExit - g_overlayEnter) * g_tickToMicro);
    s.worker.push_back((g_overlayExit - g_workerStart) * g_tickToMicro);
  }
  run->seconds = (Now() - runStart) * g_tickToMicro / 1e6;
  // Each of these costs two whole updates; a thousand give a steady median.
  const int ticksInDrawing = std::min(DrawingTicksAtMost, std::max(1, run->updates / BareEvery));
  for (int i = 0; i < ticksInDrawing && arrived; ++i) {
    int64_t tickTime = 0;
    arrived = TickDuringDrawing(docklet, drawing, item, window, &tickTime);
    if (!arrived) printf("bench: the update of tick %d in a drawing did not arrive\n", i);
    s.tickInDrawing.push_back(tickTime * g_tickToMicro);
  }
  docklet.destroy(item, window);
  dockhost::Reset();
  run->after = dockhost::ReadProcessCounters();
  DestroyWindow(window);
  return arrived;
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
         100.0 * Median(s.tick) / std::max(1e-9, Median(s.worker)));
  printf("  bare CreateThread+CloseHandle %8.1f  (every %dth update)\n", Median(s.bareThread),
         BareEvery);
  printf("  tick / bare thread          %9.2f  (target: at most 1.2)\n",
         Median(s.tick) / std::max(1e-9, Median(s.bareThread)));
  printf("  tick while a face is drawn  %9.1f  (%zu ticks, the drawing held up by a hook)\n",
         Median(s.tickInDrawing), s.tickInDrawing.size());
  printf("  tick in a drawing / tick    %9.3f  (target: at most 1.2)\n",
         Median(s.tickInDrawing) / std::max(1e-9, Median(s.tick)));
  printf("  bare GDI+ drawing, same face %8.1f  (every %dth update)\n", Median(s.bareDraw),
         BareEvery);
  printf("  render / bare drawing       %9.2f\n",
         Median(s.render) / std::max(1e-9, Median(s.bareDraw)));
  printf("process:\n");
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
             "                      100 (default 10000)\n") +
         dockhost::CommonOptionsUsage +
         "Exit status: 0 after the report, 2 for a command line that cannot be followed or a\n"
         "docklet folder without Kestrune.dll, 1 when the run could not be made.\n";
}

// -1 to run; otherwise the exit status, after the usage or the reason.
int ParseOptions(int argc, char** argv, std::string* folder, int* updates) {
  dockhost::OptionReader<char> options("bench", dockhost::ProgramArguments(argc, argv));
  while (options.Next()) {
    if (options.Is("--folder")) options.Value(folder, "a folder");
    else if (options.Is("--updates")) options.Number(1, 100000000, updates);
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

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  Run run;
  run.updates = 10000;
  const int parsed = ParseOptions(argc, argv, &folder, &run.updates);
  if (parsed >= 0) return parsed;
  run.warmup = std::min(100, run.updates / 10);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_tickToMicro = 1e6 / static_cast<double>(frequency.QuadPart);
  g_updated = CreateEventW(nullptr, FALSE, FALSE, nullptr);

  dockhost::ScopedGdiplus gdiplus;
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
  BarePictures bare(where.root + where.relative + "icons\\");
  if (!RunUpdates(docklet, bare, drawing, &run)) return 1;
  PrintReport(run);
  return 0;
}
