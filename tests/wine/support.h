// What the Windows tests share: a scratch folder per test, small file helpers, the
// docklet DLL loaded from beside the test program, GDI+ for the test process, and
// pixel reads from GDI+ images.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dockhost/dock_host.h"
#include "dockhost/docklet_exports.h"
#include "dockhost/docklet_waits.h"
#include "dockhost/item_record.h"
#include "dockhost/object_census.h"
#include "dockhost/perf_answer.h"
#include "dockhost/process_counters.h"
#include "dockhost/program.h"
#include "platform/gdiplus_flat.h"
#include "platform/win32_objects.h"
#include "update/worker.h"

struct MsvcImage;
struct DockletInstance;

namespace testing_support {

// A new empty folder under the temp folder, removed with everything in it at the end.
// path() ends in a backslash, as the host's folder texts do.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

bool WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool MakeDir(const std::string& path);  // with missing parents

// A PNG of w x h filled with one ARGB colour, written through GDI+.
bool WriteSolidPng(const std::string& path, int w, int h, uint32_t argb);
// A PNG from a callback per pixel.
bool WritePng(const std::string& path, int w, int h, uint32_t (*pixel)(int x, int y));
bool SaveImagePng(Gdiplus::GpImage* image, const std::string& path);

// Ten digits 0.png to 9.png, each w x h of one colour, in `folder` (made with its
// parents): the smallest image set the docklet loads whole.
bool WriteSolidDigits(const std::string& folder, int w, int h, uint32_t argb = 0xFFFFFFFF);
// A docklet folder `relative` under `dir`, reported by our dock as the docklet's own,
// holding the image set `set` of white solid digits w x h. False when a file could not
// be written.
bool WriteDockletFolder(const TempDir& dir,
                        const std::string& relative = "Docklets\\Kestrune\\",
                        const std::string& set = "icons", int w = 8, int h = 12);

// ARGB of one pixel of a GDI+ bitmap; 0 when it cannot be read.
uint32_t PixelAt(Gdiplus::GpImage* image, int x, int y);
inline uint8_t Alpha(uint32_t argb) { return argb >> 24; }
inline uint8_t Red(uint32_t argb) { return (argb >> 16) & 0xFF; }
inline uint8_t Green(uint32_t argb) { return (argb >> 8) & 0xFF; }
inline uint8_t Blue(uint32_t argb) { return argb & 0xFF; }
// Pixels with alpha above `minAlpha` inside (x, y, w, h).
int CountOpaque(Gdiplus::GpImage* image, int x, int y, int w, int h, uint8_t minAlpha = 0);

// An item's settings as plain values, to compare a record before and after.
using Settings = dockhost::ItemSettings;
using dockhost::SettingsOf;

// The folder of the running test program, with a trailing backslash.
using dockhost::ProgramFolder;

// Kestrune.dll from beside the test program, loaded once for the process.
HMODULE Docklet();
template <typename Fn>
Fn DockletExport(const char* name) {
  return dockhost::ExportOf<Fn>(Docklet(), name);
}

// ---- the test's own record, for callbacks without a context ----

// A patched import, a window hook or a timer gets no pointer of the test's own: it finds
// the record of the test under way here, set for the scope of one Current. One record of
// a type at a time; null outside the scope (a late call on another thread finds none).
template <typename Record>
class Current {
 public:
  explicit Current(Record* record) { Slot().store(record); }
  ~Current() { Slot().store(nullptr); }
  Current(const Current&) = delete;
  Current& operator=(const Current&) = delete;
  static Record* Get() { return Slot().load(); }

