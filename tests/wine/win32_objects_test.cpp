// The owners of Win32 handles: each kind gives back what it holds once, when it goes; a
// move hands the handle on without giving it back; a selection puts back what it replaced;
// a DC asked of a window goes back to it.
#include <gtest/gtest.h>

#include <utility>

#include "dockhost/top_down_dib.h"
#include "platform/win32_objects.h"
#include "tests/wine/support.h"

namespace {

// Tests the handle owners by asking Windows, not the owner, whether a raw handle is still alive.
// Each lifetime test keeps the raw value, lets an owner hold it within an inner scope, and probes
// that value again once the scope has closed. Kernel handles, menus, GDI objects, searches and
// window DCs each need a probe of their own, since no single call covers them all. Raw values can
// be reused by the system, so the tests avoid creating a handle of the same kind between a release
// and its probe, or identify the object by name.
bool HandleOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}
// Also answers for a DC, since GetObjectType knows memory DCs as well as bitmaps and brushes.
bool GdiObjectAlive(HGDIOBJ object) { return GetObjectType(object) != 0; }
HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(Win32Owners, EachKindGivesBackWhatItHoldsWhenItGoes) {
  HANDLE event = NewEvent();
  HMENU menu = CreatePopupMenu();
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ brush = CreateSolidBrush(RGB(1, 2, 3));
  HDC dc = CreateCompatibleDC(nullptr);
  // Room for the longest path, 259 characters, plus the two of the wildcard and the terminator:
  // 262 in all.
  wchar_t pattern[MAX_PATH + 2];
  const DWORD n = GetSystemDirectoryW(pattern, MAX_PATH);
  ASSERT_GT(n, 0u);
  lstrcatW(pattern, L"\\*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  ASSERT_TRUE(event && menu && bitmap && brush && dc && search != INVALID_HANDLE_VALUE);
  {
    const OwnedHandle e(event);
    const OwnedMenu m(menu);
    const OwnedGdiBitmap b(bitmap);
    const OwnedGdiObject g(brush);
    const OwnedMemoryDc d(dc);
    const FindHandle f(search);
    EXPECT_TRUE(e.valid() && m.valid() && b.valid() && g.valid() && d.valid() && f.valid());
    EXPECT_TRUE(HandleOpen(event));
    EXPECT_TRUE(IsMenu(menu));
    EXPECT_TRUE(GdiObjectAlive(bitmap) && GdiObjectAlive(brush) && GdiObjectAlive(dc));
    // Shows the search still has entries to give, so the same call failing after the scope points
    // to a closed search, not an exhausted one.
    EXPECT_TRUE(FindNextFileW(f.get(), &found));
  }
  EXPECT_FALSE(HandleOpen(event));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(GdiObjectAlive(bitmap));
  EXPECT_FALSE(GdiObjectAlive(brush));
  EXPECT_FALSE(GdiObjectAlive(dc));
  EXPECT_FALSE(FindNextFileW(search, &found)) << "the search was not ended";
}

TEST(Win32Owners, NothingHeldIsNullOrTheInvalidHandleByKind) {
  EXPECT_FALSE(OwnedHandle().valid());
  EXPECT_FALSE(OwnedHandle(nullptr).valid());
  EXPECT_FALSE(FindHandle().valid());
  EXPECT_FALSE(FindHandle(INVALID_HANDLE_VALUE).valid());
  // An empty search owner holds the value FindFirstFileW returns on failure, not null, so a failed
  // search and an empty owner look alike.
  EXPECT_EQ(FindHandle().get(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(OwnedFile(INVALID_HANDLE_VALUE).valid());
  // A file that cannot be opened: the owner holds nothing and gives nothing back.
  const OwnedFile none(
      CreateFileW(L"Z:\\no\\such\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(none.valid());
}

TEST(Win32Owners, AMoveHandsTheHandleOnAndGivesBackOnlyTheOneReplaced) {
  HANDLE first = NewEvent(), second = NewEvent();
  ASSERT_TRUE(first && second);
  {
    OwnedHandle a(first);
    OwnedHandle b(std::move(a));
    // Reading the moved-from owner is intended: if it still held the handle, both destructors
    // would close it.
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), first);
    OwnedHandle c(second);
    c = std::move(b);  // second goes, first carries on in c
    EXPECT_FALSE(HandleOpen(second));
    EXPECT_TRUE(HandleOpen(first));
    EXPECT_FALSE(b.valid());
    EXPECT_EQ(c.get(), first);
    // An assignment that closed the held handle before taking the new one would lose it here, as
    // both are the same.
    c = std::move(c);
    EXPECT_TRUE(HandleOpen(first)) << "a move onto itself gave the handle back";
  }
  EXPECT_FALSE(HandleOpen(first));
}

TEST(Win32Owners, ReleaseResetAndOut) {
  HANDLE event = NewEvent();
  ASSERT_NE(event, nullptr);
  {
    OwnedHandle owner(event);
    EXPECT_EQ(owner.release(), event);
    EXPECT_FALSE(owner.valid());
  }
  EXPECT_TRUE(HandleOpen(event)) << "a released handle was given back";

  OwnedHandle owner(event);
  // Made while the old event is still open, so the two values differ and the probe after reset
  // cannot mistake one for the other.
  HANDLE next = NewEvent();
  owner.reset(next);
  EXPECT_FALSE(HandleOpen(event));
  EXPECT_EQ(owner.get(), next);
  owner.reset();
  EXPECT_FALSE(HandleOpen(next));
  EXPECT_FALSE(owner.valid());

  // out() gives back what was held before the create function fills it. The event is
  // named, so that its end shows whatever handle values the pipe is given.
  const wchar_t* name = L"KestruneOwnerOutTest";
  OwnedHandle readEnd(CreateEventW(nullptr, TRUE, FALSE, name)), writeEnd;
  ASSERT_TRUE(readEnd.valid());
  ASSERT_TRUE(CreatePipe(readEnd.out(), writeEnd.out(), nullptr, 0));
  // A named event can be opened only while some handle to it remains, so failure here proves that
  // the sole one was closed.
  EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, name), nullptr) << "the event outlived out()";
  EXPECT_TRUE(readEnd.valid() && writeEnd.valid());
}

TEST(Win32Owners, ASelectionPutsBackTheObjectItReplaced) {
  const OwnedMemoryDc dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc.valid());
  const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_FONT);
  const HGDIOBJ font = GetStockObject(ANSI_FIXED_FONT);
  // If both fonts were the same, the checks below could not tell a selection from none.
  ASSERT_NE(original, font);
  {
    const Selection selected = SelectInto(dc.get(), font);
    EXPECT_TRUE(selected.valid());
    // The selection hands out the object it replaced, not the one it put in.
    EXPECT_EQ(selected.get(), original);
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), font);
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), original);
}

