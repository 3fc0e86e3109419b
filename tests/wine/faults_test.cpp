// Platform calls of the real Kestrune.dll made to fail, one at a time, through its own
// import table: GDI+ steps of the face, the registry and the heap, the host's functions,
// the profile writes, the menu and the dialogs. Each fault has the outcome its failure
// calls for, and leaves nothing behind.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/instance.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "dockhost/perf_block.h"
#include "platform/msvc_image.h"
#include "dockhost/dialog_script.h"
#include "resources/resource.h"
#include "tests/wine/support.h"
#include "uptime/perf_parse.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using namespace dockhost;
using namespace testing_support;

namespace {

// Where the docklet's folder lies below the temporary directory; the image sets are folders inside
// it.
const char Relative[] = "Docklets\\Kestrune\\";
// The label for 4294967295 seconds, the largest 32-bit value: 49710 * 86400 + 6 * 3600 + 28 * 60 +
// 15. This is what stands in when no uptime could be read.
const char NotFoundLabel[] = "49710 days 6 hrs 28 mins 15 secs";

// What a face shows: whether there is an object and pixels, how the units of days are
// drawn ('t' tinted red, 'w' white without the tint, '-' not at all) and whether the
// title has ink.
struct Look {
  // The defaults describe no face at all, so a look that was never filled in equals the one
  // expected when the object itself cannot be made.
  bool object = false;
  bool pixels = false;
  char digits = '-';
  bool title = false;
  bool operator==(const Look& o) const {
    return object == o.object && pixels == o.pixels && digits == o.digits && title == o.title;
  }
};
// Lets EXPECT_EQ print both looks in words when they differ.
std::ostream& operator<<(std::ostream& out, const Look& l) {
  return out << "{object " << l.object << ", pixels " << l.pixels << ", digits " << l.digits
             << ", title " << l.title << "}";
}

// Classifies one pixel with wide margins, so rounding at a picture's edge does not matter. A
// colour that is neither red nor white gives '?', which no case expects, so it fails the
// comparison.
char DigitInk(GpImage* face, int x, int y) {
  uint32_t p = PixelAt(face, x, y);
  if (Alpha(p) < 128) return '-';
  if (Red(p) > 200 && Green(p) < 60 && Blue(p) < 60) return 't';
  if (Red(p) > 200 && Green(p) > 200 && Blue(p) > 200) return 'w';
  return '?';
}

// Reads the face inside the callback and copies out plain values, so no pointer to the host's
// image outlives the call. An object without a native image ends the callback early, with digits
// and title still at their defaults.
Look LookOfLatestFace(HWND window) {
  Look look;
  dockhost::WithLatestOverlay(window, [&](MsvcImage* face) {
    look.object = face != nullptr;
    auto native = static_cast<GpImage*>(NativeOf(face));
    look.pixels = native != nullptr;
    if (!native) return;
    look.digits = DigitInk(native, 55 + 5, 36 + 5);  // units of days, 10 x 10 on the face
    // The title's rectangle covers rows 19 to 28 and the first digits start at row 36, so ink
    // counted here can come only from the title.
    look.title = CountOpaque(native, 0, 19, 127, 10) > 0;
  });
  return look;
}

// Gives each test a temporary docklet folder with one image set, an ini for the item and a served
// uptime. The tests then replace single imports of the DLL and watch the item through the host's
// record of calls.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything below patches or calls the loaded DLL, so a test stops here if it is not there.
    ASSERT_NE(Docklet(), nullptr);
    ASSERT_TRUE(registry_.active());
    registry_.Serve(dockhost::SystemUptimeBlock(3723));  // 0 days 1 hrs 2 mins 3 secs
    // Drops what an earlier test left in the host before the folders are set up.
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_, Relative, "icons", 20, 20));
    ini_ = dir_ / "dock.ini";
    WriteIni("");
  }
  void TearDown() override { dockhost::Reset(); }

  // Adds another image set beside "icons", for tests that need more than one folder to list.
  void MakeSet(const std::string& name) {
    ASSERT_TRUE(WriteSolidDigits(dir_ / (std::string(Relative) + name + "\\"), 20, 20));
  }
  // Red digits and title ("Box") unless `more` says otherwise.
  void WriteIni(const std::string& more) {
    // FontColor is a COLORREF with red in its low byte, so 255 is pure red. `more` follows in the
    // same section, so its keys belong to the item too.
    ASSERT_TRUE(WriteBytes(ini_, "[Item]\r\nTitle=Box\r\nFontColor=255\r\n" + more));
  }
  // Hands the item over by pointer so a test can end it at a chosen moment. Declare it after its
  // window: locals go in reverse order, and the item must leave before the window does.
  std::unique_ptr<DockletItem> Create(HWND window) {
    return std::unique_ptr<DockletItem>(new DockletItem(window, ini_.c_str(), "Item"));
  }

  TempDir dir_;
  std::string ini_;
  // Set up when the fixture is constructed, before SetUp runs, which is why SetUp checks that it
  // is active before serving an answer.
  PerfDataAnswer registry_{Docklet()};
};

// ---- GDI+ steps of the face ----

