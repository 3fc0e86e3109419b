// The font sample: what one drawing puts in the picture control, the handles it gives
// and takes back, and how the configuration dialog redraws it on font, size and colour.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/settings.h"
#include "dockhost/dialog_script.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "platform/win32_objects.h"
#include "resources/resource.h"
#include "tests/wine/support.h"
#include "ui/config_dialog.h"
#include "ui/font_preview.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using namespace dockhost;
using namespace testing_support;

namespace {

// Google Test cases that call the sample's renderer directly on a small picture window and then
// through the real configuration dialog. Import patches send the module's calls for dialog item
// messages, system colours and the colour chooser to fakes, which note what passed in globals that
// the fixtures clear before a test. The checks then read pixels from the bitmap the control holds,
// and ask GDI which of the noted handles are still alive. Dialog tests hand over their steps
// first, since showing the dialog does not return until one of those steps closes it.
const wchar_t Caption[] = L"Configure Kestrune";
// The picture is 100 by 60, so background and ink pixels together must come to 6000.
const int PixelCount = 100 * 60;

// Reads the control's current picture without taking it over. The query also passes through the
// recorder below, which notes STM_SETIMAGE alone, so looking at the picture leaves the lists as
// they were.
HBITMAP Shown(HWND parent) {
  return reinterpret_cast<HBITMAP>(
      SendDlgItemMessageW(parent, IDC_PREVIEW, STM_GETIMAGE, IMAGE_BITMAP, 0));
}
// GetObjectType gives 0 for a handle that has been deleted, and for null, so both count as not
// live.
bool Live(HBITMAP bitmap) { return GetObjectType(bitmap) == OBJ_BITMAP; }

// Every bitmap handle handed to a picture control, and what the control handed back.
std::vector<HBITMAP> g_given;
std::vector<HBITMAP> g_returned;
using SendDlgItemMessageWFn = LRESULT(WINAPI*)(HWND, int, UINT, WPARAM, LPARAM);
// Set in SetUp before anything is drawn, because the recorder forwards each call through it.
SendDlgItemMessageWFn g_realSendDlgItem;
// The call goes through first because the result of STM_SETIMAGE is the picture the control held
// before. A null picture, sent to clear the control, is not noted as given, and a null result, as
// at the first drawing, is not noted as returned.
LRESULT WINAPI RecordSendDlgItem(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = g_realSendDlgItem(dialog, id, message, wParam, lParam);
  if (message == STM_SETIMAGE) {
    if (lParam) g_given.push_back(reinterpret_cast<HBITMAP>(lParam));
    if (result) g_returned.push_back(reinterpret_cast<HBITMAP>(result));
  }
  return result;
}

// The desktop colour as the test chooses it.
COLORREF g_desktop = RGB(10, 20, 30);
std::vector<int> g_sysColorIndexes;
// Answers every index with the same colour, so a wrong index would not show in the pixels. The
// indexes are kept for that reason, and a test checks them.
DWORD WINAPI FakeSysColor(int index) {
  g_sysColorIndexes.push_back(index);
  return g_desktop;
}

// A COLORREF carries no alpha, so the top byte is set to full. Black, 0, becomes 0xFF000000.
uint32_t Opaque(COLORREF color) { return 0xFF000000u | Rgb(color); }

// A window with one bitmap picture control of the preview's identifier. A copying
// control behaves like the one of newer common controls given a picture with alpha: it
// shows a copy of its own and hands that copy back at the next STM_SETIMAGE.
std::vector<HBITMAP> g_copies;
WNDPROC g_staticProc;
// The copy takes the place of lParam before the message goes on, so the control never learns of
// the caller's bitmap, which stays the caller's to delete. A null picture skips the copying and
// clears the control as usual.
LRESULT CALLBACK CopyingPicture(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == STM_SETIMAGE && wParam == IMAGE_BITMAP && lParam) {
    // Zero width and height keep the size of the source.
    HANDLE copy = CopyImage(reinterpret_cast<HANDLE>(lParam), IMAGE_BITMAP, 0, 0,
                            LR_CREATEDIBSECTION);
    g_copies.push_back(static_cast<HBITMAP>(copy));
    lParam = reinterpret_cast<LPARAM>(copy);
  }
  return CallWindowProcW(g_staticProc, window, message, wParam, lParam);
}

