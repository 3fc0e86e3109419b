#include "tools/soak/dialog_turn.h"

#include <stdio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dockhost/dialog_script.h"
#include "dockhost/item_record.h"
#include "dockhost/load_cycle.h"
#include "resources/resource.h"
#include "tools/soak/figures.h"
#include "tools/soak/host.h"
#include "platform/win32_objects.h"

namespace {

const wchar_t ConfigureCaption[] = L"Configure Kestrune";

int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}
double Micro(int64_t ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1e6 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

// The end of the configuration dialog's WM_INITDIALOG: a hook on this thread sees the
// dialog's window made and hands its messages through a procedure of ours, which notes
// when the dialog's own procedure has returned from WM_INITDIALOG. The hook goes at
// once: a hook that saw every message would slow every message.
int64_t g_initDialogEnd = 0;
OwnedHook g_creationHook;
WNDPROC g_dialogProc = nullptr;
HWND g_timedDialog = nullptr;

LRESULT CALLBACK TimedDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC original = g_dialogProc;
  if (message == WM_NCDESTROY && window == g_timedDialog) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    g_timedDialog = nullptr;
  }
  const LRESULT result = CallWindowProcW(original, window, message, wParam, lParam);
  if (message == WM_INITDIALOG && !g_initDialogEnd) g_initDialogEnd = Now();
  return result;
}

LRESULT CALLBACK OnCreation(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK hook = g_creationHook.get();
  if (code == HCBT_CREATEWND && !g_timedDialog) {
    HWND window = reinterpret_cast<HWND>(wParam);
    const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (!lstrcmpW(name, L"#32770") && create->lpszName && HIWORD(create->lpszName) &&
        !lstrcmpW(create->lpszName, ConfigureCaption)) {
      g_timedDialog = window;
      g_dialogProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TimedDialogProc)));
      g_creationHook.reset();  // once is enough; every message after would slow the dialog
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

// What the steps did, for the check afterwards.
struct DialogOutcome {
  int typedSize = 0;
  std::wstring pickedFont, pickedSet;
  COLORREF pickedColor = 0;
  bool failed = false;  // whileOpen reported a fault
  int64_t pressed = 0;  // when OK or Cancel was pressed
};

std::vector<dockhost::DialogScript::Step> ConfigureSteps(const DialogPlan& plan,
                                                         DialogOutcome* outcome) {
  using namespace dockhost;
  const int serial = plan.serial;
  return {
      // Select all, "1", a digit, backspace, another digit: four changes, four redraws.
      [=](HWND dialog) {
        InterlockedIncrement(&g_progress);
        SendMessageW(Control(dialog, IDC_FONT_SIZE), EM_SETSEL, 0, -1);
        const int last = serial % 10;
        Type(dialog, IDC_FONT_SIZE,
             {L'1', wchar_t(L'0' + (serial + 3) % 10), L'\b', wchar_t(L'0' + last)});
        outcome->typedSize = 10 + last;
      },
      [=](HWND dialog) {
        InterlockedIncrement(&g_progress);
        const std::vector<std::wstring> fonts = ItemsOf(dialog, IDC_FONT);
        if (!fonts.empty()) {
          outcome->pickedFont = fonts[(serial * 7) % fonts.size()];
          Pick(dialog, IDC_FONT, outcome->pickedFont);
        }
        // Another set than the one shown, selected without the notification: the dialog
        // reads the list at OK.
        const std::vector<std::wstring> sets = ItemsOf(dialog, IDC_IMAGE_SET);
        if (sets.size() > 1) {
          LRESULT shown = SendMessageW(Control(dialog, IDC_IMAGE_SET), CB_GETCURSEL, 0, 0);
          LRESULT pick = shown == CB_ERR ? 0 : (shown + 1) % static_cast<LRESULT>(sets.size());
          SendMessageW(Control(dialog, IDC_IMAGE_SET), CB_SETCURSEL, pick, 0);
          outcome->pickedSet = sets[pick];
        }
        outcome->pickedColor = RGB(serial * 37 % 256, serial * 91 % 256, serial * 13 % 256);
        AnswerColorWith(outcome->pickedColor);
        Press(dialog, IDC_CHOOSE_COLOR);
        if (plan.whileOpen && !plan.whileOpen()) outcome->failed = true;
      },
      [=](HWND dialog) {
        InterlockedIncrement(&g_progress);
        outcome->pressed = Now();
        Press(dialog, plan.ok ? IDOK : IDCANCEL);
      },
  };
}

}  // namespace