GpStatus WINGDIPAPI FailBitmap(INT, INT, INT, PixelFormat, BYTE*, GpBitmap** out) {
  *out = nullptr;
  // The replacements pass through an untyped pointer, so the compiler cannot compare them with the
  // import. Parameters and calling convention must be kept equal by hand, or the stack is
  // corrupted on return in a 32-bit build.
  return OutOfMemory;
}
// The face object's own memory comes from GdipAlloc, so this is the one replacement that leaves
// the host without an object.
void* WINGDIPAPI FailAlloc(size_t) { return nullptr; }
GpStatus WINGDIPAPI FailGraphics(GpImage*, GpGraphics** out) {
  *out = nullptr;
  return OutOfMemory;
}
GpStatus WINGDIPAPI FailAttributes(GpImageAttributes** out) {
  *out = nullptr;
  return OutOfMemory;
}
GpStatus WINGDIPAPI FailMatrix(GpImageAttributes*, ColorAdjustType, BOOL, const ColorMatrix*,
                               const ColorMatrix*, ColorMatrixFlags) {
  // The attributes object exists here but carries no matrix, so the digits must come out white,
  // just as when the object could not be made.
  return GenericError;
}
GpStatus WINGDIPAPI FailPath(GpFillMode, GpPath** out) {
  *out = nullptr;
  return OutOfMemory;
}
GpStatus WINGDIPAPI FailFamily(const WCHAR*, GpFontCollection*, GpFontFamily** out) {
  *out = nullptr;
  // The status GDI+ gives for a font that is not installed; the title goes and the digits stay.
  return FontFamilyNotFound;
}
GpStatus WINGDIPAPI FailWidth(GpImage*, UINT* width) {
  *width = 12345;  // a failed call's answer is not to be trusted
  // The digits must vanish in this case: a picture whose size cannot be read is not drawn, and the
  // number left in the output must not be used.
  return GenericError;
}
GpStatus WINGDIPAPI FailDraw(GpGraphics*, GpImage*, INT, INT, INT, INT, INT, INT, INT, INT,
                             GpUnit, const GpImageAttributes*, DrawImageAbort, VOID*) {
  // Digits are drawn through this function, while the title is a filled path, so only the digits
  // disappear.
  return GenericError;
}

// Runs a whole item, from creation through one tick to its end, with one GDI+ function failing
// throughout. Each case names the look that remains, and after the host has let go of its faces
// the census must find nothing left over.
TEST_F(Faults, FaceStepsThatFailStillHandOverAFaceAndLeaveNothing) {
  struct Case {
    const char* function;
    const void* replacement;
    Look look;
  } cases[] = {
      // The object the host deletes is made first; without pixels it is handed over all
      // the same, and only without memory for the object is there nothing to hand over.
      {"GdipCreateBitmapFromScan0", reinterpret_cast<const void*>(FailBitmap),
       {true, false, '-', false}},
      {"GdipAlloc", reinterpret_cast<const void*>(FailAlloc), {false, false, '-', false}},
      {"GdipGetImageGraphicsContext", reinterpret_cast<const void*>(FailGraphics),
       {true, true, '-', false}},
      {"GdipCreateImageAttributes", reinterpret_cast<const void*>(FailAttributes),
       {true, true, 'w', true}},
      {"GdipSetImageAttributesColorMatrix", reinterpret_cast<const void*>(FailMatrix),
       {true, true, 'w', true}},
      {"GdipCreatePath", reinterpret_cast<const void*>(FailPath), {true, true, 't', false}},
      {"GdipCreateFontFamilyFromName", reinterpret_cast<const void*>(FailFamily),
       {true, true, 't', false}},
      {"GdipGetImageWidth", reinterpret_cast<const void*>(FailWidth), {true, true, '-', true}},
      {"GdipDrawImageRectRectI", reinterpret_cast<const void*>(FailDraw),
       {true, true, '-', true}},
  };
  {
    // Without a fault: tinted digits and the title, which the cases depart from.
    TestWindow window;
    auto item = Create(window.get());
    ASSERT_TRUE(item->WaitForFaces(1));
    // The extra parentheses are needed: the preprocessor would otherwise split the braced list at
    // its commas.
    EXPECT_EQ(LookOfLatestFace(window.get()), (Look{true, true, 't', true}));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // Each case starts with an empty record of calls, and the folders are given again after the
    // reset.
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), Relative);
    // Declared outside the inner block, so it outlives the item, the window and the fault and also
    // counts what their ending releases.
    GdiplusCensus census(Docklet());
    {
      // In place before the item exists, so the very first face already meets the failure.
      ImportPatch fault(Docklet(), "gdiplus.dll", c.function, c.replacement);
      ASSERT_TRUE(fault.active());
      TestWindow window;
      auto item = Create(window.get());
      ASSERT_NE(item->get(), nullptr);
      ASSERT_TRUE(item->WaitForFaces(1));
      // A second face shows that the failure is met the same way again on an update, not only at
      // creation.
      ASSERT_TRUE(item->TickAndWait());
      EXPECT_EQ(LookOfLatestFace(window.get()), c.look);
      // Looks at every overlay handed over, not just the latest: an image is present exactly when
      // the case expects an object.
      for (const dockhost::Call& call : dockhost::CallsOf("DockletSetImageOverlay", window.get())) {
        EXPECT_EQ(call.flag, 1);
        EXPECT_EQ(call.image != nullptr, c.look.object);
      }
      // The label does not depend on the drawing, so it stays right in all cases.
      EXPECT_EQ(dockhost::LatestLabel(window.get()), "0 days 1 hrs 2 mins 3 secs");
      // Ended while the fault is still in place, so the item's cleanup also runs with the function
      // failing.
      item.reset();
    }
    dockhost::Reset();  // the host lets go of the faces it holds
    EXPECT_EQ(census.live(), 0) << census.describe();
    EXPECT_EQ(census.liveMemory(), 0) << census.describe();
    EXPECT_EQ(census.foreign(), 0) << census.describe();
    EXPECT_EQ(census.mismatched(), 0) << census.describe();
  }
}

