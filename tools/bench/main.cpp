// Runs many updates of one item in one process and reports, as medians: the worker's
// time per update by phase, the host thread's time per tick, and the same face drawn
// by bare GDI+ calls for comparison; plus memory, handles and GDI objects before and
// after. It drives the real Kestrune.dll through our dock's host functions.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/instance.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "dockhost/perf_answer.h"
#include "dockhost/perf_block.h"
#include "dockhost/process_counters.h"
#include "render/gdiplus_objects.h"
#include "render/msvc_image.h"

namespace {

typedef void* Instance;
typedef Instance(WINAPI* OnCreateFn)(HWND, HINSTANCE, char*, char*);
typedef void(WINAPI* OnDestroyFn)(Instance, HWND);
typedef void(WINAPI* OnProcessMessageFn)(Instance, HWND, UINT, WPARAM, LPARAM);

const uint32_t BenchUptime = 93784;  // 1 day 2 hours 3 minutes 4 seconds
const int BareEvery = 10;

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
struct BarePictures {
  GpImage* digits[10] = {};
  GpImage* gloss = nullptr;
};

GpImage* LoadPicture(const std::string& path) {
  wchar_t wide[1024];
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, 1024);
  GpImage* image = nullptr;
  if (GdipLoadImageFromFile(wide, &image) != Ok) return nullptr;
  return image;
}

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
    GpImage* digit = p.digits[place.digit];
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
  if (p.gloss) GdipDrawImageRectI(g.get(), p.gloss, 0, 0, 127, 127);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void PrintCounters(const char* when, const ProcessCounters& c) {
  printf("  %-6s private bytes %10zu   kernel handles %5d   GDI objects %5d\n", when,
         c.privateBytes, c.kernelHandles, c.gdiObjects);
}

}  // namespace

