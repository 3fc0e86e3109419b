#include "tools/soak/day.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/label_bits.h"
#include "core/text.h"
#include "dockhost/dock_host.h"
#include "dockhost/item_record.h"
#include "dockhost/load_cycle.h"
#include "dockhost/object_census.h"
#include "dockhost/perf_answer.h"
#include "dockhost/perf_block.h"
#include "tools/soak/dialog_turn.h"
#include "tools/soak/figures.h"
#include "tools/soak/host.h"
#include "ui/menu_model.h"
#include "platform/host_abi.h"
#include "uptime/breakdown.h"
#include "uptime/perf_query.h"

DayPlan::DayPlan()
    : menuTurn({MenuShowTitle, MenuShowLeadingZeros, MenuLabelTitle, MenuHideLabel,
                MenuHideLabel, MenuLabelUptime, MenuShowLeadingZeros, MenuShowTitle,
                MenuUpdateNow, 0, MenuConfigure}) {}

namespace {

double Seconds(DWORD since) { return (GetTickCount() - since) / 1000.0; }

// ---- what the label must say ----

// The label the item's settings ask for with `uptime` fed: the product's own rule of
// which bit wins and its own text of the uptime, so that what is checked here is that
// every label tracks the uptime fed, through every change of settings, for a whole day.
// Which text each setting gives is the tests' matter.
LabelContent ExpectedLabel(const Item& item, uint32_t uptime, std::string* label) {
  const dockhost::ItemSettings s = dockhost::SettingsOf(item.instance);
  const LabelContent content = LabelContentFor(s.labelData);
  std::vector<char> text(std::max<size_t>(s.title.size() + 1, UptimeTextCapacity));
  if (content == LabelShowsTitle) {
    WideToLatin1(text.data(), text.size(), s.title.c_str());  // emptied when not 8-bit
  } else if (content == LabelShowsUptime) {
    UptimeBreakdown breakdown;
    FillUptimeBreakdown(&breakdown, uptime, s.showLeadingZeros);
    WideToLatin1(text.data(), text.size(), breakdown.text);
  }
  *label = text.data();
  return content;
}

// The uptimes a worker may have read for an update: the one fed, or, with the platform
// answering, any from the soak's own read before the ticks to its read after the faces
// (UptimeNotFound under Wine, which has no System object: the face then shows what the
// docklet makes of no answer).
struct UptimeSpan {
  uint32_t first, last;
};

struct LabelCheck {
  long checked = 0, uptimeTexts = 0, wrong = 0;
  std::string firstWrong;

  void Check(const Item& item, UptimeSpan span) {
    std::string expected;
    const LabelContent content = ExpectedLabel(item, span.first, &expected);
    if (content == LabelLeftAlone) return;
    ++checked;
    if (content == LabelShowsUptime) ++uptimeTexts;
    std::string shown = dockhost::LatestLabel(item.window);
    if (shown == expected || (content == LabelShowsUptime && Within(item, span, shown))) return;
    if (!wrong++)
      firstWrong = "item " + std::to_string(&item - &g_items[0] + 1) + " showed \"" + shown +
                   "\", expected \"" + expected + "\"";
  }

 private:
  // Whether `shown` is the text of an uptime after the span's first and up to its last.
  // A span of more than a minute is no second's, and is not searched.
  static bool Within(const Item& item, UptimeSpan span, const std::string& shown) {
    std::string text;
    if (span.last == UptimeNotFound || span.first == UptimeNotFound)
      return ExpectedLabel(item, span.last, &text), text == shown;
    if (span.last < span.first || span.last - span.first > 60) return false;
    for (uint32_t u = span.first + 1; u <= span.last; ++u)
      if (ExpectedLabel(item, u, &text), text == shown) return true;
    return false;
  }
};

// Whether the menu's own rule has the choice start an update.
bool StartsUpdate(const Item& item, int id) {
  const dockhost::ItemSettings s = dockhost::SettingsOf(item.instance);
  return ApplyMenuChoice({s.showTitle, s.showLeadingZeros, s.labelData}, id).startUpdate;
}

class Day {
 public:
  explicit Day(const DayPlan& plan) : plan_(plan) {}
  int Run();