// ---- the uptime's sources ----

// HeapAlloc of the DLL, refusing requests of one size.
std::atomic<SIZE_T> g_refusedSize{0};
// Atomic because faces are updated on a worker thread, which may allocate while the test thread
// reads the count.
std::atomic<int> g_refusals{0};
// The way back to the real HeapAlloc. RefusingHeapAlloc follows it without a check, so it must be
// set before an item can allocate and cleared only once the item is gone.
ImportPatch* g_heapPatch = nullptr;
LPVOID WINAPI RefusingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  // Matching the exact size singles out one allocation of the DLL and lets its other requests
  // through.
  if (bytes == g_refusedSize) {
    ++g_refusals;
    return nullptr;
  }
  using Fn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
  return g_heapPatch->original<Fn>()(heap, flags, bytes);
}

// Takes the uptime away in two ways, by a failing query and by a refused buffer, and checks label
// and face. Then the source comes back and the next tick must show the real time, so a failure is
// not remembered.
TEST_F(Faults, WithoutAnUptimeTheLabelReadsTheMissingValue) {
  struct Case {
    const char* what;
    const char* ini;
    bool failQuery, refuseBuffer;
    const char* label;
    // Leading zeros pad days to three digits and the other units to two, so 0 days reads "000" and
    // 1 hour "01". The missing value's 49710 days are longer than that already and stay as they
    // are.
    const char* recovered;  // once the query answers again
  } cases[] = {
      {"the query fails", "", true, false, NotFoundLabel, "0 days 1 hrs 2 mins 3 secs"},
      {"the query fails, leading zeros", "ShowLeadingZeros=1\r\n", true, false,
       "49710 days 06 hrs 28 mins 15 secs", "000 days 01 hrs 02 mins 03 secs"},
      {"no memory for the query's buffer", "", false, true, NotFoundLabel,
       "0 days 1 hrs 2 mins 3 secs"},
  };
  // The 9 is taller than the other digits, so its place tells it from them.
  const std::string set = dir_ / (std::string(Relative) + "icons\\");
  // At half size this 9 is 10 x 20 and reaches from row 36 to row 55, while the other digits, 10 x
  // 10, end at row 45.
  ASSERT_TRUE(WriteSolidPng(set + "9.png", 20, 40, 0xFFFFFFFF));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), Relative);
    WriteIni(c.ini);
    registry_.Serve(dockhost::SystemUptimeBlock(3723));
    // Called after Serve, so the failure replaces the answer just set.
    if (c.failQuery) registry_.Fail(ERROR_ACCESS_DENIED);
    ImportPatch heap(Docklet(), "kernel32.dll", "HeapAlloc",
                     reinterpret_cast<const void*>(&RefusingHeapAlloc));
    ASSERT_TRUE(heap.active());
    // Set while no item exists, so no allocation of an item can find it null.
    g_heapPatch = &heap;
    g_refusals = 0;
    g_refusedSize = c.refuseBuffer ? SIZE_T(PerfDataFirstSize) : SIZE_T(0);
    // The query count runs on over the cases, so only the difference from this value says
    // something about the present one.
    const int queriesBefore = registry_.queries();
    TestWindow window;
    {
      auto item = Create(window.get());
      ASSERT_TRUE(item->WaitForFaces(1));
      ASSERT_TRUE(item->TickAndWait());
      EXPECT_EQ(dockhost::LatestLabel(window.get()), c.label);
      // 49710 days have no picture for their hundreds (497): the place keeps a 9, and
      // the tens (1) and units (0) follow.
      dockhost::WithLatestOverlay(window.get(), [](MsvcImage* face) {
        auto native = static_cast<GpImage*>(NativeOf(face));
        // Leaves only the callback when it fails; the test itself goes on after it.
        ASSERT_NE(native, nullptr);
        // Row 51 lies below a normal digit and inside the tall 9, so ink here can only be the 9.
        EXPECT_EQ(DigitInk(native, 23 + 5, 36 + 15), 't');
        // The same row in the tens place must be empty, and row 41 must have ink: together they
        // show a digit that is not a 9.
        EXPECT_EQ(DigitInk(native, 39 + 5, 36 + 15), '-');
        EXPECT_EQ(DigitInk(native, 39 + 5, 36 + 5), 't');
        EXPECT_EQ(DigitInk(native, 55 + 5, 36 + 5), 't');
      });
      if (c.refuseBuffer) {
        // One refusal for the face made at creation and one for the tick, at least.
        EXPECT_GE(g_refusals.load(), 2);
        EXPECT_EQ(registry_.queries(), queriesBefore) << "queried without a buffer";
      }
      // Both obstacles are removed before the tick, so the next update finds a working query and
      // its buffer.
      registry_.Serve(dockhost::SystemUptimeBlock(3723));
      g_refusedSize = 0;
      ASSERT_TRUE(item->TickAndWait());
      EXPECT_EQ(dockhost::LatestLabel(window.get()), c.recovered);
    }
    g_refusedSize = 0;
    // The block above has already ended the item, so its allocations no longer need the pointer.
    g_heapPatch = nullptr;
  }
}

