#include "tools/soak/host.h"

#include <commdlg.h>
#include <stdio.h>

#include <cstdint>
#include <memory>

#include "core/instance.h"
#include "dockhost/common_controls.h"
#include "dockhost/dock_host.h"
#include "dockhost/docklet_folder.h"
#include "dockhost/iat_patch.h"
#include "dockhost/item_record.h"
#include "dockhost/object_census.h"
#include "dockhost/perf_answer.h"
#include "dockhost/perf_block.h"
#include "platform/win32_objects.h"

dockhost::DockletExports g_docklet;
std::vector<Item> g_items;
volatile LONG g_progress;

namespace {

const DWORD UpdateTimeoutMs = 10000;

HANDLE g_faceArrived;

// ---- the menu and the colour chooser, answered as a person would ----

volatile int g_menuAnswer;
int g_menuEntries;

BOOL WINAPI AnswerMenu(HMENU menu, UINT, int, int, int, HWND, const RECT*) {
  g_menuEntries = GetMenuItemCount(menu);
  return g_menuAnswer;
}

COLORREF g_nextColor;
BOOL WINAPI AnswerColor(CHOOSECOLORW* chooser) {
  chooser->rgbResult = g_nextColor;
  return TRUE;
}

// ---- the workers' threads, awaited to their very end ----
//
// A worker closes its own handle just before it returns, and its thread then still has
// to exit. Figures read at that moment would count its stack and handles, and vary by
// a few megabytes from one reading to the next; so each thread the docklet starts is
// also held through a handle of ours until it has ended.

typedef HANDLE(WINAPI* CreateThreadFn)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                       LPVOID, DWORD, LPDWORD);
CreateThreadFn g_realCreateThread;
CRITICAL_SECTION g_threadsLock;
std::vector<OwnedHandle> g_threads;

HANDLE WINAPI HeldCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                               LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                               LPDWORD id) {
  HANDLE thread = g_realCreateThread(security, stack, start, parameter, flags, id);
  HANDLE ours = nullptr;
  if (thread && DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &ours,
                                SYNCHRONIZE, FALSE, 0)) {
    EnterCriticalSection(&g_threadsLock);
    g_threads.emplace_back(ours);
    LeaveCriticalSection(&g_threadsLock);
  }
  return thread;
}

bool WaitForThreadsToEnd(DWORD timeoutMs) {
  std::vector<OwnedHandle> threads;
  EnterCriticalSection(&g_threadsLock);
  threads.swap(g_threads);
  LeaveCriticalSection(&g_threadsLock);
  bool ended = true;
  for (const OwnedHandle& thread : threads)
    if (WaitForSingleObject(thread.get(), timeoutMs) != WAIT_OBJECT_0) ended = false;
  return ended;
}

// What the host holds for the run.
struct Host {
  Host(HMODULE module, bool answerQuery)
      : uptime(answerQuery ? new PerfDataAnswer(module) : nullptr),
        menu(module, "user32.dll", "TrackPopupMenu", reinterpret_cast<void*>(AnswerMenu)),
        color(module, "comdlg32.dll", "ChooseColorW", reinterpret_cast<void*>(AnswerColor)),
        threads(module, "kernel32.dll", "CreateThread",
                reinterpret_cast<void*>(HeldCreateThread)) {}
  std::unique_ptr<PerfDataAnswer> uptime;  // none when the platform answers
  ImportPatch menu, color, threads;
  std::unique_ptr<dockhost::ObjectCensus> census;
};
Host* g_host;

Item* ItemOf(HWND window) {
  for (Item& item : g_items)
    if (item.window == window) return &item;
  return nullptr;
}

DWORD WINAPI Watchdog(LPVOID) {
  LONG seen = -1;
  for (;;) {
    Sleep(60000);
    LONG now = g_progress;
    if (now == seen) {
      printf("soak: no progress for a minute; giving up\n");
      fflush(stdout);
      ExitProcess(3);
    }
    seen = now;
  }
}

}  // namespace