// The parent is a popup that is never shown; the tests read the bitmap by its handle and not from
// the screen. The picture is its child and is destroyed along with it.
class PictureHost {
 public:
  explicit PictureHost(bool copying = false)
      : parent_(CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 200, 200, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr)) {
    // With SS_CENTERIMAGE the control keeps its own 120 by 60 and centres the narrower picture in
    // it, instead of resizing itself to the bitmap.
    HWND picture = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP |
                                   SS_CENTERIMAGE, 0, 0, 120, 60, parent_.get(),
                                   reinterpret_cast<HMENU>(IDC_PREVIEW), GetModuleHandleW(nullptr),
                                   nullptr);
    if (copying) {
      // Emptied for each copying host, so that a test can compare the whole list with the pictures
      // that host has shown.
      g_copies.clear();
      g_staticProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CopyingPicture)));
    }
  }
  HWND get() const { return parent_.get(); }

 private:
  OwnedWindow parent_;
};

class FontPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with the real
    // functions still in place.
    ASSERT_TRUE(sendDlgItem_.active() && sysColor_.active());
    g_realSendDlgItem = sendDlgItem_.original<SendDlgItemMessageWFn>();
    g_given.clear();
    g_returned.clear();
    g_sysColorIndexes.clear();
    g_desktop = RGB(10, 20, 30);
  }
  // Declared ahead of the patches because their initialisers use it, and members are initialised
  // in order of declaration.
  HMODULE self_ = GetModuleHandleW(nullptr);
  ImportPatch sendDlgItem_{self_, "user32.dll", "SendDlgItemMessageW",
                           reinterpret_cast<void*>(RecordSendDlgItem)};
  ImportPatch sysColor_{self_, "user32.dll", "GetSysColor", reinterpret_cast<void*>(FakeSysColor)};
};

TEST_F(FontPreview, DrawsTheSampleCentredOnTheDesktopColour) {
  // The text field says whether glyphs are expected. A size of zero or less, an empty family or an
  // unknown one still gives a full picture, but of background alone.
  struct Case {
    const wchar_t* family;
    int size;
    COLORREF color;
    bool text;
  } cases[] = {
      {L"Tahoma", 8, RGB(0, 0, 0), true},
      {L"Tahoma", 12, RGB(255, 0, 0), true},
      {L"tahoma", 14, RGB(0, 0, 255), true},
      {L"Tahoma", 14, 0xFF00FF00, true},  // a top byte: drawn fully opaque all the same
      {L"Tahoma", 0, RGB(255, 0, 0), false},
      {L"Tahoma", -6, RGB(255, 0, 0), false},
      {L"", 14, RGB(255, 0, 0), false},
      {L"No Such Family", 14, RGB(255, 0, 0), false},
  };
  PictureHost host;
  // One host serves all the cases, so a case without text also shows that nothing is left over
  // from the drawing before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.family)) + " " + std::to_string(c.size));
    RenderFontPreview(host.get(), IDC_PREVIEW, c.family, c.size, c.color);
    Pixels pixels = PixelsOf(Shown(host.get()));
    ASSERT_EQ(pixels.width, 100);
    ASSERT_EQ(pixels.height, 60);
    // The mask drops the top byte: 0xFF00FF00 becomes 0x0000FF00, plain green, and Opaque then
    // adds full alpha.
    const uint32_t background = Opaque(g_desktop), ink = Opaque(c.color & 0xFFFFFF);
    EXPECT_EQ(pixels.at(0, 0), background);
    EXPECT_EQ(pixels.at(99, 59), background);
    int inked = pixels.count(ink);
    // Filled without smoothing: every pixel is the background or the text colour.
    EXPECT_EQ(pixels.count(background) + inked, PixelCount);
    if (!c.text) {
      EXPECT_EQ(inked, 0);
      continue;
    }
    EXPECT_GT(inked, 0);
    // The bounds start inside out, so the first ink pixel found sets all four of them.
    int left = 100, right = -1, top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x)
        if (pixels.at(x, y) == ink) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    // The middle of columns 0 to 99 is 49.5, and of rows 0 to 59 it is 29.5. Ink from column 30 to
    // column 71 has its middle at 50.5, which is within the 4 allowed.
    EXPECT_NEAR((left + right) / 2.0, 49.5, 4.0);
    EXPECT_NEAR((top + bottom) / 2.0, 29.5, 6.0);
  }
  EXPECT_TRUE(std::all_of(g_sysColorIndexes.begin(), g_sysColorIndexes.end(),
                          [](int index) { return index == COLOR_BACKGROUND; }));
  // all_of holds for an empty list, so this makes sure that the colour was asked for at all.
  EXPECT_FALSE(g_sysColorIndexes.empty());
}

