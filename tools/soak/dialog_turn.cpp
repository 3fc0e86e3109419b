#include "tools/soak/dialog_turn.h"

#include <stdio.h>

#include <algorithm>

#include "dockhost/dialog_script.h"
#include "dockhost/item_record.h"
#include "resources/resource.h"
#include "tools/soak/figures.h"
#include "tools/soak/host.h"

namespace {

const wchar_t ConfigureCaption[] = L"Configure Kestrune";

// What the steps did, for the check afterwards.
struct DialogOutcome {
  int typedSize = 0;
  std::wstring pickedFont, pickedSet;
  COLORREF pickedColor = 0;
  bool failed = false;  // whileOpen reported a fault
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
    result = open();
    finished = script.finished();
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

int RunDialogBench(int count) {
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
      start = ReadFigures(Census());
      since = GetTickCount();
    }
    DialogPlan plan;
    plan.ok = i % 2 == 0;
    plan.serial = i;
    if (!RunConfigureDialog(item, plan, totals, [&] { return g_docklet.configure(item.instance); }))
      fault = true;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    InterlockedIncrement(&g_progress);
  }
  end = ReadFigures(Census());
  const double seconds = (GetTickCount() - since) / 1000.0;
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
