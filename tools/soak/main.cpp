// A long run of the real Kestrune.dll in our dock's host code, to see whether anything
// grows. Two modes:
//
//   soak --folder DIR            a simulated day: three items updated once per simulated
//                                second, 86,400 times each, as fast as the updates
//                                complete, with menu choices and configuration dialogs
//                                along the way; every label is checked against the
//                                uptime fed in.
//   soak --folder DIR --dialogs N
//                                the configuration dialog opened and closed N times on
//                                one item, with keystrokes, a font, an image set and a
//                                colour picked each time, OK and Cancel in turn.
//
// Both report committed private bytes, kernel handles and GDI objects (figures that mean
// something under Wine, dockhost/process_counters.h), plus the GDI+ objects and popup menus
// the docklet holds, at the start (after a warm-up) and at the end. The exit code is 0
// when nothing but private bytes grew and those by at most 1 MB.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/instance.h"
#include "dockhost/dock_host.h"
#include "dockhost/docklet_exports.h"
#include "dockhost/iat_patch.h"
#include "dockhost/perf_answer.h"
#include "dockhost/perf_block.h"
#include "dockhost/process_counters.h"
#include "render/gdiplus_flat.h"
#include "tools/soak/figures.h"
#include "tools/soak/object_tally.h"

namespace {

const char Help[] =
    "usage: soak --folder DOCKLET_FOLDER [options]\n"
    "  --updates N        simulated seconds, one update of every item each (default 86400)\n"
    "  --instances N      items (default 3)\n"
    "  --start SECONDS    uptime fed at the first measured update, minus one (default 860400:\n"
    "                     9 days 23 hours, so the day count gains a digit during the run)\n"
    "  --menu-every N     a menu choice on one item every N seconds (default 100)\n"
    "  --dialog-every N   a configuration dialog on one item every N seconds (default 1000)\n"
    "  --warmup N         seconds run before the start figures (default 500)\n"
    "  --menu-entries L   the menu entries chosen in turn, comma-separated (default\n"
    "                     5,6,8,10,10,9,6,5,2,0,1: each toggle twice, Update Now, none,\n"
    "                     Settings; 3 is About)\n"
    "  --dialogs N        instead of the day: open and close the configuration dialog N times\n"
    "\n"
    "The docklet folder holds Kestrune.dll and its image sets; with two or more sets the\n"
    "dialogs switch between them.\n";

using dockhost::Instance;

const UINT_PTR UpdateTimerId = 123220;
const wchar_t ConfigureCaption[] = L"Configure Kestrune";
const DWORD UpdateTimeoutMs = 10000;

enum {
  ImageSetList = 1008, FontList = 1031, FontSizeField = 1034, ChooseColorButton = 1027,
};


struct Item {
  HWND window = nullptr;
  DockletInstance* instance = nullptr;  // what OnCreate returned, read for the checks
  volatile LONG faces = 0;              // faces handed over so far
  size_t menuTurn = 0;                  // menu choices made on this item
};

dockhost::DockletExports g_docklet;
std::vector<Item> g_items;
HANDLE g_faceArrived;
volatile LONG g_progress;  // anything done: the watchdog's sign of life

// ---- the performance data: the simulated clock's uptime ----

PerfDataAnswer* g_uptime = nullptr;  // set once the docklet is loaded

// ---- the menu and the colour chooser, answered as a person would ----

volatile int g_menuAnswer;
int g_menuEntries;  // entries of the last menu shown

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
std::vector<HANDLE> g_threads;

HANDLE WINAPI HeldCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                               LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                               LPDWORD id) {
  HANDLE thread = g_realCreateThread(security, stack, start, parameter, flags, id);
  HANDLE ours = nullptr;
  if (thread && DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &ours,
                                SYNCHRONIZE, FALSE, 0)) {
    EnterCriticalSection(&g_threadsLock);
    g_threads.push_back(ours);
    LeaveCriticalSection(&g_threadsLock);
  }
  return thread;
}

