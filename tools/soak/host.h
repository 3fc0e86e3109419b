// The real Kestrune.dll in our dock's host code for the soak: its items, the faces they
// hand over, the answers a person gives to its menu and colour chooser, and the threads
// it starts, each held until it has ended.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dockhost/docklet_exports.h"

struct DockletInstance;
class PerfDataAnswer;
namespace dockhost { class ObjectCensus; }

struct Item {
  HWND window = nullptr;
  DockletInstance* instance = nullptr;  // what OnCreate returned, read for the checks
  volatile LONG faces = 0;              // faces handed over so far
  size_t menuTurn = 0;                  // menu choices made on this item
};

extern dockhost::DockletExports g_docklet;
extern std::vector<Item> g_items;
extern volatile LONG g_progress;  // anything done: the watchdog's sign of life

// Loads the docklet from `folder`, puts our answers in its imports, starts `items`
// items and waits for each one's first face. The performance-data query is answered
// with a System object of `firstUptime` until Uptime() serves another; with none given,
// the platform answers it. False, with the reason, when any of that fails. The census
// counts from then on.
bool StartHost(const std::string& folder, int items, const uint32_t* firstUptime,
               std::string* error);
// Destroys the items and gives everything back.
void StopHost();

const dockhost::ObjectCensus& Census();
PerfDataAnswer& Uptime();  // only while the host answers the query

// The faces handed over so far, per item; -1 marks an item not to wait for.
std::vector<LONG> FacesNow();
// Until every item with a count in `before` has handed over more faces than that, its
// worker has gone and the worker's thread has ended.
bool WaitForFaces(const std::vector<LONG>& before);
// The item's update, and no other, awaited after `before`.
bool WaitForFaceOf(const Item& item, std::vector<LONG> before);

// The menu entry TrackPopupMenu answers with next, and how many entries the menu shown
// last had.
void AnswerMenuWith(int id);
int EntriesOfLastMenu();
// The colour the chooser answers with next.
void AnswerColorWith(COLORREF color);

// Ends the process with a message when nothing moves for a minute.
void StartWatchdog();