// ---- no record ----

std::atomic<int> g_timersArmed{0};
// Counts the request without arming anything and returns the id, which is nonzero on success for a
// real timer of a window.
UINT_PTR WINAPI CountSetTimer(HWND, UINT_PTR id, UINT, TIMERPROC) {
  ++g_timersArmed;
  return id;
}

// Refuses the one allocation that holds the item's record, so creation returns null. A dock may
// carry on with that null, so each export is then called with it and must do nothing beyond its
// plain return value.
TEST_F(Faults, WithoutMemoryForTheRecordThereIsNoItemAndEveryExportTakesTheNull) {
  ImportPatch heap(Docklet(), "kernel32.dll", "HeapAlloc",
                   reinterpret_cast<const void*>(&RefusingHeapAlloc));
  ImportPatch timer(Docklet(), "user32.dll", "SetTimer", reinterpret_cast<const void*>(&CountSetTimer));
  ASSERT_TRUE(heap.active() && timer.active());
  g_heapPatch = &heap;
  g_refusals = 0;
  g_timersArmed = 0;
  // The size must equal the one the DLL asks for; the single refusal expected below proves that it
  // was hit.
  g_refusedSize = SIZE_T(sizeof(DockletInstance));
  TestWindow window;
  auto item = Create(window.get());
  // Refusing stops here, so the calls that follow are tested with the null item and not with a
  // lack of memory.
  g_refusedSize = 0;
  EXPECT_EQ(item->get(), nullptr);
  EXPECT_EQ(g_refusals.load(), 1);
  // A timer armed for a record that does not exist would go on firing at nothing.
  EXPECT_EQ(g_timersArmed.load(), 0);
  EXPECT_TRUE(dockhost::Calls().empty());

  // A dock that goes on with the null it was given.
  item->Tick();
  const std::string saved = dir_ / "saved.ini";
  item->Save(saved.c_str(), "Saved");
  // The attributes are invalid because no file exists: saving a null item must not even create
  // one.
  EXPECT_EQ(GetFileAttributesA(saved.c_str()), INVALID_FILE_ATTRIBUTES);
  char buffer[261] = "untouched";
  EXPECT_EQ(item->Export(buffer, 0), FALSE);
  // Besides returning FALSE, the export must leave the caller's buffer alone.
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(item->RightClick(), TRUE);
  EXPECT_EQ(DockletExport<OnDialogFn>("OnConfigure")(nullptr), -1);
  EXPECT_EQ(DockletExport<OnDialogFn>("OnAbout")(nullptr), -1);
  // Ending the null item is part of the test: it must not reach the host either.
  item.reset();
  EXPECT_TRUE(dockhost::Calls().empty());
  g_heapPatch = nullptr;
}

// ---- a host without its functions ----