bool WaitForThreadsToEnd(DWORD timeoutMs) {
  std::vector<HANDLE> threads;
  EnterCriticalSection(&g_threadsLock);
  threads.swap(g_threads);
  LeaveCriticalSection(&g_threadsLock);
  bool ended = true;
  for (HANDLE thread : threads) {
    if (WaitForSingleObject(thread, timeoutMs) != WAIT_OBJECT_0) ended = false;
    CloseHandle(thread);
  }
  return ended;
}

// ---- waiting for updates ----

Item* ItemOf(HWND window) {
  for (Item& item : g_items)
    if (item.window == window) return &item;
  return nullptr;
}

bool WorkerRunning(const Item& item) {
  InstanceLock hold(item.instance);
  return item.instance->workerThread != nullptr;
}

// Until every item with a count in `before` (-1: not awaited) has handed over more faces
// than that and its worker has gone (the worker closes its handle just after the
// hand-over; a tick before that would queue one more update behind it instead of
// starting a new worker).
bool WaitForFaces(const std::vector<LONG>& before) {
  DWORD start = GetTickCount();
  for (;;) {
    bool arrived = true, idle = true;
    for (size_t i = 0; i < g_items.size(); ++i) {
      if (before[i] < 0) continue;
      if (g_items[i].faces <= before[i]) arrived = false;
      else if (WorkerRunning(g_items[i])) idle = false;
    }
    if (arrived && idle) return WaitForThreadsToEnd(UpdateTimeoutMs);
    if (GetTickCount() - start > UpdateTimeoutMs) return false;
    if (!arrived)
      WaitForSingleObject(g_faceArrived, 100);
    else
      Sleep(0);
  }
}

std::vector<LONG> FacesNow() {
  std::vector<LONG> faces;
  for (const Item& item : g_items) faces.push_back(static_cast<LONG>(item.faces));
  return faces;
}

// ---- what the label must say ----

std::string Narrow(const wchar16* text) {
  std::string out;
  for (; *text; ++text) {
    if (*text > 0xFF) return std::string();  // the whole label is emptied
    out += static_cast<char>(*text);
  }
  return out;
}

// False when the label is left as it was (no bit set).
bool ExpectedLabel(const Item& item, uint32_t uptime, std::string* label) {
  int bits, zeros;
  std::string title;
  {
    InstanceLock hold(item.instance);
    bits = item.instance->labelData;
    zeros = item.instance->showLeadingZeros;
    title = Narrow(item.instance->title);
  }
  const unsigned days = uptime / 86400, hours = uptime % 86400 / 3600,
                 minutes = uptime % 3600 / 60, seconds = uptime % 60;
  char text[64];
  snprintf(text, sizeof text,
           zeros ? "%03u days %02u hrs %02u mins %02u secs" : "%u days %u hrs %u mins %u secs",
           days, hours, minutes, seconds);
  if (bits & LabelHidden) *label = "";
  else if (bits & LabelTitle) *label = title;
  else if (bits & LabelUptime) *label = text;
  else return false;
  return true;
}

struct LabelCheck {
  long checked = 0, uptimeTexts = 0, wrong = 0;
  std::string firstWrong;

  void Check(const Item& item, uint32_t uptime) {
    std::string expected;
    if (!ExpectedLabel(item, uptime, &expected)) return;
    ++checked;
    if (expected.find(" secs") != std::string::npos) ++uptimeTexts;
    std::string shown = dockhost::LatestLabel(item.window);
    if (shown == expected) return;
    if (!wrong++)
      firstWrong = "item " + std::to_string(&item - &g_items[0] + 1) + " showed \"" + shown +
                   "\", expected \"" + expected + "\"";
  }
};

// ---- the configuration dialog, driven from a timer on this thread ----

struct DialogPlan {
  bool ok = true;
  int serial = 0;
  // Run from the timer while the dialog is up, as the dock's ticks keep coming.
  bool (*whileOpen)() = nullptr;
};

struct DialogOutcome {
  int typedSize = 0;
  std::wstring pickedFont, pickedSet;
  COLORREF pickedColor = 0;
  bool sawDialog = false;
  bool failed = false;  // whileOpen reported a fault
};

DialogPlan g_plan;
DialogOutcome g_outcome;
int g_step;