bool RunConfigureDialog(Item& item, const DialogPlan& plan, DialogTotals& totals,
                        const std::function<int()>& open) {
  DialogOutcome outcome;
  const dockhost::ItemSettings before = dockhost::SettingsOf(item.instance);
  int result;
  bool finished;
  {
    dockhost::DialogScript script(ConfigureCaption, ConfigureSteps(plan, &outcome));
    g_initDialogEnd = 0;
    g_creationHook.reset(plan.times ? SetWindowsHookExW(WH_CBT, OnCreation, nullptr,
                                                        GetCurrentThreadId())
                                    : nullptr);
    const int64_t opened = Now();
    result = open();
    const int64_t returned = Now();
    g_creationHook.reset();
    finished = script.finished();
    if (plan.times && g_initDialogEnd && outcome.pressed) {
      plan.times->opening = Micro(g_initDialogEnd - opened);
      plan.times->closing = Micro(returned - outcome.pressed);
    } else if (plan.times) {
      *plan.times = DialogTimes();
    }
  }
  ++totals.opened;
  if (result == -1 || !finished) {
    ++totals.failedToShow;
    return false;
  }
  plan.ok ? ++totals.ok : ++totals.cancel;
  const dockhost::ItemSettings after = dockhost::SettingsOf(item.instance);
  dockhost::ItemSettings expected = before;
  if (plan.ok) {
    expected.fontSize = outcome.typedSize;
    if (!outcome.pickedFont.empty()) expected.fontName = outcome.pickedFont;
    if (!outcome.pickedSet.empty()) expected.imagesFolder = outcome.pickedSet;
    expected.fontColor = outcome.pickedColor;
  }
  if (after != expected && !totals.wrong++)
    totals.firstWrong = std::string("dialog ") + std::to_string(totals.opened) +
                        (plan.ok ? " (OK)" : " (Cancel)") + " left size " +
                        std::to_string(after.fontSize) + ", expected " +
                        std::to_string(expected.fontSize);
  return !outcome.failed;
}

void RunAboutDialog(const std::function<int()>& open) {
  dockhost::DialogScript script(nullptr, {[](HWND dialog) { dockhost::Press(dialog, IDOK); }});
  open();
}

namespace {

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
  std::nth_element(v.begin(), v.begin() + at, v.end());
  return v[at];
}

void PrintTimes(const char* what, const std::vector<double>& v) {
  const double m = Quantile(v, 0.5);
  const double half = (Quantile(v, 0.75) - Quantile(v, 0.25)) / 2;
  printf("  %-52s %9.1f +-%.0f%% (%zu dialogs)\n", what, m, m > 0 ? 100.0 * half / m : 0.0,
         v.size());
}

}  // namespace

int RunDialogBench(int count) {
  Item& item = g_items[0];
  DialogTotals totals;
  const int warmup = 10;
  Figures start = {}, end = {};
  HandleReadings handles;  // by dialogs done
  DWORD since = 0;
  printf("Kestrune configuration dialog: %d openings after %d of warm-up\n", count, warmup);
  fflush(stdout);
  bool fault = false;
  // Microseconds, one sample per measured dialog.
  std::vector<double> opening, closingOk, closingCancel;
  opening.reserve(count);
  closingOk.reserve(count);
  closingCancel.reserve(count);
  for (int i = 0; i < warmup + count && !fault; ++i) {
    if (i == warmup) {
      start = ReadFigures(Census());
      handles.push_back({0, start.process.kernelHandles});
      since = GetTickCount();
    }
    DialogTimes times;
    DialogPlan plan;
    plan.ok = i % 2 == 0;
    plan.serial = i;
    plan.times = &times;
    if (!RunConfigureDialog(item, plan, totals, [&] { return g_docklet.configure(item.instance); }))
      fault = true;
    if (i >= warmup && times.opening > 0) {
      opening.push_back(times.opening);
      (plan.ok ? closingOk : closingCancel).push_back(times.closing);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    InterlockedIncrement(&g_progress);
    const int done = i + 1 - warmup, tenth = std::max(1, count / 10);
    if (done > 0 && done % tenth == 0 && done < count) {
      printf("  %6d dialogs: heap bytes %+lld\n", done,
             static_cast<long long>(dockhost::HeapBytesInUse()) -
                 static_cast<long long>(start.heapBytes));
      handles.push_back({done, dockhost::ReadProcessCounters().kernelHandles});
    }
  }
  end = ReadFigures(Census());
  handles.push_back({count, end.process.kernelHandles});
  const double seconds = (GetTickCount() - since) / 1000.0;
  printf("%d dialogs opened and closed in %.1f s (%.1f ms each, the script's pacing "
         "included), %d OK and %d Cancel, warm-up included; each with 4 keystrokes in the "
         "size field, a font, an image set and a colour picked\n",
         count, seconds, 1000.0 * seconds / std::max(1, count), totals.ok, totals.cancel);
  printf("dialog outcomes wrong: %d%s%s; dialogs that did not show: %d\n", totals.wrong,
         totals.wrong ? "; first: " : "", totals.firstWrong.c_str(), totals.failedToShow);
  printf("the dialog's own time apart from the script's pacing, microseconds: the median "
         "+- half the interquartile range, as a share of it\n");
  PrintTimes("opening: OnConfigure to the end of WM_INITDIALOG", opening);
  PrintTimes("closing by OK: the press to OnConfigure's return", closingOk);
  PrintTimes("closing by Cancel: the same", closingCancel);
  PrintFigures(start, end);
  bool met = Verdict(start, end, handles);
  return met && !fault && !totals.wrong && !totals.failedToShow ? 0 : 1;
}