bool StartHost(const std::string& folder, int items, const uint32_t* firstUptime,
               std::string* error) {
  dockhost::RegisterDockControls();
  g_faceArrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  InitializeCriticalSection(&g_threadsLock);
  if (!dockhost::LoadDocklet(folder, &g_docklet, error)) return false;
  g_host = new Host(g_docklet.module, firstUptime != nullptr);
  if (firstUptime) g_host->uptime->Serve(dockhost::SystemUptimeBlock(*firstUptime));
  if (!g_docklet.rightClick || !g_docklet.configure ||
      (g_host->uptime && !g_host->uptime->active()) ||
      !g_host->menu.active() || !g_host->color.active() || !g_host->threads.active()) {
    *error = "Kestrune.dll lacks an export or an import this run needs";
    return false;
  }
  // No thread is started before this.
  g_realCreateThread = g_host->threads.original<CreateThreadFn>();
  g_host->census.reset(new dockhost::ObjectCensus(g_docklet.module));
  printf("counted through the docklet's imports; not imported: %s\n",
         g_host->census->missing().c_str());

  const dockhost::DockletFolder<char> where = dockhost::SplitDockletFolder(folder);
  dockhost::Reset();
  dockhost::SetRecording(false);
  dockhost::SetDefaultFolders(where.root, where.relative);
  dockhost::SetHook([](const dockhost::Call& call) {
    if (call.function != "DockletSetImageOverlay") return;
    if (Item* item = ItemOf(call.window)) InterlockedIncrement(&item->faces);
    SetEvent(g_faceArrived);
  });

  g_items.resize(items);
  for (Item& item : g_items)
    item.window = CreateWindowExW(0, L"STATIC", L"Kestrune", WS_POPUP, 0, 0, 128, 128, nullptr,
                                  nullptr, nullptr, nullptr);
  for (Item& item : g_items) {
    std::vector<LONG> before = FacesNow();
    item.instance = static_cast<DockletInstance*>(
        g_docklet.create(item.window, g_docklet.module, nullptr, nullptr));
    if (!item.instance) {
      *error = "OnCreate gave no instance";
      return false;
    }
    if (!WaitForFaceOf(item, before)) {
      *error = "the first face after OnCreate did not arrive";
      return false;
    }
  }
  return true;
}

void StopHost() {
  for (Item& item : g_items) g_docklet.destroy(item.instance, item.window);
  dockhost::Reset();
  for (Item& item : g_items) DestroyWindow(item.window);
  delete g_host;
  g_host = nullptr;
}

const dockhost::ObjectCensus& Census() { return *g_host->census; }
PerfDataAnswer& Uptime() { return *g_host->uptime; }

std::vector<LONG> FacesNow() {
  std::vector<LONG> faces;
  for (const Item& item : g_items) faces.push_back(static_cast<LONG>(item.faces));
  return faces;
}

bool WaitForFaces(const std::vector<LONG>& before) {
  DWORD start = GetTickCount();
  for (;;) {
    bool arrived = true, idle = true;
    for (size_t i = 0; i < g_items.size(); ++i) {
      if (before[i] < 0) continue;
      if (g_items[i].faces <= before[i]) arrived = false;
      else if (dockhost::WorkerRunning(g_items[i].instance)) idle = false;
    }
    if (arrived && idle) return WaitForThreadsToEnd(UpdateTimeoutMs);
    if (GetTickCount() - start > UpdateTimeoutMs) return false;
    if (!arrived)
      WaitForSingleObject(g_faceArrived, 100);
    else
      Sleep(0);
  }
}

bool WaitForFaceOf(const Item& item, std::vector<LONG> before) {
  for (size_t i = 0; i < g_items.size(); ++i)
    if (&g_items[i] != &item) before[i] = -1;
  return WaitForFaces(before);
}

void AnswerMenuWith(int id) {
  g_menuAnswer = id;
  g_menuEntries = 0;
}
int EntriesOfLastMenu() { return g_menuEntries; }
void AnswerColorWith(COLORREF color) { g_nextColor = color; }

void StartWatchdog() {
  // Never waited for, so its handle is not kept: it ends the process if the run hangs.
  const OwnedHandle watchdog(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
}
