// A picture of docklet items side by side on a dock's strip, each face over its
// background with its label under it, for a fixed uptime fed through the performance-data
// answer. The faces and labels are the ones the docklet handed over in the one update
// each item runs when it is created.
#pragma once
#include <windows.h>

#include <stdint.h>

#include <string>

// 12 days 7 hours 8 minutes 9 seconds: every place of the face has a digit to show, and
// the days have two.
const uint32_t DockStripUptime = ((12 * 24 + 7) * 60 + 8) * 60 + 9;

struct DockStripRequest {
  HMODULE docklet = nullptr;
  std::string folder;  // the docklet's folder, holding its image sets
  std::string ini;     // the INI file whose groups Kestrune1.. hold the items' settings
  int items = 3;
  std::wstring picture;
};

// Saves the picture and prints the parts it must show (one label per item that has one)
// for check_picture.py; false, with the reason on stderr, when an item did not deliver
// a face or its label was not from the update that drew it.
bool ShootDockStrip(const DockStripRequest& request);
