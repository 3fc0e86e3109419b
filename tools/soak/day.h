// The simulated day: every item updated once per simulated second as fast as the
// updates complete, the uptime fed advancing one second per update, a menu choice on
// one item every so often and a configuration dialog every so often; every label
// checked against the uptime fed, and the figures taken after the warm-up and at the end.
#pragma once
#include <stdint.h>

#include <vector>

struct DayPlan {
  int updates = 86400, instances = 3, menuEvery = 100, dialogEvery = 1000, warmup = 500;
  uint32_t start = 860400;  // the uptime fed at the first measured update, minus one
  // The platform answers the items' performance-data query, as on a user's machine, in
  // place of a block with the uptime fed; the labels are then checked against the
  // uptime the platform gives the soak's own reads around each second.
  bool platformQuery = false;
  // Each measured second's ticks start this long after the one before, as a dock's
  // timer gives them; 0: as soon as the updates of the one before have arrived. The
  // warm-up is never paced.
  int tickEveryMs = 0;
  // The menu's entries as a person works through them on one item: every toggle twice,
  // so that a whole turn leaves the item's settings as they were, "Update Now", a
  // dismissed menu and the configuration dialog. "About Kestrune" is left out by
  // default: under Wine every About dialog leaves its emblem bitmap behind (Wine's
  // static control does not delete the bitmap it loaded from the template, as Windows
  // does), which would hide any growth of the docklet's own.
  std::vector<int> menuTurn;

  DayPlan();
  // The uptime fed at simulated second `s`, the warm-up's included (with the stand-in
  // answer only).
  uint32_t UptimeOf(int s) const { return start - warmup + 1 + s; }
};

// Runs the day on the host's items; the exit status.
int RunDay(const DayPlan& plan);