 private:
  static std::atomic<Record*>& Slot() {
    static std::atomic<Record*> slot{nullptr};
    return slot;
  }
};

// ---- acting inside one of the dock's calls ----

// One call of a dock function: its nth in the life of what is driven.
struct DockCall {
  const char* function;
  int nth;
};
// The configuration dialog's dock calls, in its order. Its opening asks the root folder,
// then the relative one; OK with another set then asks the relative folder for the
// background, hands the background over, asks both folders again and loads each picture
// (the first and the tenth of them here).
extern const DockCall DialogOpeningCalls[2];
extern const DockCall SetSwitchCalls[6];

// Where a test acts: inside the nth call of `function` made on `thread` (any thread's when
// 0), or with `otherThreads` on any thread but `thread` (a worker's).
struct InsideCall {
  std::string function;
  int nth = 1;
  DWORD thread = 0;
  bool otherThreads = false;
};
InsideCall Inside(const DockCall& call, DWORD thread, bool otherThreads = false);
// "DockletGetRootFolder #2", "... of another thread" when counted there.
std::string Named(const InsideCall& at);

// A dock hook (dockhost::SetHook) that runs `act` inside the call `at` names, once; and
// `each`, when given, first inside every call up to that one.
std::function<void(const dockhost::Call&)> ActInside(
    const InsideCall& at, std::function<void(const dockhost::Call&)> act,
    std::function<void(const dockhost::Call&)> each = nullptr);

// ---- heap kept by repeated work ----

// What `run(times)` keeps on the heap, measured without recording the dock's calls (a
// recorded call is itself heap): a warm-up of `warmUp` first (what a first use keeps for
// the process's life), then `rounds` rounds of `times` each. `ran` is false as soon as a
// run failed; `least` is the growth of the round that grew least, `grown` every round's.
struct HeapGrowth {
  bool ran = false;
  long long least = -1;
  std::string grown;
};
HeapGrowth LeastHeapGrowth(const std::function<bool(int)>& run, int warmUp, int rounds, int times);

// ---- the dock's own dialogs ----

// A dialog template of the dock's own, built in memory: a caption and a size, no controls.
class DockDialogTemplate {
 public:
  DockDialogTemplate(const wchar_t* caption, DWORD style, short width, short height);
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_); }

 private:
  alignas(4) WORD words_[64] = {};
};

// ---- what an item may do once its OnDestroy has returned ----

// Kestrune.dll's OnDestroy, with what its return found noted for the item: what
// DockletItemTest's destroy_ and DockletItem::Destroy call.
void WINAPI DestroyAndNote(DockletInstance* instance, HWND window);

struct DestroyReturn {
  bool returned = false;
  uint64_t at = 0;  // dockhost::Now() as it returned
  DWORD tookMs = 0;
  DWORD thread = 0;
  dockhost::ImageStats images;  // the dock's pictures as it returned
};
// The item's latest OnDestroy through DestroyAndNote; `returned` false before one has.
DestroyReturn DestroyReturnOf(DockletInstance* instance);

// Nothing of the item happens once its OnDestroy has returned, on any thread: no dock call
// for its window, no picture loaded, and none of the pictures it held then deleted (one
// handed to it after that, by a load inside which the dock destroyed it, is still its own
// to give back). `picturesGoLater`: a worker left inside a drawing when OnDestroy gave up
// waiting deletes them once done. Judged on the record as it is, so called once the item
// can do nothing more (its record freed, its worker ended); and as the dock's pictures are
// not told apart by item, while no other item loads or gives back pictures.
::testing::AssertionResult NothingAfterItsDestroy(DockletInstance* item, HWND window,
                                                  bool picturesGoLater = false);

// The dock's mouse-effect lock calls (for `window`; all when null) come in pairs, each
// lock before its unlock, none left locked.
::testing::AssertionResult MouseLocksInPairs(HWND window = nullptr);

// The start of a test of whole items of the DLL: the DLL loaded, a fresh record of the
// dock's calls, the docklet folder with its icons set (WriteDockletFolder) and the entry
// points an item lives by (OnDestroy through DestroyAndNote). A fixture that adds to SetUp
// calls this one first.
class DockletItemTest : public ::testing::Test {
 protected:

  void SetUp() override;
  void TearDown() override { dockhost::Reset(); }

  TempDir dir_;
  OnCreateFn create_ = nullptr;
  OnDestroyFn destroy_ = nullptr;
  OnProcessMessageFn message_ = nullptr;
};