TEST_F(FontPreview, TheSampleGrowsWithTheSize) {
  PictureHost host;
  // Starting at -1 lets the smallest size pass whatever its ink; each later size must then have
  // strictly more than the one before.
  int previous = -1;
  for (int size : {4, 8, 16, 28}) {
    SCOPED_TRACE(size);
    RenderFontPreview(host.get(), IDC_PREVIEW, L"Tahoma", size, RGB(0, 0, 0));
    int inked = PixelsOf(Shown(host.get())).count(0xFF000000);
    EXPECT_GT(inked, previous);
    previous = inked;
  }
}

TEST_F(FontPreview, ADesktopColourChangeShowsAtTheNextDrawing) {
  PictureHost host;
  RenderFontPreview(host.get(), IDC_PREVIEW, L"Tahoma", 8, RGB(0, 0, 0));
  EXPECT_EQ(PixelsOf(Shown(host.get())).at(0, 0), Opaque(RGB(10, 20, 30)));
  // Changed between two drawings into the same control, so a colour remembered from the first
  // drawing would fail the second check.
  g_desktop = RGB(200, 100, 50);
  RenderFontPreview(host.get(), IDC_PREVIEW, L"Tahoma", 8, RGB(0, 0, 0));
  EXPECT_EQ(PixelsOf(Shown(host.get())).at(0, 0), Opaque(RGB(200, 100, 50)));
}

TEST_F(FontPreview, EachPictureGivenBackIsDeletedAndTheLastOnRelease) {
  for (bool copying : {false, true}) {
    SCOPED_TRACE(copying ? "control keeps copies" : "control keeps the pictures");
    g_given.clear();
    PictureHost host(copying);
    std::vector<HBITMAP> shown;
    // Sizes 6 to 15 make ten drawings, which is the count expected below.
    for (int size = 6; size < 16; ++size) {
      RenderFontPreview(host.get(), IDC_PREVIEW, L"Tahoma", size, RGB(0, 0, 0));
      shown.push_back(Shown(host.get()));
      ASSERT_TRUE(Live(shown.back()));
      // The control's picture stays; every one before it, and every one it did not
      // keep, is gone.
      for (size_t i = 0; i + 1 < shown.size(); ++i) EXPECT_FALSE(Live(shown[i])) << i;
      // With a copying control the bitmap given is never the one shown, so even the newest must
      // already be dead. With an ordinary control the newest is the picture on show and must live.
      for (HBITMAP given : g_given) EXPECT_TRUE(given == shown.back() || !Live(given));
    }
    EXPECT_EQ(g_given.size(), 10u);
    if (copying) {
      // The handles seen in the control are its copies, one for each drawing and in the same
      // order.
      EXPECT_EQ(shown, g_copies);
    } else {
      EXPECT_EQ(shown, g_given);
    }
    ReleaseFontPreview(host.get(), IDC_PREVIEW);
    EXPECT_EQ(Shown(host.get()), nullptr);
    for (HBITMAP h : shown) EXPECT_FALSE(Live(h));
    for (HBITMAP h : g_given) EXPECT_FALSE(Live(h));
    ReleaseFontPreview(host.get(), IDC_PREVIEW);  // nothing left: nothing to do
  }
}

TEST_F(FontPreview, NoControlTakesNothingAndLeavesNothing) {
  PictureHost host;
  // No child has this identifier, so the message reaches no control and nobody takes the bitmap.
  // The recorder still notes the attempt, which is how the test gets the handle it checks.
  RenderFontPreview(host.get(), 4242, L"Tahoma", 12, RGB(0, 0, 0));
  ASSERT_EQ(g_given.size(), 1u);
  EXPECT_FALSE(Live(g_given[0]));
}