 private:
  int Total() const { return plan_.warmup + plan_.updates; }
  void Fail(const std::string& text) {
    if (!fault_) faultText_ = text;
    fault_ = true;
  }
  bool Second();
  bool SecondWhileDialogOpen();
  void AwaitTickTime();
  void PrintReading();
  UptimeSpan SpanBefore(uint32_t fed);
  void SpanAfter(UptimeSpan* span);
  uint32_t ReadPlatformUptime();
  DialogPlan NextDialog();
  void MenuChoice(Item& item, int id);
  void Report(DWORD runSince);
  void SetBackToUptime(Item& item);

  const DayPlan& plan_;
  int second_ = 0;  // seconds run so far, warm-up included
  long menus_ = 0;
  LabelCheck labels_;
  DialogTotals dialogs_;
  bool fault_ = false;
  std::string faultText_;
  Figures start_ = {}, end_ = {};  // after the warm-up and at the end
  HandleReadings handles_;         // the kernel handles at the start and every tenth
  DWORD measuredSince_ = 0;
  bool dialogOpen_ = false, readingDue_ = false;
  long platformReads_ = 0, platformFound_ = 0;
  uint32_t platformLast_ = UptimeNotFound;
};

// With the stand-in answer, the block of the uptime fed is served (no worker runs
// between updates); with the platform's, the span opens with the soak's own read.
UptimeSpan Day::SpanBefore(uint32_t fed) {
  if (!plan_.platformQuery) {
    Uptime().Serve(dockhost::SystemUptimeBlock(fed));
    return {fed, fed};
  }
  const uint32_t now = ReadPlatformUptime();
  return {now, now};
}

void Day::SpanAfter(UptimeSpan* span) {
  if (plan_.platformQuery) span->last = ReadPlatformUptime();
}

// The docklet's own read of the System object, as its workers make it.
uint32_t Day::ReadPlatformUptime() {
  platformLast_ = QuerySystemUptime();
  ++platformReads_;
  if (platformLast_ != UptimeNotFound) ++platformFound_;
  return platformLast_;
}

// Until this measured second's tick is due, the thread's messages handled meanwhile, as
// a dock's thread between two ticks of its timer. Due by the clock of the first measured
// second, so a second that ran late (a dialog's) does not push every later one.
void Day::AwaitTickTime() {
  if (!plan_.tickEveryMs || second_ <= plan_.warmup) return;
  const ULONGLONG due =
      static_cast<ULONGLONG>(second_ - plan_.warmup) * static_cast<ULONGLONG>(plan_.tickEveryMs);
  for (;;) {
    const ULONGLONG elapsed = GetTickCount() - measuredSince_;
    if (elapsed >= due) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(due - elapsed), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// One simulated second: every item ticks, and every label is checked once its face
// has arrived.
bool Day::Second() {
  if (second_ == plan_.warmup) {
    start_ = ReadFigures(Census());
    handles_.push_back({0, start_.process.kernelHandles});
    measuredSince_ = GetTickCount();
  }
  UptimeSpan span = SpanBefore(plan_.UptimeOf(second_));
  std::vector<LONG> before = FacesNow();
  for (Item& item : g_items)
    g_docklet.message(item.instance, item.window, WM_TIMER, UpdateTimerId, 0);
  if (!WaitForFaces(before)) {
    Fail("second " + std::to_string(second_) + ": an update did not arrive");
    return false;
  }
  SpanAfter(&span);
  for (const Item& item : g_items) labels_.Check(item, span);
  ++second_;
  InterlockedIncrement(&g_progress);
  const int tenth = plan_.updates >= 10 ? plan_.updates / 10 : 1;
  if (second_ > plan_.warmup && (second_ - plan_.warmup) % tenth == 0) readingDue_ = true;
  if (readingDue_ && !dialogOpen_) PrintReading();
  return true;
}

// A reading along the way, never with a dialog on screen (its window, controls and
// preview would count): one due while a dialog is open is taken after it has closed.
void Day::PrintReading() {
  readingDue_ = false;
  {
    dockhost::ProcessCounters c = dockhost::ReadProcessCounters();
    const size_t heap = dockhost::HeapBytesInUse();
    handles_.push_back({second_ - plan_.warmup, c.kernelHandles});
    printf("  %6d s simulated, %7.1f s run: heap bytes %+8lld, private bytes %9zu, kernel "
           "handles %4d, GDI objects %4d, GDI+ objects %3d\n",
           second_ - plan_.warmup, Seconds(measuredSince_),
           static_cast<long long>(heap) - static_cast<long long>(start_.heapBytes),
           c.privateBytes, c.kernelHandles, c.gdiObjects, Census().live());
    fflush(stdout);
  }
}

// The start figures are never taken with a dialog on screen.
bool Day::SecondWhileDialogOpen() {
  if (second_ >= Total() || second_ == plan_.warmup) return true;
  dialogOpen_ = true;
  const bool ran = Second();
  dialogOpen_ = false;
  return ran;
}

DialogPlan Day::NextDialog() {
  DialogPlan dialog;
  dialog.ok = dialogs_.opened % 2 == 0;
  dialog.serial = dialogs_.opened;
  dialog.whileOpen = [this] { return SecondWhileDialogOpen(); };
  return dialog;
}

void Day::MenuChoice(Item& item, int id) {
  ++menus_;
  AnswerMenuWith(id);
  const bool startsUpdate = StartsUpdate(item, id);
  const uint32_t fed = plan_.UptimeOf(second_ - 1);  // served still
  UptimeSpan span = plan_.platformQuery ? SpanBefore(fed) : UptimeSpan{fed, fed};
  std::vector<LONG> before = FacesNow();
  POINT at = {10, 10};
  SIZE size = {128, 128};
  auto open = [&] { return g_docklet.rightClick(item.instance, &at, &size) ? 0 : -1; };
  if (id == MenuConfigure) {
    if (!RunConfigureDialog(item, NextDialog(), dialogs_, open)) Fail("the dialog from the menu");
  } else if (id == MenuAbout) {
    RunAboutDialog(open);
  } else {
    open();
  }
  if (EntriesOfLastMenu() != MenuEntryCount)
    Fail("a menu with " + std::to_string(EntriesOfLastMenu()) + " entries");
  if (!startsUpdate) return;
  // Only this item's face is awaited: the others had no reason to update.
  if (!WaitForFaceOf(item, before)) {
    Fail("menu entry " + std::to_string(id) + " started no update");
    return;
  }
  SpanAfter(&span);
  labels_.Check(item, span);
}

int Day::Run() {
  int menuItem = 0, dialogItem = 0;
  const DWORD runSince = GetTickCount();
  printf("Kestrune soak: %d items, %d simulated seconds after %d of warm-up\n", plan_.instances,
         plan_.updates, plan_.warmup);
  fflush(stdout);
  while (second_ < Total() && !fault_) {
    // The warm-up goes through every path often, so that the start figures already hold
    // whatever the platform keeps after a first use.
    const bool warm = second_ < plan_.warmup;
    const int menuEvery = warm ? 5 : plan_.menuEvery, dialogEvery = warm ? 100 : plan_.dialogEvery;
    if (second_ > 0 && second_ % dialogEvery == 0) {
      Item& item = g_items[dialogItem++ % g_items.size()];
      if (!RunConfigureDialog(item, NextDialog(), dialogs_,
                              [&] { return g_docklet.configure(item.instance); }))
        Fail("configuration dialog " + std::to_string(dialogs_.opened));
    }
    if (!warm) AwaitTickTime();
    if (!Second()) break;
    if (second_ % menuEvery == menuEvery / 2) {
      Item& item = g_items[menuItem++ % g_items.size()];
      MenuChoice(item, plan_.menuTurn[item.menuTurn++ % plan_.menuTurn.size()]);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  if (readingDue_) PrintReading();
  end_ = ReadFigures(Census());
  if (handles_.empty() || handles_.back().first != second_ - plan_.warmup)
    handles_.push_back({second_ - plan_.warmup, end_.process.kernelHandles});
  Report(runSince);
  PrintFigures(start_, end_);
  const bool met = Verdict(start_, end_, handles_);
  const bool sound = !fault_ && !labels_.wrong && !dialogs_.wrong && !dialogs_.failedToShow;
  return met && sound ? 0 : 1;
}

// Through the menu, as a person would, until the item's label shows the uptime: unhidden
// first, then the uptime chosen where the title would still win.
void Day::SetBackToUptime(Item& item) {
  if (dockhost::SettingsOf(item.instance).labelData & LabelHidden) MenuChoice(item, MenuHideLabel);
  if (LabelContentFor(dockhost::SettingsOf(item.instance).labelData) != LabelShowsUptime)
    MenuChoice(item, MenuLabelUptime);
}

void Day::Report(DWORD runSince) {
  const int measured = second_ - plan_.warmup;
  const double seconds = Seconds(measuredSince_), all = Seconds(runSince);
  printf("%d updates of each of %zu items (%lld in all) in %.1f s (%.2f ms per simulated "
         "second; %.1f s with the warm-up)\n",
         measured, g_items.size(),
         static_cast<long long>(measured) * static_cast<long long>(g_items.size()), seconds,
         1000.0 * seconds / std::max(1, measured), all);
  if (plan_.tickEveryMs)
    printf("measured seconds paced: each second's ticks %d ms after the one before\n",
           plan_.tickEveryMs);
  if (plan_.platformQuery)
    printf("uptime: the platform's performance-data query; of the soak's own reads around "
           "the ticks (%ld), %ld found the System object\n",
           platformReads_, platformFound_);
  else
    printf("uptime fed: %u to %u s (from %u in the warm-up)\n", plan_.UptimeOf(plan_.warmup),
           plan_.UptimeOf(second_ - 1), plan_.UptimeOf(0));
  printf("%ld menu choices, %d configuration dialogs (%d OK, %d Cancel), warm-up included\n",
         menus_, dialogs_.opened, dialogs_.ok, dialogs_.cancel);
  printf("labels checked against the uptime %s: %ld (%ld uptime texts, the rest title or "
         "hidden), wrong: %ld%s%s\n",
         plan_.platformQuery ? "the platform gave" : "fed", labels_.checked, labels_.uptimeTexts, labels_.wrong, labels_.wrong ? "; first: " : "",
         labels_.firstWrong.c_str());
  printf("dialog outcomes wrong: %d%s%s; dialogs that did not show: %d\n", dialogs_.wrong,
         dialogs_.wrong ? "; first: " : "", dialogs_.firstWrong.c_str(), dialogs_.failedToShow);
  // After the figures: each item set back through the menu to show the uptime, so that
  // its last label can be seen to be the last uptime fed.
  for (Item& item : g_items) {
    SetBackToUptime(item);
    std::string expected;
    ExpectedLabel(item, plan_.platformQuery ? platformLast_ : plan_.UptimeOf(second_ - 1),
                  &expected);
    printf("last label of item %d: \"%s\" (expected \"%s\")\n",
           static_cast<int>(&item - &g_items[0]) + 1, dockhost::LatestLabel(item.window).c_str(),
           expected.c_str());
  }
  if (fault_) printf("FAULT: %s\n", faultText_.c_str());
}

}  // namespace

int RunDay(const DayPlan& plan) { return Day(plan).Run(); }
