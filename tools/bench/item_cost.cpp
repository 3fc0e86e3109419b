#include "tools/bench/item_cost.h"

#include <windows.h>
#include <stdio.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dockhost/dock_host.h"
#include "dockhost/item_record.h"
#include "dockhost/load_cycle.h"
#include "dockhost/process_counters.h"
#include "tools/bench/system_cpu.h"
#include "tools/bench/worker_threads.h"
#include "tools/common/thread_records.h"
#include "uptime/perf_query.h"

namespace {

using dockhost::Instance;

const DWORD WarmupMs = 5000;   // every item's first updates, and the platform's first use
const DWORD IdleMs = 10000;    // the process and the wineserver before any item
const int WindowSeconds = 10;  // the CPU time is sampled over windows this long

const dockhost::DockletExports* g_docklet;

LRESULT CALLBACK ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message of the item's window goes to the docklet, as a dock does: its own
  // timer's ticks among them.
  Instance item = reinterpret_cast<Instance>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (item) g_docklet->message(item, window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

volatile LONG g_faces = 0;
void CountFaces(const dockhost::Call& call) {
  if (call.function == "DockletSetImageOverlay") InterlockedIncrement(&g_faces);
}

// CPU time spent between two readings, in ms: the process's user and kernel time and
// the wineserver's.
struct CpuSpent {
  double user = 0, kernel = 0, server = 0;
  bool serverRead = true;
  void Add(const CpuTimes& from, const CpuTimes& to) {
    user += to.userMs - from.userMs;
    kernel += to.kernelMs - from.kernelMs;
    if (from.serverMs < 0 || to.serverMs < 0) serverRead = false;
    else server += to.serverMs - from.serverMs;
  }
  double process() const { return user + kernel; }
};

// Runs the thread's messages (the items' timers) until `ms` have passed.
void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (ULONGLONG now; (now = GetTickCount64()) < end;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

struct Reading {
  size_t heapBytes;
  dockhost::ProcessCounters process;
};

// Read with no worker running: messages are left waiting (no tick starts one) until
// every worker has ended.
Reading ReadQuiet(const std::vector<Instance>& items) {
  for (Instance item : items)
    while (dockhost::WorkerRunning(static_cast<DockletInstance*>(item))) Sleep(1);
  AwaitWorkers(nullptr);
  return {dockhost::HeapBytesInUse(), dockhost::ReadProcessCounters()};
}

// The kinds of the kernel handles live in `after` that were not in `before`.
void PrintNewHandles(const char* when, const std::vector<ULONG_PTR>& before,
                     const std::vector<ULONG_PTR>& after) {
  std::map<std::string, int> kinds;
  for (ULONG_PTR h : after)
    if (!std::binary_search(before.begin(), before.end(), h)) kinds[dockhost::KernelTypeOf(h)]++;
  if (kinds.empty()) return;
  printf("kernel handles live %s that were not before:", when);
  const char* separator = " ";
  for (const auto& kind : kinds) {
    printf("%s%d %s", separator, kind.second, kind.first.c_str());
    separator = ", ";
  }
  printf("\n");
}

double PerItem(long long grown, int items) { return static_cast<double>(grown) / items; }

void PrintGrowth(const char* what, const Reading& a, const Reading& b, int items) {
  printf("  %-30s %+12.0f %+14.0f %+9.2f %+9.2f\n", what,
         PerItem(static_cast<long long>(b.heapBytes) - static_cast<long long>(a.heapBytes), items),
         PerItem(static_cast<long long>(b.process.privateBytes) -
                     static_cast<long long>(a.process.privateBytes),
                 items),
         PerItem(b.process.kernelHandles - a.process.kernelHandles, items),
         PerItem(b.process.gdiObjects - a.process.gdiObjects, items));
}

}  // namespace

int MeasureItemCost(const dockhost::DockletExports& docklet,
                    const dockhost::DockletFolder<char>& where, int items, int seconds,
                    int serverPid) {
  g_docklet = &docklet;
  dockhost::Reset();
  dockhost::SetRecording(false);
  dockhost::SetDefaultFolders(where.root, where.relative);
  dockhost::SetHook(CountFaces);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ItemProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KestruneBenchItem";
  if (!RegisterClassW(&wc)) {
    printf("bench: the items' window class could not be registered\n");
    return 1;
  }
  std::vector<HWND> windows;
  std::vector<Instance> made;
  windows.reserve(items);
  made.reserve(items);
  // The windows first: they are the dock's, not the items'.
  for (int i = 0; i < items; ++i) {
    windows.push_back(CreateWindowExW(0, wc.lpszClassName, L"item", WS_POPUP, 0, 0, 128, 128,
                                      nullptr, nullptr, wc.hInstance, nullptr));
    if (!windows.back()) {
      printf("bench: a window could not be made\n");
      return 1;
    }
  }
  // Per item per second over each window: the process's CPU ms, the wineserver's.
  std::vector<double> windowCpu, windowServer;
  std::vector<long long> windowHeap;  // heap bytes in use after each window, from the start
  windowCpu.reserve(seconds / WindowSeconds + 1);
  windowServer.reserve(seconds / WindowSeconds + 1);
  windowHeap.reserve(seconds / WindowSeconds + 1);
  // The platform's first performance-data query loads what answers it, for the whole
  // process: that is not an item's.
  for (int i = 0; i < 3; ++i) QuerySystemUptime();
  CommitThreadRecords(items + 16);
  // What the process and the wineserver spend with no item, the thread waiting for
  // messages: the floor under the items' figures.
  CpuSpent idle;
  {
    const CpuTimes i0 = ReadCpuTimes(serverPid);
    Pump(IdleMs);
    idle.Add(i0, ReadCpuTimes(serverPid));
  }
  const Reading none = ReadQuiet(made);
  for (HWND window : windows) {
    Instance item = docklet.create(window, docklet.module, nullptr, nullptr);
    if (!item) {
      printf("bench: OnCreate gave no item\n");
      return 1;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(item));
    made.push_back(item);
    Pump(1000 / items);  // their ticks spread over the second, as items made one by one
  }
  Pump(WarmupMs);
  const Reading started = ReadQuiet(made);
  const std::vector<ULONG_PTR> handlesStarted = dockhost::ReadLiveHandles().kernel;
  const LONG facesBefore = g_faces;
  // The time of the heap readings after each window (a walk of every heap), theirs and
  // not the items', is left out of the CPU and the seconds.
  CpuSpent spent;
  double wallS = 0;
  for (int done = 0; done < seconds;) {
    const int span = std::min(WindowSeconds, seconds - done);
    const CpuTimes c0 = ReadCpuTimes(serverPid);
    const ULONGLONG w0 = GetTickCount64();
    Pump(span * 1000);
    const double windowS = (GetTickCount64() - w0) / 1e3;
    const CpuTimes c1 = ReadCpuTimes(serverPid);
    CpuSpent window;
    window.Add(c0, c1);
    spent.Add(c0, c1);
    wallS += windowS;
    windowCpu.push_back(window.process() / items / windowS);
    windowServer.push_back(window.server / items / windowS);
    windowHeap.push_back(static_cast<long long>(ReadQuiet(made).heapBytes) -
                         static_cast<long long>(started.heapBytes));
    done += span;
  }
  const LONG faces = g_faces - facesBefore;
  const Reading ended = ReadQuiet(made);
  const std::vector<ULONG_PTR> handlesEnded = dockhost::ReadLiveHandles().kernel;
  for (size_t i = 0; i < made.size(); ++i) {
    SetWindowLongPtrW(windows[i], GWLP_USERDATA, 0);
    docklet.destroy(made[i], windows[i]);
  }
  dockhost::Reset();  // the host's faces go too
  dockhost::SetRecording(false);
  const Reading destroyed = ReadQuiet({});
  for (HWND window : windows) DestroyWindow(window);

  std::sort(windowCpu.begin(), windowCpu.end());
  std::sort(windowServer.begin(), windowServer.end());
  const double perItem = 1.0 / (wallS * items);
  printf("Kestrune items: %d item%s ticking once a second on their own timers for %.1f s "
         "(after %u s of warm-up), the platform answering the query\n",
         items, items == 1 ? "" : "s", wallS, static_cast<unsigned>(WarmupMs / 1000));
  printf("faces handed over: %ld (%.2f per item per second)\n", static_cast<long>(faces),
         faces / wallS / items);
  printf("CPU time of the process per item per second: %.2f ms (%.2f%% of a core; user %.2f, "
         "kernel %.2f); over each %d s: %.2f to %.2f ms\n",
         spent.process() * perItem, spent.process() * perItem / 10.0, spent.user * perItem,
         spent.kernel * perItem, WindowSeconds, windowCpu.empty() ? 0.0 : windowCpu.front(),
         windowCpu.empty() ? 0.0 : windowCpu.back());
  if (spent.serverRead && idle.serverRead && serverPid > 0)
    printf("CPU time of the wineserver per item per second: %.2f ms (%.2f beyond its rate with "
           "no item); over each %d s: %.2f to %.2f ms; process and wineserver together: "
           "%.2f ms\n",
           spent.server * perItem, (spent.server - idle.server * wallS * 1000.0 / IdleMs) * perItem,
           WindowSeconds, windowServer.front(), windowServer.back(),
           (spent.process() + spent.server) * perItem);
  else
    printf("CPU time of the wineserver: not read (%s)\n",
           serverPid > 0 ? "its /proc stat could not be read" : "no --wineserver-pid");
  char idleServer[32] = "not read";
  if (idle.serverRead && serverPid > 0)
    snprintf(idleServer, sizeof idleServer, "%.2f ms", idle.server * 1000.0 / IdleMs);
  printf("with no item, per second (over %u s, before the first item): the process %.2f ms, "
         "the wineserver %s\n",
         static_cast<unsigned>(IdleMs / 1000), idle.process() * 1000.0 / IdleMs, idleServer);
  printf("heap bytes in use after each %d s, from the start of the run:", WindowSeconds);
  for (long long h : windowHeap) printf(" %+lld", h);
  printf("\n");
  printf("per item (no worker running)   %12s %14s %9s %9s\n", "heap bytes", "private bytes",
         "handles", "GDI");
  PrintGrowth("the items made, first faces", none, started, items);
  PrintGrowth("over the run", started, ended, items);
  PrintGrowth("left after OnDestroy", none, destroyed, items);
  PrintNewHandles("at the end of the run", handlesStarted, handlesEnded);
  return 0;
}