// GDI+ steps made to fail, one at a time.
GpStatus WINGDIPAPI FailBitmap(INT, INT, INT, PixelFormat, BYTE*, GpBitmap** out) {
  *out = nullptr;
  return OutOfMemory;
}
GpStatus WINGDIPAPI FailGraphics(GpImage*, GpGraphics** out) {
  *out = nullptr;
  return OutOfMemory;
}
GpStatus WINGDIPAPI FailHandle(GpBitmap*, HBITMAP* out, ARGB) {
  *out = nullptr;
  return GenericError;
}

TEST_F(FontPreview, APictureThatCannotBeMadeLeavesTheControlsOwn) {
  struct Case {
    const char* function;
    // The pointer has no type, so the compiler cannot check a replacement against the function it
    // stands in for. Parameters and calling convention must be kept equal by hand, or the call
    // would corrupt the stack.
    const void* replacement;
  } cases[] = {
      {"GdipCreateBitmapFromScan0", reinterpret_cast<const void*>(FailBitmap)},
      {"GdipGetImageGraphicsContext", reinterpret_cast<const void*>(FailGraphics)},
      {"GdipCreateHBITMAPFromBitmap", reinterpret_cast<const void*>(FailHandle)},
  };
  PictureHost host;
  // Drawn before any step is made to fail, so there is a picture to lose.
  RenderFontPreview(host.get(), IDC_PREVIEW, L"Tahoma", 12, RGB(0, 0, 0));
  HBITMAP before = Shown(host.get());
  ASSERT_TRUE(Live(before));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    g_given.clear();
    {
      // The inner block removes the patch before the checks and before the next case, so one step
      // fails at a time.
      ImportPatch fail(self_, "gdiplus.dll", c.function, c.replacement);
      ASSERT_TRUE(fail.active());
      // Size and colour differ from the first drawing, so this call has a reason to replace the
      // picture.
      RenderFontPreview(host.get(), IDC_PREVIEW, L"Tahoma", 20, RGB(255, 0, 0));
    }
    // The recorder leaves out null pictures, so an empty list alone would not rule out a cleared
    // control. The next check does that.
    EXPECT_TRUE(g_given.empty());
    EXPECT_EQ(Shown(host.get()), before);
    EXPECT_TRUE(Live(before));
  }
  ReleaseFontPreview(host.get(), IDC_PREVIEW);
}

// ---- in the dialog ----

struct Chooser {
  DWORD structSize;
  HWND owner;
  HWND instance;
  COLORREF initial;
  // Stays true only if all sixteen custom colours were 0 when the chooser was called.
  bool customAllBlack;
  DWORD flags;
  LPARAM custData;
  bool hook, templateName;
  bool dialogEnabled;  // whether the configuration dialog took input meanwhile
};
// One entry for each call, copied at once because the fake overwrites the caller's structure
// before it returns.
std::vector<Chooser> g_choosers;
BOOL g_chooserAnswer = TRUE;
// SetUp restores the answer but not this colour, so a test that depends on the colour sets it
// first.
COLORREF g_chosen = RGB(255, 0, 0);
BOOL WINAPI FakeChooseColor(CHOOSECOLORW* cc) {
  // The colour and the enabled state are taken on entry, before the fake writes its result or
  // moves activation. The dialog is looked up by #32770, the system's class for dialogs, and its
  // caption.
  Chooser seen = {cc->lStructSize, cc->hwndOwner, cc->hInstance, cc->rgbResult, true,
                  cc->Flags, cc->lCustData, cc->lpfnHook != nullptr, cc->lpTemplateName != nullptr,
                  IsWindowEnabled(FindOwnWindow(L"#32770", Caption)) != 0};
  // Each slot is checked and then filled with a colour that is not black. A caller that kept its
  // array from one call to the next would show up at the second call.
  for (int i = 0; i < 16; ++i) {
    if (cc->lpCustColors[i] != 0) seen.customAllBlack = false;
    cc->lpCustColors[i] = RGB(12, 34, 56);  // a custom colour the user defined
  }
  g_choosers.push_back(seen);
  // On refusal a colour is written all the same, so a caller that reads the result without looking
  // at the answer ends up with RGB(9, 9, 9).
  cc->rgbResult = g_chooserAnswer ? g_chosen : RGB(9, 9, 9);
  // Closing, a chooser gives activation to its owner, as a modal dialog does.
  SetActiveWindow(cc->hwndOwner);
  return g_chooserAnswer;
}