std::wstring ListText(HWND list, LRESULT index) {
  LRESULT n = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
  if (n < 0) return std::wstring();
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(n));
  return text;
}

void Command(HWND dialog, int id, int notification) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, notification),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  wchar_t name[16];
  if (GetClassNameW(window, name, 16) && !lstrcmpW(name, L"#32770") && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// One step per tick: keystrokes into the size field; then a font, an image set other
// than the one shown and a colour, and the dock's updates going on meanwhile; then OK
// or Cancel, posted as the button's command. Any other dialog (About, reached through
// the menu) is closed with OK at once.
void CALLBACK DialogTick(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  InterlockedIncrement(&g_progress);
  wchar_t caption[64] = L"";
  GetWindowTextW(dialog, caption, 64);
  if (lstrcmpW(caption, ConfigureCaption) != 0) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return;
  }
  static bool busy = false;  // a step that waits must not be entered again
  if (busy) return;
  busy = true;
  g_outcome.sawDialog = true;
  const int serial = g_plan.serial;
  switch (g_step++) {
    case 0: {
      // Select all, "1", a digit, backspace, another digit: four changes, four redraws.
      HWND size = GetDlgItem(dialog, FontSizeField);
      SendMessageW(size, EM_SETSEL, 0, -1);
      const int last = serial % 10;
      for (wchar_t key : {L'1', wchar_t(L'0' + (serial + 3) % 10), L'\b', wchar_t(L'0' + last)})
        SendMessageW(size, WM_CHAR, key, 0);
      g_outcome.typedSize = 10 + last;
      break;
    }
    case 1: {
      HWND fonts = GetDlgItem(dialog, FontList);
      LRESULT count = SendMessageW(fonts, CB_GETCOUNT, 0, 0);
      if (count > 0) {
        LRESULT pick = (serial * 7) % count;
        SendMessageW(fonts, CB_SETCURSEL, pick, 0);
        Command(dialog, FontList, CBN_SELENDOK);
        g_outcome.pickedFont = ListText(fonts, pick);
      }
      HWND sets = GetDlgItem(dialog, ImageSetList);
      count = SendMessageW(sets, CB_GETCOUNT, 0, 0);
      LRESULT shown = SendMessageW(sets, CB_GETCURSEL, 0, 0);
      if (count > 1) {
        LRESULT pick = shown == CB_ERR ? 0 : (shown + 1) % count;
        SendMessageW(sets, CB_SETCURSEL, pick, 0);
        g_outcome.pickedSet = ListText(sets, pick);
      }
      g_nextColor = RGB(serial * 37 % 256, serial * 91 % 256, serial * 13 % 256);
      Command(dialog, ChooseColorButton, BN_CLICKED);
      g_outcome.pickedColor = g_nextColor;
      if (g_plan.whileOpen && !g_plan.whileOpen()) g_outcome.failed = true;
      break;
    }
    default:
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(g_plan.ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
      break;
  }
  busy = false;
}

struct SettingsSnapshot {
  std::wstring fontName, imagesFolder;
  int fontSize;
  COLORREF fontColor;
  bool operator==(const SettingsSnapshot& o) const {
    return fontName == o.fontName && imagesFolder == o.imagesFolder && fontSize == o.fontSize &&
           fontColor == o.fontColor;
  }
};

SettingsSnapshot SnapshotOf(DockletInstance* d) {
  InstanceLock hold(d);
  return {d->fontName, d->imagesFolder, d->fontSize, d->fontColor};
}

struct DialogTotals {
  int opened = 0, ok = 0, cancel = 0, wrong = 0, failedToShow = 0;
  std::string firstWrong;
};

// Runs `open` (OnConfigure, or a menu choice that opens a dialog) with the timer set,
// then checks what OK stored or that Cancel stored nothing.
bool RunDialog(Item& item, const DialogPlan& plan, DialogTotals& totals,
               const std::function<int()>& open, bool configure) {
  g_plan = plan;
  g_outcome = DialogOutcome();
  g_step = 0;
  SettingsSnapshot before = SnapshotOf(item.instance);
  UINT_PTR timer = SetTimer(nullptr, 0, 10, DialogTick);
  int result = open();
  KillTimer(nullptr, timer);
  if (!configure) return true;
  ++totals.opened;
  if (result == -1 || !g_outcome.sawDialog) {
    ++totals.failedToShow;
    return false;
  }
  plan.ok ? ++totals.ok : ++totals.cancel;
  SettingsSnapshot after = SnapshotOf(item.instance);
  SettingsSnapshot expected = before;
  if (plan.ok) {
    expected.fontSize = g_outcome.typedSize;
    if (!g_outcome.pickedFont.empty()) expected.fontName = g_outcome.pickedFont;
    if (!g_outcome.pickedSet.empty()) expected.imagesFolder = g_outcome.pickedSet;
    expected.fontColor = g_outcome.pickedColor;
  }
  if (!(after == expected) && !totals.wrong++)
    totals.firstWrong = std::string("dialog ") + std::to_string(totals.opened) +
                        (plan.ok ? " (OK)" : " (Cancel)") + " left size " +
                        std::to_string(after.fontSize) + ", expected " +
                        std::to_string(expected.fontSize);
  return !g_outcome.failed;
}

double Seconds(DWORD since) { return (GetTickCount() - since) / 1000.0; }

// ---- the watchdog: a run that stops moving ends with a message, not a hang ----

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

// ---- the simulated day ----

struct Day {
  int updates = 86400, instances = 3, menuEvery = 100, dialogEvery = 1000, warmup = 500;
  uint32_t start = 860400;

  // Seconds run so far, warm-up included; the uptime fed is start - warmup + 1 + second.
  int second = 0;
  long menus = 0;
  LabelCheck labels;
  DialogTotals dialogs;
  bool fault = false;
  std::string faultText;
  // Filled in by the first measured second and by the last.
  Figures startFigures, endFigures;
  DWORD measuredSince = 0;
  const ObjectTally* tally = nullptr;

  uint32_t UptimeOf(int s) const { return start - warmup + 1 + s; }
  int Total() const { return warmup + updates; }

  void Fail(const std::string& text) {
    if (!fault) faultText = text;
    fault = true;
  }

  // One simulated second: every item ticks, and every label is checked once its face
  // has arrived.
  bool Second() {
    if (second == warmup) {
      startFigures = ReadFigures(*tally);
      measuredSince = GetTickCount();
    }
    const uint32_t uptime = UptimeOf(second);
    g_uptime->Serve(dockhost::SystemUptimeBlock(uptime));  // no worker runs between updates
    std::vector<LONG> before = FacesNow();
    for (Item& item : g_items)
      g_docklet.message(item.instance, item.window, WM_TIMER, UpdateTimerId, 0);
    if (!WaitForFaces(before)) {
      Fail("second " + std::to_string(second) + ": an update did not arrive");
      return false;
    }
    for (const Item& item : g_items) labels.Check(item, uptime);
    ++second;
    InterlockedIncrement(&g_progress);
    const int tenth = updates >= 10 ? updates / 10 : 1;
    if (second > warmup && (second - warmup) % tenth == 0) {
      ProcessCounters c = ReadProcessCounters();
      TallyFigures t = tally->Read();
      printf("  %6d s simulated, %7.1f s run: private bytes %9zu, kernel handles %4d, "
             "GDI objects %4d, GDI+ objects %3ld\n",
             second - warmup, Seconds(measuredSince), c.privateBytes, c.kernelHandles,
             c.gdiObjects, t.gdiplusLive);
      fflush(stdout);
    }
    return true;
  }
};

Day* g_day;

// The start figures are never taken with a dialog on screen.
bool SecondWhileDialogOpen() {
  Day& day = *g_day;
  if (day.second >= day.Total() || day.second == day.warmup) return true;
  return day.Second();
}

// The menu's entries as a person works through them on one item: every toggle twice, so
// that a whole turn leaves the item's settings as they were, "Update Now", a dismissed menu and the
// configuration dialog. "About Kestrune" (3) is left out by default: under Wine every
// About dialog leaves its emblem bitmap behind (Wine's static control does not delete
// the bitmap it loaded from the template, as Windows does), which would hide any
// growth of the docklet's own; --menu-entries 3 measures it alone.
std::vector<int> g_menuTurn = {5, 6, 8, 10, 10, 9, 6, 5, 2, 0, 1};

bool StartsUpdate(int id) { return id == 2 || (id >= 5 && id <= 10 && id != 7); }

bool MenuChoice(Day& day, Item& item, int id) {
  ++day.menus;
  g_menuAnswer = id;
  g_menuEntries = 0;
  std::vector<LONG> before = FacesNow();
  POINT at = {10, 10};
  SIZE size = {128, 128};
  if (id == 1 || id == 3) {
    DialogPlan plan;
    plan.ok = day.dialogs.opened % 2 == 0;
    plan.serial = day.dialogs.opened;
    plan.whileOpen = SecondWhileDialogOpen;
    auto open = [&] { return g_docklet.rightClick(item.instance, &at, &size) ? 0 : -1; };
    if (!RunDialog(item, plan, day.dialogs, open, id == 1)) day.Fail("the dialog from the menu");
  } else {
    g_docklet.rightClick(item.instance, &at, &size);
  }
  if (g_menuEntries != 10) day.Fail("a menu with " + std::to_string(g_menuEntries) + " entries");
  if (!StartsUpdate(id)) return true;
  // Only this item's face is awaited: the others had no reason to update.
  for (size_t i = 0; i < g_items.size(); ++i)
    if (&g_items[i] != &item) before[i] = -1;
  if (!WaitForFaces(before)) {
    day.Fail("menu entry " + std::to_string(id) + " started no update");
    return false;
  }
  day.labels.Check(item, day.UptimeOf(day.second - 1));
  return true;
}

int RunDay(Day& day, const ObjectTally& tally) {
  day.tally = &tally;
  g_day = &day;
  int menuItem = 0, dialogItem = 0;
  DWORD runSince = GetTickCount();
  printf("Kestrune soak: %d items, %d simulated seconds after %d of warm-up\n", day.instances,
         day.updates, day.warmup);
  fflush(stdout);
  while (day.second < day.Total() && !day.fault) {
    // The warm-up goes through every path often, so that the start figures already hold
    // whatever the platform keeps after a first use.
    const bool warm = day.second < day.warmup;
    const int menuEvery = warm ? 5 : day.menuEvery, dialogEvery = warm ? 100 : day.dialogEvery;
    if (day.second > 0 && day.second % dialogEvery == 0) {
      Item& item = g_items[dialogItem++ % g_items.size()];
      DialogPlan plan;
      plan.ok = day.dialogs.opened % 2 == 0;
      plan.serial = day.dialogs.opened;
      plan.whileOpen = SecondWhileDialogOpen;
      if (!RunDialog(item, plan, day.dialogs, [&] { return g_docklet.configure(item.instance); },
                     true))
        day.Fail("configuration dialog " + std::to_string(day.dialogs.opened));
    }
    if (!day.Second()) break;
    if (day.second % menuEvery == menuEvery / 2 && g_docklet.rightClick) {
      Item& item = g_items[menuItem++ % g_items.size()];
      MenuChoice(day, item, g_menuTurn[item.menuTurn++ % g_menuTurn.size()]);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  day.endFigures = ReadFigures(tally);
  const double measured = Seconds(day.measuredSince), all = Seconds(runSince);

  printf("%d updates of each of %zu items (%lld in all) in %.1f s (%.2f ms per simulated "
         "second; %.1f s with the warm-up)\n",
         day.second - day.warmup, g_items.size(),
         static_cast<long long>(day.second - day.warmup) * static_cast<long long>(g_items.size()),
         measured, 1000.0 * measured / std::max(1, day.second - day.warmup), all);
  printf("uptime fed: %u to %u s (from %u in the warm-up)\n", day.UptimeOf(day.warmup),
         day.UptimeOf(day.second - 1), day.UptimeOf(0));
  printf("%ld menu choices, %d configuration dialogs (%d OK, %d Cancel), warm-up included\n",
         day.menus, day.dialogs.opened, day.dialogs.ok, day.dialogs.cancel);
  printf("labels checked against the uptime fed: %ld (%ld uptime texts, the rest title or "
         "hidden), wrong: %ld%s%s\n",
         day.labels.checked, day.labels.uptimeTexts, day.labels.wrong,
         day.labels.wrong ? "; first: " : "", day.labels.firstWrong.c_str());
  printf("dialog outcomes wrong: %d%s%s; dialogs that did not show: %d\n", day.dialogs.wrong,
         day.dialogs.wrong ? "; first: " : "", day.dialogs.firstWrong.c_str(),
         day.dialogs.failedToShow);
  // After the figures: each item set back through the menu to show the uptime, so that
  // its last label can be seen to be the last uptime fed.
  for (Item& item : g_items) {
    int bits;
    {
      InstanceLock hold(item.instance);
      bits = item.instance->labelData;
    }
    if (bits & LabelHidden) MenuChoice(day, item, 10);
    if ((bits & ~LabelHidden) != LabelUptime) MenuChoice(day, item, 9);
    std::string expected;
    ExpectedLabel(item, day.UptimeOf(day.second - 1), &expected);
    printf("last label of item %d: \"%s\" (expected \"%s\")\n",
           static_cast<int>(&item - &g_items[0]) + 1, dockhost::LatestLabel(item.window).c_str(),
           expected.c_str());
  }
  if (day.fault) printf("FAULT: %s\n", day.faultText.c_str());
  PrintFigures(day.startFigures, day.endFigures);
  bool met = Verdict(day.startFigures, day.endFigures);
  bool sound = !day.fault && !day.labels.wrong && !day.dialogs.wrong && !day.dialogs.failedToShow;
  return met && sound ? 0 : 1;
}

// ---- the dialog benchmark ----

int RunDialogs(int count, const ObjectTally& tally) {
  Item& item = g_items[0];
  DialogTotals totals;
  const int warmup = 10;
  Figures start = {}, end = {};
  DWORD since = 0;
  printf("Kestrune configuration dialog: %d openings after %d of warm-up\n", count, warmup);
  fflush(stdout);
  bool fault = false;
  for (int i = 0; i < warmup + count && !fault; ++i) {
    if (i == warmup) {
      start = ReadFigures(tally);
      since = GetTickCount();
    }
    DialogPlan plan;
    plan.ok = i % 2 == 0;
    plan.serial = i;
    if (!RunDialog(item, plan, totals, [&] { return g_docklet.configure(item.instance); }, true))
      fault = true;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    InterlockedIncrement(&g_progress);
  }
  end = ReadFigures(tally);
  const double seconds = Seconds(since);
  printf("%d dialogs opened and closed in %.1f s (%.1f ms each), %d OK and %d Cancel, warm-up "
         "included; each with 4 keystrokes in the size field, a font, an image set and a "
         "colour picked\n",
         count, seconds, 1000.0 * seconds / std::max(1, count), totals.ok, totals.cancel);
  printf("dialog outcomes wrong: %d%s%s; dialogs that did not show: %d\n", totals.wrong,
         totals.wrong ? "; first: " : "", totals.firstWrong.c_str(), totals.failedToShow);
  PrintFigures(start, end);
  bool met = Verdict(start, end);
  return met && !fault && !totals.wrong && !totals.failedToShow ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Day day;
  std::string folder;
  int dialogs = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto number = [&]() { return i + 1 < argc ? atoi(argv[++i]) : -1; };
    if (a == "--folder" && i + 1 < argc) folder = argv[++i];
    else if (a == "--updates") day.updates = number();
    else if (a == "--instances") day.instances = number();
    else if (a == "--start") day.start = static_cast<uint32_t>(number());
    else if (a == "--menu-every") day.menuEvery = number();
    else if (a == "--dialog-every") day.dialogEvery = number();
    else if (a == "--warmup") day.warmup = number();
    else if (a == "--dialogs") dialogs = number();
    else if (a == "--menu-entries" && i + 1 < argc) {
      g_menuTurn.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        long id = strtol(p, &end, 10);
        if (end == p || id < 0 || id > 10) {
          fputs("soak: --menu-entries takes numbers 0 to 10, comma-separated\n", stderr);
          return 2;
        }
        g_menuTurn.push_back(static_cast<int>(id));
        p = *end == ',' ? end + 1 : end;
      }
      if (g_menuTurn.empty()) g_menuTurn.push_back(0);
    }
    else {
      fputs(Help, a == "--help" ? stdout : stderr);
      return a == "--help" ? 0 : 2;
    }
  }
  if (folder.empty() || day.updates < 1 || day.instances < 1 || day.instances > 16 ||
      day.menuEvery < 1 || day.dialogEvery < 1 || day.warmup < 1 || dialogs < 0 ||
      day.start < static_cast<uint32_t>(day.warmup)) {
    fputs(Help, stderr);
    return 2;
  }
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  // The dock's root is the folder above the docklet's, as ObjectDock gives them.
  size_t cut = folder.find_last_of("\\/");
  std::string root = folder.substr(0, cut + 1), relative = folder.substr(cut + 1) + "\\";

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  GdiplusStartupInput input = {};
  input.GdiplusVersion = 1;
  ULONG_PTR token = 0;
  GdiplusStartup(&token, &input, nullptr);
  g_faceArrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);

  HMODULE module = LoadLibraryA((folder + "\\Kestrune.dll").c_str());
  if (!module) {
    printf("soak: cannot load %s\\Kestrune.dll\n", folder.c_str());
    return 1;
  }
  dockhost::LoadDockletExports(module, &g_docklet);
  PerfDataAnswer perf(g_docklet.module);
  g_uptime = &perf;
  perf.Serve(dockhost::SystemUptimeBlock(day.UptimeOf(0)));
  ImportPatch menu(g_docklet.module, "user32.dll", "TrackPopupMenu",
                   reinterpret_cast<void*>(AnswerMenu));
  ImportPatch color(g_docklet.module, "comdlg32.dll", "ChooseColorW",
                    reinterpret_cast<void*>(AnswerColor));
  InitializeCriticalSection(&g_threadsLock);
  ImportPatch threads(g_docklet.module, "kernel32.dll", "CreateThread",
                      reinterpret_cast<void*>(HeldCreateThread));
  if (!g_docklet.create || !g_docklet.destroy || !g_docklet.message || !g_docklet.rightClick ||
      !g_docklet.configure || !perf.active() || !menu.active() || !color.active() ||
      !threads.active()) {
    printf("soak: Kestrune.dll lacks an export or an import this run needs\n");
    return 1;
  }
  g_realCreateThread = threads.original<CreateThreadFn>();  // no thread is started before this
  ObjectTally tally(g_docklet.module);
  printf("counted through the docklet's imports; not imported: %s\n", tally.Missing().c_str());

  dockhost::Reset();
  dockhost::SetRecording(false);
  dockhost::SetDefaultFolders(root, relative);
  dockhost::SetHook([](const dockhost::Call& call) {
    if (call.function != "DockletSetImageOverlay") return;
    if (Item* item = ItemOf(call.window)) InterlockedIncrement(&item->faces);
    SetEvent(g_faceArrived);
  });

  g_items.resize(dialogs ? 1 : day.instances);
  for (Item& item : g_items)
    item.window = CreateWindowExW(0, L"STATIC", L"Kestrune", WS_POPUP, 0, 0, 128, 128, nullptr,
                                  nullptr, nullptr, nullptr);
  for (Item& item : g_items) {
    std::vector<LONG> before = FacesNow();
    item.instance = static_cast<DockletInstance*>(
        g_docklet.create(item.window, g_docklet.module, nullptr, nullptr));
    if (!item.instance) {
      printf("soak: OnCreate gave no instance\n");
      return 1;
    }
    for (size_t i = 0; i < g_items.size(); ++i)
      if (&g_items[i] != &item) before[i] = -1;
    if (!WaitForFaces(before)) {
      printf("soak: the first face after OnCreate did not arrive\n");
      return 1;
    }
  }
  CloseHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));

  int status = dialogs ? RunDialogs(dialogs, tally) : RunDay(day, tally);
  fflush(stdout);

  for (Item& item : g_items) g_docklet.destroy(item.instance, item.window);
  dockhost::Reset();
  for (Item& item : g_items) DestroyWindow(item.window);
  GdiplusShutdown(token);
  return status;
}
