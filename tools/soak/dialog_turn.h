// The configuration dialog as a person works through it in the soak, driven by
// dockhost's DialogScript: keystrokes in the size field, then a font, an image set other
// than the one shown and a colour picked (with the dock's updates going on meanwhile),
// then OK or Cancel; and afterwards a check of what OK stored, or that Cancel stored
// nothing.
#pragma once
#include <functional>
#include <string>

struct Item;

// The dialog's own time apart from the script's pacing, in microseconds: from the call
// that opens it to the end of its WM_INITDIALOG, and from the press of OK or Cancel to
// the return of that call.
struct DialogTimes {
  double opening = 0, closing = 0;
};

struct DialogPlan {
  bool ok = true;
  int serial = 0;  // varies the keys, the font and the colour from one dialog to the next
  // Run while the dialog is up, as the dock's ticks keep coming; false is a fault.
  std::function<bool()> whileOpen;
  DialogTimes* times = nullptr;  // given: the dialog's opening and closing are timed
};

struct DialogTotals {
  int opened = 0, ok = 0, cancel = 0, wrong = 0, failedToShow = 0;
  std::string firstWrong;
};

// Runs `open` (OnConfigure, or a menu choice that opens the dialog) with the dialog
// driven as planned, and counts the outcome in `totals`. False when the dialog did not
// show or `whileOpen` failed.
bool RunConfigureDialog(Item& item, const DialogPlan& plan, DialogTotals& totals,
                        const std::function<int()>& open);

// Runs `open` (the menu's "About Kestrune") with its dialog closed by OK at once.
void RunAboutDialog(const std::function<int()>& open);

// The dialog benchmark: the configuration dialog opened and closed `count` times on the
// first item after a warm-up, and the figures before and after. The exit status.
int RunDialogBench(int count);