class PreviewInDialog : public FontPreview {
 protected:
  void SetUp() override {
    FontPreview::SetUp();
    ASSERT_TRUE(chooser_.active());
    ASSERT_NE(Docklet(), nullptr);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "");
    g_choosers.clear();
    g_chooserAnswer = TRUE;
    item_ = NewInstanceRecord();
    // This window is the owner that the chooser tests expect to see.
    item_->dockletWindow = window_.get();
    item_->moduleInstance = Docklet();
    // Defaults go in first, and a test then changes just the fields it is about. Some tests rely
    // on them, such as the one that expects Tahoma without setting a family.
    SetDefaultSettings(item_);
  }
  void TearDown() override {
    FreeInstanceRecord(item_);
    dockhost::Reset();
  }
  // The script has to exist before the dialog is shown, since that call returns only after the
  // dialog closes. The last step must therefore press OK or Cancel. The two checks tell a script
  // that ran to its end from one that was cut off.
  int Run(std::vector<DialogScript::Step> steps) {
    DialogScript script(Caption, std::move(steps));
    int result = ShowConfigDialog(item_, ConfigDialogProc);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut());
    return result;
  }
  static int Inked(HWND dialog, COLORREF color) {
    return PixelsOf(Shown(dialog)).count(Opaque(color));
  }

  ImportPatch chooser_{self_, "comdlg32.dll", "ChooseColorW",
                       reinterpret_cast<void*>(FakeChooseColor)};
  TempDir dir_;
  TestWindow window_;
  DockletInstance* item_ = nullptr;
};

TEST_F(PreviewInDialog, OpensShowingTheRecordsFontSizeAndColourOverAnEarlierDialogs) {
  // An earlier dialog whose sample was left on other choices, then cancelled.
  Run({[&](HWND d) {
         // The state is changed directly, with choices that differ from the record in family, size
         // and colour, so anything carried over to the second dialog would be seen.
         PreviewState* stale = PreviewStateOf(d);
         ASSERT_NE(stale, nullptr);
         CopyWide(stale->fontName, FontNameCapacity, L"No Such Family");
         stale->size = 40;
         stale->color = RGB(0, 255, 0);
         Press(d, IDCANCEL);
       }});
  item_->fontSize = 12;
  item_->fontColor = RGB(0, 0, 255);
  // The starting values would fail the checks below, so a step that never ran cannot pass for a
  // good result.
  int blue = 0, green = -1;
  std::wstring name;
  int size = 0;
  COLORREF color = 0;
  Run({[&](HWND d) {
         blue = Inked(d, RGB(0, 0, 255));
         green = Inked(d, RGB(0, 255, 0));
         const PreviewState* preview = PreviewStateOf(d);
         ASSERT_NE(preview, nullptr);
         name = preview->fontName;
         size = preview->size;
         color = preview->color;
         Press(d, IDCANCEL);
       }});
  EXPECT_GT(blue, 0);
  EXPECT_EQ(green, 0);
  EXPECT_EQ(name, L"Tahoma");
  EXPECT_EQ(size, 12);
  EXPECT_EQ(color, RGB(0, 0, 255));
}

TEST_F(PreviewInDialog, RedrawnAsTheSizeIsEmptiedAndTyped) {
  int sizes[3] = {}, inked[3] = {};
  Run({[&](HWND d) {
         SetTextOf(d, IDC_FONT_SIZE, L"");
         sizes[0] = PreviewStateOf(d)->size;
         inked[0] = Inked(d, 0);
         // The keys add up in the field: 2 gives size 2, and a 4 after it gives 24, not 4.
         Type(d, IDC_FONT_SIZE, L"2");
         sizes[1] = PreviewStateOf(d)->size;
         inked[1] = Inked(d, 0);
         Type(d, IDC_FONT_SIZE, L"4");
         sizes[2] = PreviewStateOf(d)->size;
         inked[2] = Inked(d, 0);
         Press(d, IDCANCEL);
       }});
  EXPECT_EQ(sizes[0], 8);
  EXPECT_EQ(sizes[1], 2);
  EXPECT_EQ(sizes[2], 24);
  // An emptied field falls back to size 8, so its ink lies between that of size 2 and that of size
  // 24.
  EXPECT_GT(inked[0], inked[1]);
  EXPECT_GT(inked[2], inked[0]);
}