// OnDestroy (DestroyAndNote) on a thread of its own, as a dock that destroys an item from
// another thread: started at construction, waited for at the end.
class DestroyOnItsOwnThread {
 public:
  DestroyOnItsOwnThread(DockletInstance* item, HWND window);
  ~DestroyOnItsOwnThread();
  DestroyOnItsOwnThread(const DestroyOnItsOwnThread&) = delete;
  DestroyOnItsOwnThread& operator=(const DestroyOnItsOwnThread&) = delete;

  // For a caller that may itself be what OnDestroy waits for (held inside one of the
  // docklet's calls): until OnDestroy has returned or begun one of the DLL's waits
  // (dockhost/docklet_waits.h), letting messages sent to this thread through, at most
  // `boundMs`. True when it has returned.
  bool WaitReturnedOrWaiting(DWORD boundMs = DestroyWaitMs);
  bool returned() const;

 private:
  static DWORD WINAPI Run(LPVOID self);
  struct State;
  std::shared_ptr<State> state_;  // the watch of the DLL's waits may outlive this
  std::unique_ptr<BeforeDockletWaits> waits_;
  OwnedHandle thread_;
  DWORD threadId_ = 0;
};

// A plain top-level window to stand for a docklet window.
class TestWindow {
 public:
  TestWindow();
  HWND get() const { return window_.get(); }

 private:
  OwnedWindow window_;
};


// The GDI+ objects that code of `module` (by default the test program, with the
// docklet code linked into it) makes and disposes of while the census lives
// (dockhost/object_census.h); a second census at a time is a failure of the test.
class GdiplusCensus : public dockhost::ObjectCensus {
 public:
  explicit GdiplusCensus(HMODULE module = nullptr);
};

// Open kernel handles of this process, found by probing handle values (the system's
// own counters read 0 under Wine).
using dockhost::CountKernelHandles;

// Polls `condition`, letting sent messages through, until it holds or the time is up.
using dockhost::WaitUntil;

// How long OnDestroy may keep the dock's thread when it has to give up on a worker: its
// own wait, and as long again for a loaded machine.
const DWORD DestroyReturnBoundMs = 2 * DestroyWaitMs;
// A destruction that the worker notices at its next step is over well before the wait
// would give up on it.
const DWORD PromptDestroyBoundMs = DestroyWaitMs / 3;

// One item of the real Kestrune.dll, driven through its exports as a dock drives it:
// OnCreate at construction, OnDestroy at the end.
class DockletItem {
 public:
  DockletItem(HWND window, const char* iniPath = nullptr, const char* iniGroup = nullptr);
  ~DockletItem();
  DockletItem(const DockletItem&) = delete;
  DockletItem& operator=(const DockletItem&) = delete;

  DockletInstance* get() const { return instance_; }
  HWND window() const { return window_; }
  // The update timer's tick, through OnProcessMessage.
  void Tick() const;
  // Waits until the host has been handed `count` faces for the window in all.
  bool WaitForFaces(size_t count, DWORD timeoutMs = 5000) const;
  // One tick, then waits for the face of the update it starts.
  bool TickAndWait(DWORD timeoutMs = 5000) const;
  void Save(const char* iniPath, const char* iniGroup) const;
  // OnExportFiles into `buffer`.
  BOOL Export(char* buffer, int iteration) const;
  int RightClick() const;
  void Destroy();

 private:
  HWND window_;
  DockletInstance* instance_;
  bool destroyed_ = false;
};

// ---- running one of our programs ----

using dockhost::ProgramRun;
using dockhost::Quoted;

// Runs `program`, a file beside the test program, as dockhost::RunProgram does.
ProgramRun RunProgram(const std::string& program, const std::string& arguments,
                      DWORD timeoutMs = 60000);

// ---- reading a bitmap handle ----

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // top row first; empty when the handle is no bitmap
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
  int count(uint32_t value, uint32_t mask = 0xFFFFFFFF) const {
    int n = 0;
    for (uint32_t p : argb)
      if ((p & mask) == (value & mask)) ++n;
    return n;
  }
};

// The pixels of a bitmap handle, as 32-bit 0x00RRGGBB.
Pixels PixelsOf(HBITMAP bitmap);

// A COLORREF (0x00BBGGRR) as the 0x00RRGGBB of a pixel read above.
inline uint32_t Rgb(COLORREF color) {
  return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

}  // namespace testing_support
