// Our side of the dock boundary: the seven functions a dock exports to its docklets,
// with a record of every call. The tests link it to play the host; the runnable dock
// (tools/dock) links the same code and listens through the hooks.
#pragma once
#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

struct MsvcImage;

namespace dockhost {

struct Call {
  std::string function;  // "DockletSetLabel", ...
  HWND window = nullptr;
  std::string text;      // label, path or folder answered
  MsvcImage* image = nullptr;
  int flag = 0;          // BOOL argument
  DWORD thread = 0;      // the calling thread
  uint64_t at = 0;       // its place in the record's order (Now)
};

// Forgets the calls, the pictures' passing, the folders, the delays and the hooks, and
// deletes every overlay still held (as the real host would when its items go). Recording
// is on again after it.
void Reset();

// For long runs (soak, benchmarks): with recording off no call is kept (hooks and delays
// still apply) and a host image deleted with flags 1 gives its memory back instead of
// being kept to catch a second delete, so the host itself does not grow with the run.
void SetRecording(bool on);

std::vector<Call> Calls();
// The record's clock: each call recorded, and each picture handed over or deleted, takes
// the next tick. It runs on across Reset, so a moment taken once compares with any later.
uint64_t Now();
std::vector<Call> CallsOf(const std::string& function, HWND window = nullptr);
size_t CountOf(const std::string& function, HWND window = nullptr);
// Polls `condition` every few milliseconds, letting sent messages through, until it
// holds (true) or `timeoutMs` has passed (false).
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);
// Waits, as above, until `function` has been called `count` times for `window` (any
// window when null). False after `timeoutMs`.
bool WaitForCalls(const std::string& function, size_t count, DWORD timeoutMs,
                  HWND window = nullptr);

// Folder answers. A window without its own answers gets the defaults. Each text should
// end in a backslash, as a real host's does.
void SetDefaultFolders(const std::string& root, const std::string& relative);
void SetFolders(HWND window, const std::string& root, const std::string& relative);

// Makes every call of `function` sleep this long before it returns (a slow host).
void SetDelay(const std::string& function, DWORD ms);

// Called inside every host function after it is recorded, on the caller's thread.
void SetHook(std::function<void(const Call&)> hook);

// The newest face handed over for a window (owned by the host; null when none).
MsvcImage* LatestOverlay(HWND window);
// Runs `use` with the newest face while no worker can replace or delete it; for a dock
// that draws the face on its own thread.
void WithLatestOverlay(HWND window, const std::function<void(MsvcImage*)>& use);
// The background path last handed over for a window.
std::string LatestImageFile(HWND window);
// The background path of the call that returned last for a window: what a dock that takes
// the picture once the messages it runs inside the call are done ends up showing.
std::string ImageFileTakenLast(HWND window);
// The label last set for a window.
std::string LatestLabel(HWND window);

// Images that DockletLoadGDIPlusImage made: how many live, and how each was deleted.
struct ImageStats {
  int made = 0;
  int deletedWithFree = 0;     // flags 1: what a C++ delete does
  int deletedWithoutFree = 0;  // any other flags
  int deletedTwice = 0;        // a deletion of an object already deleted
};
ImageStats Images();
// A picture of the dock's passing to the docklet (DockletLoadGDIPlusImage returning it)
// or going back (its deletion), in the record's order. Kept while recording.
struct PictureEvent {
  const MsvcImage* image = nullptr;
  bool deleted = false;  // false: handed over
  DWORD thread = 0;
  uint64_t at = 0;
};
std::vector<PictureEvent> PictureEvents();
// Makes a host image from a picture file, as DockletLoadGDIPlusImage does.
MsvcImage* LoadHostImage(const char* path);
bool IsLiveHostImage(const MsvcImage* image);

}  // namespace dockhost
