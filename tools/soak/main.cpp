// A long run of the real Kestrune.dll in our dock's host code, to see whether anything
// grows. Two modes:
//
//   soak --folder DIR            a simulated day: three items updated once per simulated
//                                second, 86,400 times each, as fast as the updates
//                                complete, with menu choices and configuration dialogs
//                                along the way; every label is checked against the
//                                uptime fed in (tools/soak/day.h). With
//                                --platform-query the platform answers the query, and
//                                with --tick-every 1000 the seconds come as a dock's
//                                timer gives them.
//   soak --folder DIR --dialogs N
//                                the configuration dialog opened and closed N times on
//                                one item, with keystrokes, a font, an image set and a
//                                colour picked each time, OK and Cancel in turn
//                                (tools/soak/dialog_turn.h).
//
// Both report the heap bytes in use (the exact walk of every heap), committed private
// bytes, kernel handles and GDI objects (figures that mean something under Wine,
// dockhost/process_counters.h), plus the GDI+ objects and popup menus the docklet holds,
// at the start (after a warm-up), along the way and at the end. The exit code is 0 when
// nothing grew but the heap in use, by at most 130 KB, and private bytes, by at most 1 MB,
// kernel handles being judged by their trend over the readings (tools/soak/figures.h).
#include <stdio.h>

#include <cstdint>
#include <string>

#include "dockhost/docklet_exports.h"
#include "dockhost/options.h"
#include "dockhost/program.h"
#include "dockhost/text_convert.h"
#include "platform/gdiplus_session.h"
#include "tools/soak/day.h"
#include "tools/soak/dialog_turn.h"
#include "tools/soak/host.h"
#include "tools/common/thread_records.h"
#include "ui/menu_model.h"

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
    "  --platform-query   the platform answers the items' performance-data query, as on a\n"
    "                     user's machine, in place of a System object with the uptime fed;\n"
    "                     the labels are checked against the soak's own reads of it (under\n"
    "                     Wine: no System object)\n"
    "  --tick-every MS    each measured second's ticks MS milliseconds after the one before,\n"
    "                     as a dock's timer gives them (default 0: as soon as the updates\n"
    "                     have arrived; the warm-up is never paced)\n"
    "  --dialogs N        instead of the day: open and close the configuration dialog N times\n";
const char HelpEnd[] =
    "\n"
    "The docklet folder holds Kestrune.dll and its image sets; with two or more sets the\n"
    "dialogs switch between them.\n"
    "Exit status: 0 when nothing grew but the heap in use, by at most 130 KB, and private\n"
    "bytes, by at most 1 MB, and the line fitted through the kernel handles' readings rises\n"
    "by less than 3 over the run (a handle made once moves it by at most 1.4); 1 when more\n"
    "grew or the run failed; 2 for a command line that cannot be followed or a docklet\n"
    "folder that cannot be loaded.\n";

// "5,6,8": menu entries, each 0 (the menu dismissed) to the last entry's id.
bool ParseMenuEntries(const std::string& list, std::vector<int>* out) {
  out->clear();
  size_t at = 0;
  do {
    const size_t comma = list.find(',', at);
    long long id = 0;
    if (!dockhost::ParseWholeNumber(list.substr(at, comma - at), 0, MenuEntryCount, &id))
      return false;
    out->push_back(static_cast<int>(id));
    at = comma == std::string::npos ? comma : comma + 1;
  } while (at != std::string::npos);
  return true;
}

constexpr dockhost::OptionSpec OptionTable[] = {
#include "tools/soak/options.def"
};
// The scripts judge --menu-entries by the table before anything is built: its range must
// be the menu's, 0 (dismissed) to the last entry's id.
static_assert(dockhost::TableRangeHigh(OptionTable, "--menu-entries") == MenuEntryCount,
              "tools/soak/options.def: --menu-entries takes 0 to MenuEntryCount");

struct Options {
  std::string folder;
  int dialogs = 0;
  DayPlan day;
};

// -1 to run; otherwise the exit status, after the usage or the reason.
int ParseOptions(Options* o) {
  dockhost::OptionReader<wchar_t> options("soak", dockhost::ProgramArguments(), OptionTable);
  DayPlan& day = o->day;
  std::wstring folder, entries;
  bool startGiven = false;
  while (options.Next()) {
    if (options.Is("--folder")) options.Value(&folder, "a folder");
    else if (options.Is("--updates")) options.Number(&day.updates);
    else if (options.Is("--instances")) options.Number(&day.instances);
    else if (options.Is("--start")) startGiven = options.Number(&day.start);
    else if (options.Is("--platform-query")) day.platformQuery = true;
    else if (options.Is("--tick-every")) options.Number(&day.tickEveryMs);
    else if (options.Is("--menu-every")) options.Number(&day.menuEvery);
    else if (options.Is("--dialog-every")) options.Number(&day.dialogEvery);
    else if (options.Is("--warmup")) options.Number(&day.warmup);
    else if (options.Is("--dialogs")) options.Number(&o->dialogs);
    else if (options.Is("--menu-entries")) {
      if (options.Value(&entries) && !ParseMenuEntries(dockhost::Utf8(entries), &day.menuTurn))
        options.BadValue("numbers 0 to " + std::to_string(MenuEntryCount) + ", comma-separated");
    } else options.Unknown();
  }
  std::string error;
  if (options.complete() && folder.empty()) options.Fail("--folder is needed");
  else if (options.complete() && !dockhost::DockletPath("--folder", folder, &o->folder, &error))
    options.Fail(error);
  if (options.complete() && o->dialogs && (day.platformQuery || day.tickEveryMs))
    options.Fail("--platform-query and --tick-every are for the day, not --dialogs");
  if (options.complete() && startGiven && day.platformQuery)
    options.Fail("--start feeds an uptime, which --platform-query leaves to the platform");
  if (options.complete() && day.start < static_cast<uint32_t>(day.warmup))
    options.Fail("--start must be at least the warm-up's seconds");
  const int status = options.Finish(std::string(Help) + dockhost::CommonOptionsUsage + HelpEnd);
  if (status >= 0) return status;
  std::string dll, missing;
  if (!dockhost::FindDockletFile(o->folder, &dll, &missing)) {
    fprintf(stderr, "soak: %s\n", missing.c_str());
    return 2;
  }
  return -1;
}

}  // namespace

int main() {
  Options o;
  const int parsed = ParseOptions(&o);
  if (parsed >= 0) return parsed;
  ScopedGdiplus gdiplus;
  CommitThreadRecords();
  std::string error;
  const uint32_t firstUptime = o.day.UptimeOf(0);
  if (!StartHost(o.folder, o.dialogs ? 1 : o.day.instances,
                 o.day.platformQuery ? nullptr : &firstUptime, &error)) {
    fprintf(stderr, "soak: %s\n", error.c_str());
    return 2;
  }
  StartWatchdog();
  const int status = o.dialogs ? RunDialogBench(o.dialogs) : RunDay(o.day);
  fflush(stdout);
  StopHost();
  return status;
}