TEST_F(PreviewInDialog, RedrawnWhenAFontIsPicked) {
  struct Case {
    const char* what;
    const wchar_t* stored;
    const wchar_t* picked;  // one the list lacks leaves nothing selected
  } cases[] = {
      // No family: the sample is the background alone until one is picked.
      {"a family picked", L"", L"Tahoma"},
      {"a pick that selects nothing keeps the family shown", L"Tahoma", L"Not In The List"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changes the record before the dialog opens, so the stored family is what the first sample is
    // drawn with.
    CopyWide(item_->fontName, FontNameCapacity, c.stored);
    int before = -1, after = 0;
    std::wstring name;
    Run({[&](HWND d) {
           before = Inked(d, 0);
           Pick(d, IDC_FONT, c.picked);
           after = Inked(d, 0);
           name = PreviewStateOf(d)->fontName;
           Press(d, IDCANCEL);
         }});
    // For an empty stored family both sides are false: no ink before the pick. For Tahoma both are
    // true.
    EXPECT_EQ(before > 0, c.stored[0] != 0);
    EXPECT_GT(after, 0);
    EXPECT_EQ(name, L"Tahoma");
  }
}

TEST_F(PreviewInDialog, TheChooserOpensAtThePreviewColourAndOkStoresThePick) {
  item_->fontColor = RGB(0, 0, 0);
  int red = 0, black = -1;
  HBITMAP afterPick = nullptr, afterRefusal = nullptr;
  COLORREF afterRefusalColor = 0;
  Run({[&](HWND d) {
         g_chosen = RGB(255, 0, 0);
         Press(d, IDC_CHOOSE_COLOR);
         red = Inked(d, RGB(255, 0, 0));
         black = Inked(d, 0);
         afterPick = Shown(d);
         g_chooserAnswer = FALSE;  // closed without a choice
         Press(d, IDC_CHOOSE_COLOR);
         afterRefusal = Shown(d);
         afterRefusalColor = PreviewStateOf(d)->color;
         Press(d, IDOK);
       }});
  ASSERT_EQ(g_choosers.size(), 2u);
  for (const Chooser& c : g_choosers) {
    // The structure has nine fields of four bytes each in a 32-bit build, which makes 36. A 64-bit
    // build would give another size.
    EXPECT_EQ(c.structSize, 36u);
    EXPECT_EQ(c.owner, window_.get());
    EXPECT_EQ(c.instance, nullptr);
    EXPECT_TRUE(c.customAllBlack);  // whatever the user defined last time is gone
    EXPECT_EQ(c.flags, DWORD(CC_RGBINIT | CC_FULLOPEN));
    EXPECT_EQ(c.custData, 0);
    EXPECT_FALSE(c.hook);
    EXPECT_FALSE(c.templateName);
  }
  EXPECT_EQ(g_choosers[0].initial, RGB(0, 0, 0));
  // The record is still black at this point, as OK has not been pressed, so red shows that the
  // chooser starts from the preview's colour and not from the record's.
  EXPECT_EQ(g_choosers[1].initial, RGB(255, 0, 0));
  EXPECT_GT(red, 0);
  EXPECT_EQ(black, 0);
  // The same handle means that a refusal does not even cause a redraw, as a new drawing would put
  // a new bitmap in the control.
  EXPECT_EQ(afterRefusal, afterPick);
  EXPECT_EQ(afterRefusalColor, RGB(255, 0, 0));
  EXPECT_EQ(item_->fontColor, RGB(255, 0, 0));
}

TEST_F(PreviewInDialog, TheDialogTakesNoInputWhileTheChooserIsOpen) {
  struct Case {
    const char* what;
    BOOL answer;
    bool disabledBefore;
  } cases[] = {
      {"a colour chosen", TRUE, false},
      {"closed without a choice, or failed", FALSE, false},
      {"the dialog disabled before: it stays so", TRUE, true},
  };
  // Noted inside the step, while the dialog exists, and compared once it has closed.
  std::vector<bool> enabledAfter, activeAfter;
  // The dialog shows once its loop first finds no message: a step later it is on screen,
  // as it is for a person who presses its button.
  Run({[](HWND) {},
       [&](HWND d) {
         EXPECT_TRUE(IsWindowVisible(d));
         for (const Case& c : cases) {
           g_chooserAnswer = c.answer;
           // Stands for a dialog that something else had disabled, which the chooser's return must
           // not enable.
           if (c.disabledBefore) EnableWindow(d, FALSE);
           // The dialog starts each case active, and the fake then moves activation to the owner,
           // so being active afterwards means that it was activated again.
           SetActiveWindow(d);
           Press(d, IDC_CHOOSE_COLOR);
           enabledAfter.push_back(IsWindowEnabled(d) != 0);
           activeAfter.push_back(GetActiveWindow() == d);
           // Undoes the disabled case, so that the next case and the final Cancel meet an enabled
           // dialog.
           EnableWindow(d, TRUE);
         }
         Press(d, IDCANCEL);
       }});
  ASSERT_EQ(g_choosers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    // A modal chooser disables its owner, here the docklet window, and not the configuration
    // dialog. The dialog therefore has to be disabled separately while the chooser is open.
    EXPECT_FALSE(g_choosers[i].dialogEnabled);
    EXPECT_EQ(g_choosers[i].owner, window_.get());  // the owner stays the docklet window
    EXPECT_EQ(enabledAfter[i], !cases[i].disabledBefore);
    // Back at the dialog, which can take input again; one left disabled is left alone.
    if (!cases[i].disabledBefore) {
      EXPECT_TRUE(activeAfter[i]) << "the dialog was not made active again";
    }
  }
}

TEST_F(PreviewInDialog, CancelDropsAPickedColourAndTheNextOpeningStartsFromTheRecord) {
  item_->fontColor = RGB(0, 0, 200);
  // Unlike the record's blue, so the colour found at the second opening tells which of the two was
  // kept.
  g_chosen = RGB(255, 0, 0);
  Run({[&](HWND d) {
         Press(d, IDC_CHOOSE_COLOR);
         Press(d, IDCANCEL);
       }});
  EXPECT_EQ(item_->fontColor, RGB(0, 0, 200));
  COLORREF opened = 0;
  int blue = 0;
  Run({[&](HWND d) {
         opened = PreviewStateOf(d)->color;
         blue = Inked(d, RGB(0, 0, 200));
         Press(d, IDCANCEL);
       }});
  EXPECT_EQ(opened, RGB(0, 0, 200));
  EXPECT_GT(blue, 0);
}

TEST_F(PreviewInDialog, EveryPictureOfAnOpeningIsDeletedByItsClose) {
  std::vector<HBITMAP> shownWhileOpen;
  size_t liveWhileOpen = 0;
  Run({[&](HWND d) {
         // Ten keys, each of which changes the size text and should bring a new picture.
         for (wchar_t key : std::wstring(L"1234567890")) {
           Type(d, IDC_FONT_SIZE, std::wstring(1, key));
           shownWhileOpen.push_back(Shown(d));
         }
         Press(d, IDC_CHOOSE_COLOR);
         Pick(d, IDC_FONT, L"Tahoma");
         shownWhileOpen.push_back(Shown(d));
         // A set, because one handle can be in several of the lists and must be counted once. The
         // returned handles are included to catch copies made by the control itself.
         std::set<HBITMAP> all(g_given.begin(), g_given.end());
         all.insert(g_returned.begin(), g_returned.end());
         all.insert(shownWhileOpen.begin(), shownWhileOpen.end());
         for (HBITMAP h : all)
           if (Live(h)) ++liveWhileOpen;
         // Closes with OK, where most of the other scripts cancel, so this way out must delete the
         // last picture too.
         Press(d, IDOK);
       }});
  EXPECT_EQ(liveWhileOpen, 1u);  // only the picture on screen
  // Makes sure that there were pictures to check, as the loops below would pass on empty lists.
  EXPECT_GT(g_given.size(), 10u);
  for (HBITMAP h : g_given) EXPECT_FALSE(Live(h));
  for (HBITMAP h : shownWhileOpen) EXPECT_FALSE(Live(h));
}

}  // namespace