// ReleaseDC answers 1 only for a DC that is still out: once its owner has gone, it must
// find nothing left to give back.
template <typename Acquire>
bool GivenBackWhenItGoes(HWND window, Acquire acquire) {
  HDC dc = nullptr;
  {
    const auto owner = acquire();
    dc = owner.get();
  }
  // ReleaseDC also answers 0 for a null DC, so without the first check a failed acquisition would
  // pass as given back.
  return dc && ReleaseDC(window, dc) == 0;
}

TEST(Win32Owners, EachDcAskedOfAWindowGoesBackToItWhenItsOwnerGoes) {
  const testing_support::TestWindow window;
  const HWND w = window.get();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(GivenBackWhenItGoes(w, [&] { return GetDcOf(w); })) << "GetDcOf(window)";
  EXPECT_TRUE(GivenBackWhenItGoes(nullptr, [] { return GetDcOf(nullptr); }))
      << "GetDcOf(nullptr), the screen's";
  EXPECT_TRUE(GivenBackWhenItGoes(w, [&] { return BeginPaintOf(w); })) << "BeginPaintOf";
}

TEST(Win32Owners, ACanvasTakesItsBitmapOutOfItsDcAndGivesBothBack) {
  const WindowDc screen = GetDcOf(nullptr);
  ASSERT_TRUE(screen.valid());
  const BITMAPINFO info = dockhost::TopDownDib(8, 8);
  void* bits = nullptr;
  struct Case {
    const char* made;
    MemoryCanvas canvas;
  } cases[] = {
      {"CompatibleCanvas", CompatibleCanvas(screen.get(), 8, 8)},
      {"CanvasOf a DIB section",
       CanvasOf(OwnedGdiBitmap(
           CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0)))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.made);
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    {
      // Moved into the loop's scope so that it is destroyed before the probes below; the array
      // element itself lives until the test ends.
      MemoryCanvas canvas = std::move(c.canvas);
      ASSERT_TRUE(canvas.ok());
      bitmap = canvas.bitmap.get();
      dc = canvas.dc.get();
      EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap);
      canvas.deselect();
      // No longer ok once deselected, although the canvas still owns both bitmap and DC until its
      // scope closes.
      EXPECT_FALSE(canvas.ok());
      EXPECT_NE(GetCurrentObject(dc, OBJ_BITMAP), bitmap);
      EXPECT_TRUE(GdiObjectAlive(bitmap)) << "the bitmap is to be read once deselected";
    }
    EXPECT_FALSE(GdiObjectAlive(bitmap));
    EXPECT_FALSE(GdiObjectAlive(dc));
  }
}

}  // namespace