FARPROC WINAPI NoHostFunctions(HMODULE module, LPCSTR name) {
  // Names only: an ordinal has a zero high word.
  if (HIWORD(reinterpret_cast<ULONG_PTR>(name)) && strncmp(name, "Docklet", 7) == 0) {
    // Answers as the platform does for an export that is not there, error code included.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Only the DLL's import table is patched, so this call from the test reaches the real function.
  return GetProcAddress(module, name);
}

// Stands for the user's pick: the chosen entry's number is the return value, and 2 is "Update
// Now".
int WINAPI UpdateNowChosen(HMENU, UINT, int, int, int, HWND, const RECT*) { return 2; }

// Hides all of the host's functions from the DLL, so faces, pictures and labels have nowhere to
// go. The item must still be created, tick, export and answer its menu, and must delete each face
// itself.
TEST_F(Faults, AHostWithoutAnyOfItsFunctions) {
  GdiplusCensus census(Docklet());
  {
    // In place before the item is created, so no host function can be found earlier and kept.
    ImportPatch lookup(Docklet(), "kernel32.dll", "GetProcAddress",
                       reinterpret_cast<const void*>(&NoHostFunctions));
    ImportPatch menu(Docklet(), "user32.dll", "TrackPopupMenu",
                     reinterpret_cast<const void*>(&UpdateNowChosen));
    ASSERT_TRUE(lookup.active() && menu.active());
    TestWindow window;
    auto item = Create(window.get());
    ASSERT_NE(item->get(), nullptr);
    // No host takes the faces, so the docklet deletes each one itself.
    auto facesMadeAndGone = [&](int faces) {
      // Polls because faces are made on a worker thread. The count of images made only grows, so
      // each step waits for one more, and zero live objects shows that it was deleted too.
      return WaitUntil([&] { return census.madeImages() >= faces && census.live() == 0; });
    };
    EXPECT_TRUE(facesMadeAndGone(1)) << census.describe();
    item->Tick();
    EXPECT_TRUE(facesMadeAndGone(2)) << census.describe();
    // The export appends the set's name to whatever the host's buffer held.
    char buffer[261] = "Pre\\";
    // Appending is visible in the result: "Pre\\" becomes "Pre\\icons" instead of being
    // overwritten.
    EXPECT_EQ(item->Export(buffer, 0), TRUE);
    EXPECT_STREQ(buffer, "Pre\\icons");
    EXPECT_EQ(item->RightClick(), TRUE);  // "Update Now"
    EXPECT_TRUE(facesMadeAndGone(3)) << census.describe();
    item.reset();
    EXPECT_TRUE(dockhost::Calls().empty());
    // Pictures are loaded through the host as well, so without its functions none is made.
    EXPECT_EQ(dockhost::Images().made, 0);
  }
  // Checked outside the block, when the item, the window and the patches are gone.
  EXPECT_EQ(census.live(), 0) << census.describe();
  EXPECT_EQ(census.liveMemory(), 0) << census.describe();
  EXPECT_EQ(census.foreign(), 0) << census.describe();
}

// ---- creation's own platform calls ----

HANDLE WINAPI FailFind(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS, LPVOID, DWORD) {
  // An error other than "not found": the search itself failed, and the picture must be treated as
  // absent all the same.
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}
int WINAPI FailWiden(UINT, DWORD, LPCCH, int, LPWSTR, int) {
  SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  // Zero is how MultiByteToWideChar reports failure, so the caller has no wide text to go on with.
  return 0;
}

// Breaks the search for the picture files in two ways, in the search call and in the text
// conversion. Either way the host must not be asked to load anything, while the item keeps its
// faces and its label.
TEST_F(Faults, PicturesThatCannotBeLookedForAreNotLoaded) {
  struct Case {
    const char* function;
    const void* replacement;
    Look look;
  } cases[] = {
      {"FindFirstFileExW", reinterpret_cast<const void*>(FailFind), {true, true, '-', true}},
      // The title's conversion fails too: no title either.
      {"MultiByteToWideChar", reinterpret_cast<const void*>(FailWiden), {true, true, '-', false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), Relative);
    ImportPatch fault(Docklet(), "kernel32.dll", c.function, c.replacement);
    ASSERT_TRUE(fault.active());
    TestWindow window;
    auto item = Create(window.get());
    ASSERT_TRUE(item->WaitForFaces(1));
    ASSERT_TRUE(item->TickAndWait());
    // Counts over creation and one tick: a picture that could not be found is not requested later
    // either.
    EXPECT_EQ(dockhost::CountOf("DockletLoadGDIPlusImage"), 0u);
    EXPECT_EQ(LookOfLatestFace(window.get()), c.look);
    EXPECT_EQ(dockhost::LatestLabel(window.get()), "0 days 1 hrs 2 mins 3 secs");
  }
}

// ---- saving ----

BOOL WINAPI FailWrite(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// Lets each profile write fail during a save. The item's settings must be the same afterwards, no
// file may appear, and the item must go on updating.
TEST_F(Faults, FailedWritesLeaveTheItemAsItWas) {
  ImportPatch fault(Docklet(), "kernel32.dll", "WritePrivateProfileStringW",
                    reinterpret_cast<const void*>(&FailWrite));
  ASSERT_TRUE(fault.active());
  TestWindow window;
  auto item = Create(window.get());
  ASSERT_TRUE(item->WaitForFaces(1));
  const Settings before = SettingsOf(item->get());
  const std::string saved = dir_ / "saved.ini";
  item->Save(saved.c_str(), "Saved");
  EXPECT_TRUE(SettingsOf(item->get()) == before);
  // The writes are the only thing that would create this file, so its absence shows that the save
  // had no other effect on disk.
  EXPECT_EQ(GetFileAttributesA(saved.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(item->TickAndWait());
}

// ---- the menu ----

std::atomic<int> g_threads{0};
std::vector<std::string> g_menuCalls;
// CountingCreateThread follows this pointer to the real CreateThread, so it is set before the
// right click and cleared after the checks.
ImportPatch* g_threadPatch = nullptr;
HANDLE WINAPI CountingCreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack,
                                   LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                   LPDWORD id) {
  ++g_threads;
  using Fn = decltype(&CreateThread);
  return g_threadPatch->original<Fn>()(sa, stack, start, parameter, flags, id);
}
HMENU WINAPI NoMenu() {
  g_menuCalls.push_back("CreatePopupMenu");
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}
int WINAPI NothingChosen(HMENU menu, UINT, int, int, int, HWND, const RECT*) {
  // A null handle is recorded under another name, so using a menu that was never made shows up as
  // a difference in the list of calls.
  g_menuCalls.push_back(menu ? "TrackPopupMenu" : "TrackPopupMenu without a menu");
  // Zero means that the menu was closed without a choice.
  return 0;
}
// Stands in for the docklet's own DestroyMenu and passes the call on: the menu is the
// docklet's to give back, not ours to own.
BOOL WINAPI RecordDestroyMenu(HMENU menu) {
  g_menuCalls.push_back(menu ? "DestroyMenu" : "DestroyMenu without a menu");
  return DestroyMenu(menu);
}

// Right-clicks with no menu at all, and with a menu that is closed without a choice. The order of
// menu calls and of lock flags is compared exactly, and neither case may alter a setting or start
// an update.
TEST_F(Faults, AMenuThatCannotBeMadeOrGivesNoChoiceChangesNothing) {
  struct Case {
    const char* what;
    bool failCreate;
    std::vector<std::string> calls;
    // Without a menu the lock is never taken, so the list stays empty. With one, the lock set with
    // 1 must be released with 0 even though nothing was chosen.
    std::vector<int> locks;  // DockletLockMouseEffect flags, in order
  } cases[] = {
      {"CreatePopupMenu fails", true, {"CreatePopupMenu"}, {}},
      {"TrackPopupMenu returns 0", false, {"TrackPopupMenu", "DestroyMenu"}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), Relative);
    TestWindow window;
    auto item = Create(window.get());
    ASSERT_TRUE(item->WaitForFaces(1));
    const Settings before = SettingsOf(item->get());
    // Stays empty in the second case, where the real CreatePopupMenu must supply a menu that can
    // be destroyed.
    std::unique_ptr<ImportPatch> create;
    if (c.failCreate)
      create.reset(new ImportPatch(Docklet(), "user32.dll", "CreatePopupMenu",
                                   reinterpret_cast<const void*>(&NoMenu)));
    ImportPatch track(Docklet(), "user32.dll", "TrackPopupMenu",
                      reinterpret_cast<const void*>(&NothingChosen));
    ImportPatch destroy(Docklet(), "user32.dll", "DestroyMenu",
                        reinterpret_cast<const void*>(&RecordDestroyMenu));
    // Installed after the first face has arrived, so the update started by creation is not
    // counted.
    ImportPatch thread(Docklet(), "kernel32.dll", "CreateThread",
                       reinterpret_cast<const void*>(&CountingCreateThread));
    ASSERT_TRUE((!create || create->active()) && track.active() && destroy.active() &&
                thread.active());
    g_threadPatch = &thread;
    g_threads = 0;
    g_menuCalls.clear();
    EXPECT_EQ(item->RightClick(), TRUE);
    EXPECT_EQ(g_menuCalls, c.calls);
    std::vector<int> locks;
    for (const dockhost::Call& call : dockhost::CallsOf("DockletLockMouseEffect", window.get()))
      locks.push_back(call.flag);
    EXPECT_EQ(locks, c.locks);
    EXPECT_TRUE(SettingsOf(item->get()) == before);
    // Updates run on a thread of their own, so a count of zero means that none was started.
    EXPECT_EQ(g_threads.load(), 0) << "an update was started";
    g_threadPatch = nullptr;
  }
}

// ---- the dialogs ----

// Which template each dialog asked for, and with which procedure.
std::vector<std::pair<UINT_PTR, DLGPROC>> g_dialogsAsked;
INT_PTR WINAPI NoDialog(HINSTANCE, LPCWSTR name, HWND, DLGPROC procedure, LPARAM) {
  // The template is named by number, not by text, so the pointer's value is the resource id and
  // must not be read as a string.
  g_dialogsAsked.push_back({reinterpret_cast<UINT_PTR>(name), procedure});
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  // What DialogBoxParamW returns when a dialog cannot be made; the exports are expected to pass it
  // on.
  return -1;
}
// Set by the test before each right click, so one replacement can pick different entries.
int g_menuChoice = 0;
int WINAPI ChooseEntry(HMENU, UINT, int, int, int, HWND, const RECT*) { return g_menuChoice; }

// Opens both dialogs from their exports and from the menu while no dialog can be made. Settings
// and pictures must stay as they are, and each request must name the right template and procedure.
TEST_F(Faults, DialogsThatCannotBeShownChangeNothing) {
  TestWindow window;
  auto item = Create(window.get());
  ASSERT_TRUE(item->WaitForFaces(1));
  ImportPatch dialog(Docklet(), "user32.dll", "DialogBoxParamW", reinterpret_cast<const void*>(&NoDialog));
  ImportPatch menu(Docklet(), "user32.dll", "TrackPopupMenu", reinterpret_cast<const void*>(&ChooseEntry));
  ASSERT_TRUE(dialog.active() && menu.active());
  const Settings before = SettingsOf(item->get());
  // Forgets the calls made while the item was created, so the zero counts below speak only of the
  // dialogs.
  dockhost::Reset();
  g_dialogsAsked.clear();
  EXPECT_EQ(DockletExport<OnDialogFn>("OnConfigure")(item->get()), -1);
  EXPECT_EQ(DockletExport<OnDialogFn>("OnAbout")(item->get()), -1);
  for (int entry : {1, 3}) {  // "Kestrune Settings..." and "About Kestrune" from the menu
    g_menuChoice = entry;
    EXPECT_EQ(item->RightClick(), TRUE);
  }
  EXPECT_TRUE(SettingsOf(item->get()) == before);
  EXPECT_EQ(dockhost::CountOf("DockletSetImageFile"), 0u);
  EXPECT_EQ(dockhost::CountOf("DockletLoadGDIPlusImage"), 0u);
  // The item must still be able to update after four dialogs that did not open.
  ASSERT_TRUE(item->TickAndWait());
  // Each dialog, from its export and from the menu, is shown with the dialog procedure
  // the dock knows: the DLL's own export of that name.
  const DLGPROC configure = DockletExport<DLGPROC>("ConfigureDocklet");
  const DLGPROC about = DockletExport<DLGPROC>("AboutDocklet");
  // In the order asked: the two exports first, then menu entries 1 and 3.
  const std::vector<std::pair<UINT_PTR, DLGPROC>> expected = {
      {IDD_CONFIGURE, configure}, {IDD_ABOUT, about}, {IDD_CONFIGURE, configure}, {IDD_ABOUT, about}};
  EXPECT_TRUE(g_dialogsAsked == expected);
}

// Asks the preview control for the bitmap it holds. The handle is only compared here, never
// deleted.
HBITMAP PreviewShown(HWND dialog) {
  return reinterpret_cast<HBITMAP>(
      SendDlgItemMessageW(dialog, IDC_PREVIEW, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

GpStatus WINGDIPAPI FailHandle(GpBitmap*, HBITMAP* out, ARGB) {
  *out = nullptr;
  return GenericError;
}
BOOL WINAPI FailChooser(CHOOSECOLORW*) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  // The chooser also returns FALSE when the user cancels, so the dialog must keep the old colour
  // in both events.
  return FALSE;
}
BOOL WINAPI ChooseBlue(CHOOSECOLORW* chooser) {
  // Blue differs from the red in the ini, so an accepted choice shows in the settings.
  chooser->rgbResult = RGB(0, 0, 255);
  return TRUE;
}
HDC WINAPI NoDC(HWND) { return nullptr; }
HANDLE WINAPI FailListing(LPCWSTR, WIN32_FIND_DATAW*) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}
// The listing as the platform gives it, ending with an error right after its first
// folder; the folders delivered are kept to compare the list with.
std::vector<std::wstring> g_delivered;
// Folders only, without the "." and ".." entries that a listing also delivers: those are not image
// sets.
bool IsFolder(const WIN32_FIND_DATAW* entry) {
  std::wstring name = entry->cFileName;
  return (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..";
}
HANDLE WINAPI RecordFirst(LPCWSTR pattern, WIN32_FIND_DATAW* entry) {
  HANDLE search = FindFirstFileW(pattern, entry);
  // The first entry is often ".", so this may record nothing and leave the first real folder to
  // FailAfterFirstFolder.
  if (search != INVALID_HANDLE_VALUE && IsFolder(entry)) g_delivered.push_back(entry->cFileName);
  return search;
}
BOOL WINAPI FailAfterFirstFolder(HANDLE search, WIN32_FIND_DATAW* entry) {
  // Once one folder was delivered, by either function, the listing ends with an error and not with
  // the normal "no more files".
  if (!g_delivered.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!FindNextFileW(search, entry)) return FALSE;
  if (IsFolder(entry)) g_delivered.push_back(entry->cFileName);
  return TRUE;
}

// Opens the real configuration dialog with one of its platform calls failing, presses the colour
// button and then OK. What the dialog showed is collected while it is open, and each case checks
// it together with the settings before and after.
TEST_F(Faults, ConfigurationDialogStepsThatFail) {
  // With "icons" this makes three folders, so a listing that stops after the first is plainly
  // shorter than a full one.
  MakeSet("Big");
  MakeSet("Small");
  struct Patch {
    const char* dll;
    const char* function;
    const void* replacement;
  };
  struct Seen {
    std::vector<std::wstring> sets, fonts;
    bool previewAtOpening = false, previewAfterChoose = false, previewKeptByChoose = false;
  };
  struct Case {
    const char* what;
    std::vector<Patch> patches;
    // Run after the dialog has closed, so `after` holds what OK stored.
    std::function<void(const Seen&, const Settings& before, const Settings& after)> check;
  } cases[] = {
      {"the preview's bitmap handle cannot be made",
       {{"gdiplus.dll", "GdipCreateHBITMAPFromBitmap", reinterpret_cast<const void*>(&FailHandle)}},
       [](const Seen& seen, const Settings& before, const Settings& after) {
         EXPECT_FALSE(seen.previewAtOpening);
         // The new colour makes the dialog draw the preview again, which fails the same way; the
         // choice itself must still be stored.
         EXPECT_FALSE(seen.previewAfterChoose);
         EXPECT_EQ(after.fontColor, COLORREF(RGB(0, 0, 255))) << "the chooser still works";
         EXPECT_EQ(after.title, before.title);
       }},
      {"the colour chooser fails to open",
       {{"comdlg32.dll", "ChooseColorW", reinterpret_cast<const void*>(&FailChooser)}},
       [](const Seen& seen, const Settings& before, const Settings& after) {
         EXPECT_TRUE(seen.previewAtOpening);
         // The same handle before and after means that the failed chooser did not cause a new
         // drawing.
         EXPECT_TRUE(seen.previewKeptByChoose) << "the preview was drawn again";
         EXPECT_EQ(after.fontColor, before.fontColor);
       }},
      {"no device context for the font list",
       {{"user32.dll", "GetDC", reinterpret_cast<const void*>(&NoDC)}},
       [](const Seen& seen, const Settings& before, const Settings& after) {
         EXPECT_TRUE(seen.fonts.empty());
         EXPECT_FALSE(seen.sets.empty());
         // OK is pressed with an empty font list, and the stored font must not be replaced by an
         // empty name.
         EXPECT_EQ(after.fontName, before.fontName);
       }},
      {"the image-set listing cannot start",
       {{"kernel32.dll", "FindFirstFileW", reinterpret_cast<const void*>(&FailListing)}},
       [](const Seen& seen, const Settings& before, const Settings& after) {
         EXPECT_TRUE(seen.sets.empty());
         // The same rule for the image set: an empty list offers no choice, so the old folder name
         // stays.
         EXPECT_EQ(after.imagesFolder, before.imagesFolder);
       }},
      {"the image-set listing fails after its first folder",
       {{"kernel32.dll", "FindFirstFileW", reinterpret_cast<const void*>(&RecordFirst)},
        {"kernel32.dll", "FindNextFileW", reinterpret_cast<const void*>(&FailAfterFirstFolder)}},
       [](const Seen& seen, const Settings&, const Settings&) {
         // Exactly one folder delivered proves that the error struck where it was meant to; that
         // folder must then be in the list, alone.
         ASSERT_EQ(g_delivered.size(), 1u);
         EXPECT_EQ(seen.sets, g_delivered);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), Relative);
    g_delivered.clear();
    TestWindow window;
    auto item = Create(window.get());
    ASSERT_TRUE(item->WaitForFaces(1));
    const Settings before = SettingsOf(item->get());
    Seen seen;
    {
      // Starts after the item has its first face, so it counts what is made from the dialog's
      // opening on.
      GdiplusCensus census(Docklet());
      std::vector<std::unique_ptr<ImportPatch>> patches;
      for (const Patch& p : c.patches) {
        // Installed only now, so creating the item is not affected and the dialog alone meets the
        // failure.
        patches.emplace_back(new ImportPatch(Docklet(), p.dll, p.function, p.replacement));
        ASSERT_TRUE(patches.back()->active()) << p.function;
      }
      // A chooser that picks blue, unless the case makes it fail.
      std::unique_ptr<ImportPatch> chooser;
      // A second patch on the same import would hide the failing chooser, so this one is left out
      // in that case.
      if (std::string(c.patches[0].function) != "ChooseColorW")
        chooser.reset(new ImportPatch(Docklet(), "comdlg32.dll", "ChooseColorW",
                                      reinterpret_cast<const void*>(&ChooseBlue)));
      // The step runs inside the open dialog, because OnConfigure does not return until it closes.
      // Lists and first preview are read before the colour button is pressed, and OK comes last
      // since it ends the dialog.
      DialogScript script(L"Configure Kestrune", {[&](HWND d) {
                                                    seen.sets = ItemsOf(d, IDC_IMAGE_SET);
                                                    seen.fonts = ItemsOf(d, IDC_FONT);
                                                    HBITMAP opened = PreviewShown(d);
                                                    seen.previewAtOpening = opened != nullptr;
                                                    Press(d, IDC_CHOOSE_COLOR);
                                                    HBITMAP after = PreviewShown(d);
                                                    seen.previewAfterChoose = after != nullptr;
                                                    // Also true when both handles are null, so the
                                                    // chooser case checks separately that there was a
                                                    // preview at opening.
                                                    seen.previewKeptByChoose = after == opened;
                                                    Press(d, IDOK);
                                                  }});
      using OnConfigureFn = int(WINAPI*)(DockletInstance*);
      // Zero for a dialog that was shown, unlike the -1 of one that could not be made.
      EXPECT_EQ(DockletExport<OnConfigureFn>("OnConfigure")(item->get()), 0);
      EXPECT_TRUE(script.finished());
      EXPECT_FALSE(script.timedOut());
      // Takes the replacements out before the settings are judged and the item ticks again.
      patches.clear();
      chooser.reset();
      EXPECT_EQ(census.live(), 0) << census.describe();
    }
    c.check(seen, before, SettingsOf(item->get()));
    ASSERT_TRUE(item->TickAndWait());
  }
}

}  // namespace