int main(int argc, char** argv) {
  int updates = 10000;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--updates" && i + 1 < argc) updates = atoi(argv[++i]);
    else if (a == "--folder" && i + 1 < argc) folder = argv[++i];
    else {
      printf("usage: bench --folder DOCKLET_FOLDER [--updates N]\n");
      return a == "--help" ? 0 : 2;
    }
  }
  if (folder.empty() || updates < 1) {
    printf("usage: bench --folder DOCKLET_FOLDER [--updates N]\n");
    return 2;
  }
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  size_t cut = folder.find_last_of("\\/");
  std::string root = folder.substr(0, cut + 1), relative = folder.substr(cut + 1) + "\\";

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_tickToMicro = 1e6 / static_cast<double>(frequency.QuadPart);
  g_updated = CreateEventW(nullptr, FALSE, FALSE, nullptr);

  GdiplusStartupInput input = {};
  input.GdiplusVersion = 1;
  ULONG_PTR token = 0;
  GdiplusStartup(&token, &input, nullptr);

  HMODULE dll = LoadLibraryA((folder + "\\Kestrune.dll").c_str());
  if (!dll) {
    printf("bench: cannot load %s\\Kestrune.dll\n", folder.c_str());
    return 1;
  }
  auto create = reinterpret_cast<OnCreateFn>(reinterpret_cast<void*>(GetProcAddress(dll, "OnCreate")));
  auto destroy = reinterpret_cast<OnDestroyFn>(reinterpret_cast<void*>(GetProcAddress(dll, "OnDestroy")));
  auto message = reinterpret_cast<OnProcessMessageFn>(
      reinterpret_cast<void*>(GetProcAddress(dll, "OnProcessMessage")));
  PerfDataAnswer perf(dll);
  perf.Serve(dockhost::SystemUptimeBlock(BenchUptime));
  ImportPatch thread(dll, "kernel32.dll", "CreateThread", reinterpret_cast<void*>(TimedCreateThread));
  ImportPatch lookup(dll, "kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(TimedGetProcAddress));
  if (!create || !destroy || !message || !perf.active() || !thread.active() || !lookup.active()) {
    printf("bench: Kestrune.dll lacks an export or an import this bench needs\n");
    return 1;
  }
  g_realCreateThread = thread.original<CreateThreadFn>();
  g_realGetProcAddress = lookup.original<GetProcAddressFn>();

  dockhost::Reset();
  dockhost::SetRecording(false);  // the record would grow with every update
  dockhost::SetDefaultFolders(root, relative);
  HWND window = CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                nullptr, nullptr);
  Instance item = create(window, dll, nullptr, nullptr);  // the defaults: title, uptime label
  WaitForSingleObject(g_updated, 5000);

  BarePictures bare;
  std::string set = folder + "\\icons\\";
  for (int d = 0; d < 10; ++d) bare.digits[d] = LoadPicture(set + std::to_string(d) + ".png");
  bare.gloss = LoadPicture(set + "gloss.png");

  std::vector<double> query, label, render, handover, worker, tick, bareDraw;
  // Reserved up front, so the figures' own storage does not show as growth.
  for (std::vector<double>* v : {&query, &label, &render, &handover, &worker, &tick, &bareDraw})
    v->reserve(updates);
  const int warmup = std::min(100, updates / 10);
  ProcessCounters before = {};
  int64_t runStart = Now();
  for (int i = 0; i < warmup + updates; ++i) {
    if (i == warmup) before = ReadProcessCounters();
    int64_t t0 = Now();
    message(item, window, WM_TIMER, 123220, 0);
    int64_t t1 = Now();
    if (WaitForSingleObject(g_updated, 10000) != WAIT_OBJECT_0) {
      printf("bench: update %d did not arrive\n", i);
      return 1;
    }
    // The worker closes its handle just after the hand-over; wait for that so the next
    // tick starts a new worker instead of queueing one more update behind this one.
    auto record = static_cast<DockletInstance*>(item);
    for (;;) {
      bool running;
      {
        InstanceLock lock(record);
        running = record->workerThread != nullptr;
      }
      if (!running) break;
      Sleep(0);
    }
    // The bare drawing takes as long as an update, so it is sampled every tenth update:
    // enough for its median, in the same run and under the same conditions.
    if (i % BareEvery == 0) {
      int64_t b0 = Now();
      DrawBareFace(bare);
      int64_t b1 = Now();
      if (i >= warmup) bareDraw.push_back((b1 - b0) * g_tickToMicro);
    }
    if (i >= warmup && (i - warmup + 1) % 10000 == 0)
      fprintf(stderr, "bench: %d updates\n", i - warmup + 1);
    if (i < warmup) continue;
    tick.push_back((t1 - t0) * g_tickToMicro);
    query.push_back((g_labelEnter - g_workerStart) * g_tickToMicro);
    label.push_back((g_labelExit - g_labelEnter) * g_tickToMicro);
    render.push_back((g_overlayEnter - g_labelExit) * g_tickToMicro);
    handover.push_back((g_overlayExit - g_overlayEnter) * g_tickToMicro);
    worker.push_back((g_overlayExit - g_workerStart) * g_tickToMicro);
  }
  double seconds = (Now() - runStart) * g_tickToMicro / 1e6;
  destroy(item, window);
  dockhost::Reset();
  ProcessCounters after = ReadProcessCounters();

  printf("Kestrune benchmark: %d updates in %.1f s (after %d warm-up updates)\n", updates, seconds,
         warmup);
  printf("medians, microseconds per update:\n");
  printf("  worker, whole update        %9.1f\n", Median(worker));
  printf("    performance-data query    %9.1f\n", Median(query));
  printf("    label                     %9.1f\n", Median(label));
  printf("    face render               %9.1f\n", Median(render));
  printf("    hand-over                 %9.1f\n", Median(handover));
  printf("  host thread, per tick       %9.1f  (%.1f%% of the worker)\n", Median(tick),
         100.0 * Median(tick) / std::max(1e-9, Median(worker)));
  printf("  bare GDI+ drawing, same face %8.1f  (every %dth update)\n", Median(bareDraw), BareEvery);
  printf("  render / bare drawing       %9.2f\n", Median(render) / std::max(1e-9, Median(bareDraw)));
  printf("process:\n");
  PrintCounters("before", before);
  PrintCounters("after", after);
  printf("  growth: private bytes %+lld, kernel handles %+d, GDI objects %+d\n",
         static_cast<long long>(after.privateBytes) - static_cast<long long>(before.privateBytes),
         after.kernelHandles - before.kernelHandles, after.gdiObjects - before.gdiObjects);
  for (GpImage* d : bare.digits)
    if (d) GdipDisposeImage(d);
  if (bare.gloss) GdipDisposeImage(bare.gloss);
  DestroyWindow(window);
  GdiplusShutdown(token);
  return 0;
}
