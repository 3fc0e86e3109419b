// The configuration dialog, linked in and shown for real from the Kestrune.dll
// template: opened on a record, driven from a timer as a person would, and the record
// checked after OK or Cancel.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/label_bits.h"
#include "core/settings.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "dockhost/load_cycle.h"
#include "render/image_set.h"
#include "platform/msvc_image.h"
#include "platform/win32_objects.h"
#include "dockhost/dialog_script.h"
#include "dockhost/held_drawing.h"
#include "resources/resource.h"
#include "tests/wine/support.h"
#include "ui/config_dialog.h"
#include "ui/font_preview.h"
#include "update/worker.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using namespace dockhost;
using namespace testing_support;

namespace {

// Shows the real dialog on an item record and judges it by the record, the controls and the calls
// the dock host records. The dialog call is modal, so a DialogScript is made first and works the
// controls from inside the dialog's loop; the checks on the record follow once the call has
// returned. Later tests replace imported functions, hook the host's calls or hold a drawing to act
// in the middle of OK. The last ones go through the DLL's exports. The script knows the dialog by
// this caption.
const wchar_t Caption[] = L"Configure Kestrune";
using Step = DialogScript::Step;

// One flat opaque colour for each set, written as ARGB, so that a single pixel read back later
// tells which set a picture came from.
uint32_t White(int, int) { return 0xFFFFFFFF; }
uint32_t Red(int, int) { return 0xFFFF0000; }

// Gives every test a fresh record, two image sets on disk and a window that stands for the
// docklet's. The record is a raw pointer owned by the fixture: a test may change its fields and
// load sets into it, but must not free it.
class ConfigDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Docklet(), nullptr);
    // Tests count host calls and pictures from zero, so whatever an earlier test left in the
    // host's records has to go first. The default folders are set after this, not before.
    dockhost::Reset();
    folder_ = dir_ / "Docklets\\Kestrune\\";
    MakeSet("icons", White);
    MakeSet("Big", Red);
    // A plain file beside the set folders, which the list of sets has to pass over.
    ASSERT_TRUE(WriteBytes(folder_ + "readme.txt", "not a set"));
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
    item_ = NewInstanceRecord();
    ASSERT_NE(item_, nullptr);
    item_->dockletWindow = window_.get();
    item_->moduleInstance = Docklet();  // the dialog template lives there
    SetDefaultSettings(item_);
  }
  void TearDown() override {
    // The loaded pictures are reached through the record's digitImages, so they are given back
    // while the record still exists.
    ReleaseImageSet(item_);
    FreeInstanceRecord(item_);
    dockhost::Reset();
  }

  // Writes 0.png to 9.png and background.png, eleven files. The ten digits are what a load brings
  // into the record, while the background is handed to the host by its path. An ASSERT in here
  // leaves this function alone, so the calling test goes on after a failure.
  void MakeSet(const std::string& name, uint32_t (*pixel)(int, int)) {
    std::string set = folder_ + name + "\\";
    ASSERT_TRUE(MakeDir(set));
    for (int d = 0; d < 10; ++d) ASSERT_TRUE(WritePng(set + std::to_string(d) + ".png", 4, 4, pixel));
    ASSERT_TRUE(WritePng(set + "background.png", 4, 4, pixel));
  }

  // Shows the dialog on the record and plays the steps; the last one should close it.
  int Run(std::vector<Step> steps) {
    // The script has to exist before the dialog is shown, because the next call does not return
    // until the dialog has closed. Steps may refer to the caller's locals for the same reason:
    // they run while the caller waits here. The result is 0 for a dialog that was shown and
    // closed, whether by OK or by Cancel.
    DialogScript script(Caption, std::move(steps));
    int result = ShowConfigDialog(item_, ConfigDialogProc);
    EXPECT_TRUE(script.finished()) << "the dialog closed before every step ran";
    EXPECT_FALSE(script.timedOut()) << "the dialog did not close";
    return result;
  }

  TempDir dir_;
  std::string folder_;
  TestWindow window_;
  DockletInstance* item_ = nullptr;
};

Step OkStep() {
  return [](HWND d) { Press(d, IDOK); };
}
Step CancelStep() {
  return [](HWND d) { Press(d, IDCANCEL); };
}

// The sub-folders in the order the platform lists them, as the test sees them itself.
std::vector<std::wstring> FoldersInListingOrder(const std::string& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  // Widens byte by byte, which is right for ASCII paths only. The test with a euro sign in its
  // path therefore spells out the names it expects and does not use this function.
  std::wstring pattern(folder.begin(), folder.end());
  pattern += L"*.*";
  const FindHandle search(FindFirstFileW(pattern.c_str(), &entry));
  if (!search.valid()) return names;
  // The first entry came with FindFirstFileW, so it is handled before the next is asked for. The
  // attribute is tested as a bit: a hidden folder carries other bits as well and still counts.
  do {
    std::wstring name = entry.cFileName;
    if (name != L"." && name != L".." && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(name);
  } while (FindNextFileW(search.get(), &entry));
  return names;
}

TEST_F(ConfigDialog, OpensWithTheRecordsSettings) {
  CopyWide(item_->title, TitleCapacity, L"Server room");
  // Any value but zero must show as a checked box, so 5 stands here instead of 1. The font is left
  // as the default settings have it, and that is where Tahoma in the checks comes from.
  item_->showTitle = 5;
  item_->showLeadingZeros = 0;
  item_->fontSize = 12;
  CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"Big");
  std::wstring title, size, set, font;
  bool showTitle = false, zeros = true;
  HBITMAP picture = nullptr;
  EXPECT_EQ(Run({[&](HWND d) {
                   title = TextOf(d, IDC_TITLE);
                   size = TextOf(d, IDC_FONT_SIZE);
                   set = SelectedOf(d, IDC_IMAGE_SET);
                   font = SelectedOf(d, IDC_FONT);
                   showTitle = IsChecked(d, IDC_SHOW_TITLE);
                   zeros = IsChecked(d, IDC_LEADING_ZEROS);
                   picture = reinterpret_cast<HBITMAP>(
                       SendDlgItemMessageW(d, IDC_PREVIEW, STM_GETIMAGE, IMAGE_BITMAP, 0));
                   // The bitmap is measured while the dialog is open. Once the dialog has closed,
                   // just the value of the handle is compared, as the picture behind it may be
                   // gone.
                   EXPECT_EQ(PixelsOf(picture).width, 100);
                   EXPECT_EQ(PixelsOf(picture).height, 60);
                 },
                 CancelStep()}),
            0);
  EXPECT_EQ(title, L"Server room");
  EXPECT_EQ(size, L"12");
  EXPECT_EQ(set, L"Big");
  EXPECT_EQ(font, L"Tahoma");
  EXPECT_TRUE(showTitle);
  EXPECT_FALSE(zeros);
  EXPECT_NE(picture, nullptr);
}

TEST_F(ConfigDialog, ListsTheSetFoldersInListingOrderWithoutFilesOrDots) {
  std::string hidden = folder_ + "Secret";
  ASSERT_TRUE(MakeDir(hidden));
  SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
  std::vector<std::wstring> items;
  CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"Secret");
  std::wstring selected;
  Run({[&](HWND d) {
         items = ItemsOf(d, IDC_IMAGE_SET);
         selected = SelectedOf(d, IDC_IMAGE_SET);
       },
       CancelStep()});
  std::vector<std::wstring> expected = FoldersInListingOrder(folder_);
  // The order is compared with the file system's own, whatever that is. The sorted comparison
  // after it fixes the names themselves; it sorts by character code, which puts the capitals of
  // Big and Secret before icons.
  EXPECT_EQ(items, expected);
  std::vector<std::wstring> sorted = items;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::wstring>{L"Big", L"Secret", L"icons"}));
  EXPECT_EQ(selected, L"Secret");  // hidden folders are sets like any other
}

TEST_F(ConfigDialog, TheStoredSetIsSelectedWhateverItsCaseOrLengthAndOkReloadsNothing) {
  struct Case {
    const char* what;
    std::wstring stored, listed;  // listed: the folder as it is on disk
  } cases[] = {
      {"stored in upper case", L"ICONS", L"icons"},
      {"listed in upper case", L"big", L"Big"},
      {"a Z against a z", L"Zeta", L"zeta"},
      {"a name of 32 characters", std::wstring(32, L'n'), std::wstring(32, L'n')},
      {"a name of 255 characters, the longest a folder has", std::wstring(255, L'm'),
       std::wstring(255, L'm')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(MakeDir(folder_ + std::string(c.listed.begin(), c.listed.end()) + "\\"));
    CopyWide(item_->imagesFolder, ImagesFolderCapacity, c.stored.c_str());
    LoadImageSet(item_);
    const std::vector<MsvcImage*> shown(item_->digitImages, item_->digitImages + DigitCount);
    std::wstring selected;
    size_t setCallsBefore = 0;
    Run({[&](HWND d) {
           selected = SelectedOf(d, IDC_IMAGE_SET);
           // From here on only what OK does counts.
           setCallsBefore = dockhost::CountOf("DockletSetImageFile") +
                            dockhost::CountOf("DockletLoadGDIPlusImage");
         },
         OkStep()});
    EXPECT_EQ(selected, c.listed);
    EXPECT_EQ(std::wstring(item_->imagesFolder), c.stored);
    EXPECT_EQ(dockhost::CountOf("DockletSetImageFile") +
                  dockhost::CountOf("DockletLoadGDIPlusImage"),
              setCallsBefore)
        << "OK loaded the set again";
    EXPECT_EQ(std::vector<MsvcImage*>(item_->digitImages, item_->digitImages + DigitCount),
              shown);
  }
}

TEST_F(ConfigDialog, AnotherSetPickedIsHandedToTheHostAndLoadedBeforeOkReturns) {
  CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"icons");
  LoadImageSet(item_);
  ASSERT_NE(item_->digitImages[0], nullptr);
  // Kept just to ask the host about it afterwards. Once OK has switched sets the picture is gone,
  // so the pointer must not be followed.
  MsvcImage* oldDigit = item_->digitImages[0];
  Run({[&](HWND d) { Pick(d, IDC_IMAGE_SET, L"Big"); }, OkStep()});
  EXPECT_EQ(std::wstring(item_->imagesFolder), L"Big");
  auto files = dockhost::CallsOf("DockletSetImageFile", window_.get());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].text, "Docklets\\Kestrune\\Big\\background.png");
  EXPECT_FALSE(dockhost::IsLiveHostImage(oldDigit));
  for (MsvcImage* digit : item_->digitImages) {
    ASSERT_NE(digit, nullptr);
    EXPECT_TRUE(dockhost::IsLiveHostImage(digit));
  }
  // The new pictures are Big's red ones.
  EXPECT_EQ(PixelAt(static_cast<GpImage*>(item_->digitImages[7]->nativeImage), 1, 1), 0xFFFF0000u);
  dockhost::ImageStats images = dockhost::Images();
  // Ten are the digits of icons, released by the switch. Big's ten are still loaded at this point
  // and are given back in TearDown.
  EXPECT_EQ(images.deletedWithFree, 10);
  EXPECT_EQ(images.deletedTwice, 0);
}

TEST_F(ConfigDialog, NoListableFolderLeavesTheListEmptyAndOkKeepsTheSet) {
  struct Case {
    const char* what;
    std::string root, relative;
  } cases[] = {
      {"no sub-folders", dir_ / "Empty\\", ""},
      {"folder missing", dir_ / "Nowhere\\", ""},
      {"root too long for the host's text", std::string(300, 'r') + "\\", "Docklets\\Kestrune\\"},
      // The relative folder alone names the sets' folder: a root dropped would list them.
      {"root one past its buffer", std::string(269, 'r') + "\\", folder_},
      // The root alone holds sets: a relative folder dropped would list them.
      {"relative folder too long for the host's text", folder_, std::string(300, 'k') + "\\"},
      {"joined path too long", std::string(255, 'r') + "\\", std::string(20, 'k') + "\\"},
      {"too long once widened", std::string(250, 'r') + "\\", "Docklets\\K\\"},
  };
  ASSERT_TRUE(MakeDir(dir_ / "Empty\\"));
  ASSERT_TRUE(WriteBytes(dir_ / "Empty\\file.txt", "x"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dockhost::SetFolders(window_.get(), c.root, c.relative);
    CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"icons");
    std::vector<std::wstring> items = {L"sentinel"};
    Run({[&](HWND d) { items = ItemsOf(d, IDC_IMAGE_SET); }, OkStep()});
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(std::wstring(item_->imagesFolder), L"icons");
    EXPECT_EQ(dockhost::CountOf("DockletSetImageFile"), 0u);
  }
}

// The host's folders are in the ANSI code page; under code page 1252 the byte 0x80 is
// the euro sign, which Latin-1 does not have.
TEST_F(ConfigDialog, SetsUnderADockletFolderWithAEuroSignAreListed) {
  if (GetACP() != 1252)
    GTEST_SKIP() << "the ANSI code page here is " << GetACP()
                 << ", not 1252, so byte 0x80 is not the euro sign";
  const std::string root = dir_ / "Caf\x80\\";
  ASSERT_TRUE(MakeDir(root + "Docklets\\Kestrune\\Glass\\"));
  // A hex escape goes on for as long as hex digits follow. The s and the backslash end these two,
  // so each is the one byte 0xE9, which code page 1252 reads as the accented e expected below.
  ASSERT_TRUE(MakeDir(root + "Docklets\\Kestrune\\R\xe9sum\xe9\\"));
  dockhost::SetFolders(window_.get(), root, "Docklets\\Kestrune\\");
  CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"Glass");
  std::vector<std::wstring> items;
  std::wstring selected;
  Run({[&](HWND d) {
         items = ItemsOf(d, IDC_IMAGE_SET);
         selected = SelectedOf(d, IDC_IMAGE_SET);
       },
       CancelStep()});
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::wstring>{L"Glass", L"R\u00e9sum\u00e9"}));
  EXPECT_EQ(selected, L"Glass");
}

TEST_F(ConfigDialog, ASetNameWithoutAnEightBitFormSelectsNothingAndStays) {
  const wchar_t name[] = {L'i', 0x0100, L'o', 0};
  CopyWide(item_->imagesFolder, ImagesFolderCapacity, name);
  std::wstring selected = L"sentinel";
  size_t count = 0;
  Run({[&](HWND d) {
         selected = SelectedOf(d, IDC_IMAGE_SET);
         count = ItemsOf(d, IDC_IMAGE_SET).size();
       },
       OkStep()});
  EXPECT_EQ(selected, L"");
  // Both sets are still listed and merely none is selected. OK with no selection must keep the
  // folder name in the record, as the last check shows, and not store an empty one.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::wstring(item_->imagesFolder), name);
}

TEST_F(ConfigDialog, LabelBoxesShowTheBitsAndOkGivesBackWhatTheyShow) {
  // Bit 1 is the uptime, 2 the title and 4 hidden. With both radio bits set OK keeps the title: 3
  // becomes 2 and 7 becomes 6. With neither, the hide box does not come back as it shows: 4 left
  // alone gives 0, while the next test has 4 with the box cleared giving 4.
  struct Case {
    int labelData;
    bool title, uptime, hidden;
    int afterOk;
  } cases[] = {
      {1, false, true, false, 1}, {6, true, false, true, 6}, {5, false, true, true, 5},
      {4, false, false, true, 0}, {0, false, false, false, 0}, {3, true, true, false, 2},
      {2, true, false, false, 2}, {7, true, true, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labelData);
    item_->labelData = c.labelData;
    bool title = false, uptime = false, hidden = false;
    Run({[&](HWND d) {
           title = IsChecked(d, IDC_LABEL_TITLE);
           uptime = IsChecked(d, IDC_LABEL_UPTIME);
           hidden = IsChecked(d, IDC_HIDE_LABEL);
         },
         OkStep()});
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(uptime, c.uptime);
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(item_->labelData, c.afterOk);
  }
}

TEST_F(ConfigDialog, LabelAfterTheUserChangedTheBoxes) {
  // With no radio button picked the outcome depends on whether the hide box was clicked, not on
  // its state: clicked from 0 or from 4 it gives 4, left alone it gives 0. With one picked the box
  // counts as shown: clearing it from 6 gives 2, and title plus hide from 0 gives 6.
  struct Case {
    const char* what;
    int labelData;
    std::vector<int> clicks;
    int afterOk;
  } cases[] = {
      {"hide cleared from 4", 4, {IDC_HIDE_LABEL}, 4},
      {"hide checked from 0", 0, {IDC_HIDE_LABEL}, 4},
      {"title and hide from 0", 0, {IDC_LABEL_TITLE, IDC_HIDE_LABEL}, 6},
      {"title picked from 4", 4, {IDC_LABEL_TITLE}, 6},
      {"uptime picked from 3", 3, {IDC_LABEL_UPTIME}, 1},
      {"title picked from 1", 1, {IDC_LABEL_TITLE}, 2},
      {"hide cleared from 6", 6, {IDC_HIDE_LABEL}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    item_->labelData = c.labelData;
    bool title = false, uptime = false;
    std::vector<Step> steps;
    // The id is copied into the step, because the loop variable is gone by the time the dialog
    // runs it. The step after the loop may hold references, as its variables outlive Run.
    for (int id : c.clicks) steps.push_back([id](HWND d) { ClickButton(d, id); });
    steps.push_back([&](HWND d) {
      title = IsChecked(d, IDC_LABEL_TITLE);
      uptime = IsChecked(d, IDC_LABEL_UPTIME);
      Press(d, IDOK);
    });
    Run(steps);
    EXPECT_EQ(item_->labelData, c.afterOk);
    EXPECT_FALSE(title && uptime) << "a picked radio button clears the other";
  }
}

TEST_F(ConfigDialog, FaceCheckBoxesStoreOneOrZero) {
  // Any value but zero opens as a checked box and is stored as 1 when left alone, so 5 and 7 both
  // come back as 1. A click on a box opened from 5 or -2 stores 0.
  struct Case {
    int showTitle, zeros;
    bool clickTitle, clickZeros;
    int afterTitle, afterZeros;
  } cases[] = {
      {5, 0, false, false, 1, 0}, {5, -2, true, true, 0, 0}, {0, 0, true, true, 1, 1},
      {0, 7, false, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.showTitle) + "/" + std::to_string(c.zeros));
    item_->showTitle = c.showTitle;
    item_->showLeadingZeros = c.zeros;
    Run({[&](HWND d) {
           if (c.clickTitle) ClickButton(d, IDC_SHOW_TITLE);
           if (c.clickZeros) ClickButton(d, IDC_LEADING_ZEROS);
         },
         OkStep()});
    EXPECT_EQ(item_->showTitle, c.afterTitle);
    EXPECT_EQ(item_->showLeadingZeros, c.afterZeros);
  }
}

TEST_F(ConfigDialog, SizeFieldAtOk) {
  struct Case {
    const wchar_t* text;
    int size;
  } cases[] = {{L"", 8}, {L"0012", 12}, {L"0", 0}, {L"36", 36},
               {L"99999999999999999999", 2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    // No case expects 17, so a size that OK failed to store shows at once. An empty field gives 8
    // and not 0, whereas a typed 0 is kept as 0. Too many digits stop at the largest int.
    item_->fontSize = 17;
    Run({[&](HWND d) { SetTextOf(d, IDC_FONT_SIZE, c.text); }, OkStep()});
    EXPECT_EQ(item_->fontSize, c.size);
  }
}

// The spin control beside the size field, worked as a person works it: an arrow key
// pressed in the field, or a click on the upper or lower half of the control. Each
// starts from what the field holds, the stored size or one typed over it, and OK
// stores what the field then shows.
enum class Gesture { UpKey, DownKey, UpperHalf, LowerHalf };

void Perform(HWND dialog, Gesture gesture) {
  HWND field = Control(dialog, IDC_FONT_SIZE);
  HWND spin = Control(dialog, IDC_FONT_SIZE_SPIN);
  if (gesture == Gesture::UpKey || gesture == Gesture::DownKey) {
    WPARAM key = gesture == Gesture::UpKey ? VK_UP : VK_DOWN;
    SetFocus(field);
    SendMessageW(field, WM_KEYDOWN, key, 1);
    // The value for the key's release has bits 30 and 31 set, as a real one does: the key was down
    // and is now going up. The lowest part is a repeat count of 1, as in the press before it.
    SendMessageW(field, WM_KEYUP, key, 0xC0000001);
    return;
  }
  RECT r;
  GetClientRect(spin, &r);
  int x = (r.left + r.right) / 2;
  // Aims at the middle of each half and not at the line between them: in a control 20 high, y is 5
  // for the upper half and 15 for the lower.
  int y = gesture == Gesture::UpperHalf ? r.top + (r.bottom - r.top) / 4
                                        : r.top + (r.bottom - r.top) * 3 / 4;
  SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  // The release follows at once, because a held button makes an up-down control go on counting.
  // Each gesture is to move the size by one step.
  SendMessageW(spin, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST_F(ConfigDialog, SpinControlCountsUpAndDownFromWhatTheFieldHolds) {
  // The column shown is the field after the gesture and size is the record after OK. The typed
  // cases prove that counting starts from the text and not from the stored 8: 30 typed and one
  // step up gives 31, not 9. The last two hold the ends of the range, 1 and 999.
  struct Case {
    int stored;
    const wchar_t* typed;  // typed over the whole field first; null for none
    Gesture gesture;
    const wchar_t* shown;
    int size;
  } cases[] = {
      {8, nullptr, Gesture::UpKey, L"9", 9},
      {8, nullptr, Gesture::DownKey, L"7", 7},
      {8, nullptr, Gesture::UpperHalf, L"9", 9},
      {8, nullptr, Gesture::LowerHalf, L"7", 7},
      {8, L"30", Gesture::UpKey, L"31", 31},
      {8, L"30", Gesture::UpperHalf, L"31", 31},
      {8, L"30", Gesture::DownKey, L"29", 29},
      {8, L"150", Gesture::UpperHalf, L"151", 151},  // past the control's default range
      {12, L"0012", Gesture::UpKey, L"13", 13},
      {1, nullptr, Gesture::LowerHalf, L"1", 1},     // the range's ends hold
      {999, nullptr, Gesture::UpKey, L"999", 999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", typed "
                                    << (c.typed ? testing::PrintToString(std::wstring(c.typed))
                                                : std::string("nothing"))
                                    << ", gesture " << static_cast<int>(c.gesture));
    item_->fontSize = c.stored;
    std::wstring opened, shown;
    Run({[&](HWND d) {
           opened = TextOf(d, IDC_FONT_SIZE);
           if (c.typed) {
             // Selects the whole text, so that what is typed replaces it. Without this, 30 typed
             // into a field holding 8 would make 308 or 830.
             SendMessageW(Control(d, IDC_FONT_SIZE), EM_SETSEL, 0, -1);
             Type(d, IDC_FONT_SIZE, c.typed);
           }
         },
         [&](HWND d) { Perform(d, c.gesture); },
         [&](HWND d) { shown = TextOf(d, IDC_FONT_SIZE); }, OkStep()});
    EXPECT_EQ(opened, std::to_wstring(c.stored));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(item_->fontSize, c.size);
  }
}

// The range set on the spin control must not touch the field: a stored size outside it
// shows as it is and comes back unchanged from OK.
TEST_F(ConfigDialog, AStoredSizeOutsideTheSpinRangeShowsAsItIs) {
  // The range is 1 to 999, as the ends in the test above show. Two of these values lie below it
  // and three above, up to the largest int.
  for (int stored : {0, -3, 1000, 5000, 2147483647}) {
    SCOPED_TRACE(stored);
    item_->fontSize = stored;
    std::wstring shown;
    Run({[&](HWND d) { shown = TextOf(d, IDC_FONT_SIZE); }, OkStep()});
    EXPECT_EQ(shown, std::to_wstring(stored));
    EXPECT_EQ(item_->fontSize, stored);
  }
}

TEST_F(ConfigDialog, ALongTitleKeepsItsFirst499Characters) {
  std::wstring typed;
  // Cycling letters make a shifted or wrongly cut title visible. The last character kept has index
  // 498, and 498 % 26 is 4, so it is an e.
  for (int i = 0; i < 600; ++i) typed += static_cast<wchar_t>(L'a' + i % 26);
  Run({[&](HWND d) { SetTextOf(d, IDC_TITLE, typed); }, OkStep()});
  EXPECT_EQ(std::wstring(item_->title), typed.substr(0, 499));
}

TEST_F(ConfigDialog, FontNameSelectsTheFirstFamilyItBeginsAndOkStoresTheFullName) {
  // An empty name would begin every family, yet it must select none and stay empty. A name that
  // matches nothing also selects none, but OK keeps it in the record, so a font missing on this
  // machine is not forgotten.
  struct Case {
    const wchar_t* fontName;
    const wchar_t* selected;
    const wchar_t* afterOk;
  } cases[] = {
      {L"Taho", L"Tahoma", L"Tahoma"},
      {L"tAHOMA", L"Tahoma", L"Tahoma"},
      {L"", L"", L""},
      {L"No Such Family", L"", L"No Such Family"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.fontName)));
    CopyWide(item_->fontName, FontNameCapacity, c.fontName);
    std::wstring selected = L"sentinel";
    Run({[&](HWND d) { selected = SelectedOf(d, IDC_FONT); }, OkStep()});
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(std::wstring(item_->fontName), c.afterOk);
  }
}

TEST_F(ConfigDialog, AFontPickedIsStoredAtOk) {
  std::wstring other;
  Run({[&](HWND d) {
         for (const std::wstring& font : ItemsOf(d, IDC_FONT))
           if (font != L"Tahoma") other = font;
         // An ASSERT in a step ends that step alone. The OK step still runs after it, so the
         // dialog closes even on a machine with no other font.
         ASSERT_FALSE(other.empty());
         Pick(d, IDC_FONT, other);
       },
       OkStep()});
  EXPECT_EQ(std::wstring(item_->fontName), other);
}

// What the platform reports, to know the families the list should and should not hold.
struct Reported {
  std::vector<std::wstring> trueType, other;
};
// Runs once for each font reported. A family comes up again for each of its character sets, so the
// lists may hold duplicates, which does no harm because they are just searched. The return value 1
// asks for the next font; 0 would end the enumeration.
int CALLBACK Collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto reported = reinterpret_cast<Reported*>(param);
  (type & TRUETYPE_FONTTYPE ? reported->trueType : reported->other).push_back(font->lfFaceName);
  return 1;
}

bool BeginsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix) {
  // The length is tested first because the comparison reads prefix.size() characters of the text,
  // and a shorter text would be read past its end.
  return text.size() >= prefix.size() &&
         CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(),
                        static_cast<int>(prefix.size()), prefix.c_str(),
                        static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

TEST_F(ConfigDialog, FontListHoldsEachTrueTypeFamilyOnce) {
  std::vector<std::wstring> items;
  Run({[&](HWND d) { items = ItemsOf(d, IDC_FONT); }, CancelStep()});
  Reported reported;
  {
    const WindowDc dc = GetDcOf(window_.get());
    LOGFONTW query = {};
    query.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc.get(), &query, Collect, reinterpret_cast<LPARAM>(&reported), 0);
  }

  ASSERT_FALSE(items.empty());
  EXPECT_EQ(std::count(items.begin(), items.end(), L"Tahoma"), 1);
  auto has = [](const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(items[i]));
    EXPECT_TRUE(has(reported.trueType, items[i]));
    for (size_t j = i + 1; j < items.size(); ++j)
      EXPECT_NE(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, items[i].c_str(), -1,
                               items[j].c_str(), -1),
                CSTR_EQUAL);
  }
  // Every TrueType family is there, itself or as the beginning of a longer one listed
  // before it was reported; families of other kinds are not offered.
  for (const std::wstring& family : reported.trueType) {
    SCOPED_TRACE(testing::PrintToString(family));
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const std::wstring& item) {
      return BeginsWithIgnoringCase(item, family);
    }));
  }
  for (const std::wstring& family : reported.other) {
    SCOPED_TRACE(testing::PrintToString(family));
    if (!has(reported.trueType, family)) {
      EXPECT_FALSE(has(items, family));
    }
  }
}

TEST_F(ConfigDialog, CancelAfterChangesInEveryControlChangesNothing) {
  CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"icons");
  item_->labelData = LabelUptime;
  item_->fontColor = RGB(1, 2, 3);
  // Taken after the three changes above, so that it holds the record as the dialog will find it.
  // Everything the step then changes lives in controls or in the preview's state, and Cancel must
  // drop both.
  const Settings before = SettingsOf(item_);
  Run({[&](HWND d) {
         SetTextOf(d, IDC_TITLE, L"Changed");
         Pick(d, IDC_IMAGE_SET, L"Big");
         ClickButton(d, IDC_SHOW_TITLE);
         ClickButton(d, IDC_LEADING_ZEROS);
         ClickButton(d, IDC_LABEL_TITLE);
         ClickButton(d, IDC_HIDE_LABEL);
         for (const std::wstring& font : ItemsOf(d, IDC_FONT))
           if (font != L"Tahoma") {
             Pick(d, IDC_FONT, font);
             break;
           }
         SetTextOf(d, IDC_FONT_SIZE, L"30");
         PreviewStateOf(d)->color = RGB(200, 0, 0);  // as a colour picked with the chooser leaves it
         Press(d, IDC_FONT_BUTTON);           // hidden, and without an action
       },
       CancelStep()});
  EXPECT_TRUE(SettingsOf(item_) == before);
  EXPECT_EQ(dockhost::CountOf("DockletSetImageFile"), 0u);

  // The next opening starts from the record again.
  std::wstring title, size, set;
  COLORREF color = 0;
  // A second dialog has to fill its controls and its preview from the record. The title Uptime and
  // the size 8 are the defaults from SetUp, and a colour of (200, 0, 0) here would mean that the
  // first dialog's state had been carried over.
  Run({[&](HWND d) {
         title = TextOf(d, IDC_TITLE);
         size = TextOf(d, IDC_FONT_SIZE);
         set = SelectedOf(d, IDC_IMAGE_SET);
         color = PreviewStateOf(d)->color;
       },
       CancelStep()});
  EXPECT_EQ(title, L"Uptime");
  EXPECT_EQ(size, L"8");
  EXPECT_EQ(set, L"icons");
  EXPECT_EQ(color, RGB(1, 2, 3));
}

TEST_F(ConfigDialog, OkWritesTheColourOfThePreviewAndStartsNoUpdate) {
  // The colour has no control of its own to be read from: OK takes it from the state kept with the
  // preview. Setting that state does what the chooser would do, without opening one.
  Run({[&](HWND d) { PreviewStateOf(d)->color = RGB(0, 128, 255); }, OkStep()});
  EXPECT_EQ(item_->fontColor, RGB(0, 128, 255));
  // OK leaves drawing to whoever called for the dialog. No worker has been started, and neither a
  // label nor a face has gone to the host.
  EXPECT_EQ(item_->workerThread, nullptr);
  EXPECT_EQ(dockhost::CountOf("DockletSetLabel"), 0u);
  EXPECT_EQ(dockhost::CountOf("DockletSetImageOverlay"), 0u);
}

TEST_F(ConfigDialog, WithoutARecordTheControlsStayEmptyAndOnlyCancelCloses) {
  // Every starting value is the opposite of what is expected, so a step that did not run cannot
  // pass for a dialog with empty controls.
  std::wstring title = L"sentinel";
  size_t sets = 9, fonts = 9;
  bool anyChecked = true, openAfterOk = false;
  HBITMAP picture = reinterpret_cast<HBITMAP>(1);
  HWND seen = nullptr;
  DialogScript script(Caption, {[&](HWND d) {
                                  seen = d;
                                  title = TextOf(d, IDC_TITLE);
                                  sets = ItemsOf(d, IDC_IMAGE_SET).size();
                                  fonts = ItemsOf(d, IDC_FONT).size();
                                  anyChecked = false;
                                  for (int box : {IDC_SHOW_TITLE, IDC_LEADING_ZEROS,
                                                  IDC_LABEL_TITLE, IDC_LABEL_UPTIME,
                                                  IDC_HIDE_LABEL})
                                    anyChecked = anyChecked || IsChecked(d, box);
                                  picture = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(
                                      d, IDC_PREVIEW, STM_GETIMAGE, IMAGE_BITMAP, 0));
                                  Press(d, IDOK);
                                  Press(d, IDC_CHOOSE_COLOR);  // no record: no chooser either
                                },
                                [&](HWND d) {
                                  // The same window must still be there and visible in a later
                                  // step. Checking right after the press would be too early to
                                  // show that the dialog stayed open.
                                  openAfterOk = d == seen && IsWindowVisible(d);
                                  Press(d, IDCANCEL);
                                }});
  // Through the DLL's own export, as a dock that shows the dialog itself would.
  auto procedure = DockletExport<DLGPROC>("ConfigureDocklet");
  ASSERT_NE(procedure, nullptr);
  // The last argument is where the dialog procedure gets its record from, and 0 means there is
  // none.
  INT_PTR result = DialogBoxParamW(Docklet(), MAKEINTRESOURCEW(IDD_CONFIGURE), window_.get(),
                                   procedure, 0);
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(script.timedOut());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(title, L"");
  EXPECT_EQ(sets, 0u);
  EXPECT_EQ(fonts, 0u);
  EXPECT_FALSE(anyChecked);
  EXPECT_EQ(picture, nullptr);
  EXPECT_TRUE(openAfterOk);
}

TEST_F(ConfigDialog, ADialogThatCannotBeShownChangesNothing) {
  const Settings before = SettingsOf(item_);
  item_->moduleInstance = GetModuleHandleW(nullptr);  // a module without the template
  // The fixture's record names the DLL as the home of the template; this program has no such
  // resource, so the dialog cannot be made. A result of -1 tells this apart from a dialog that was
  // closed, which gives 0. A null record gives -1 too.
  EXPECT_EQ(ShowConfigDialog(item_, ConfigDialogProc), -1);
  EXPECT_TRUE(SettingsOf(item_) == before);
  EXPECT_EQ(ShowConfigDialog(nullptr, ConfigDialogProc), -1);
}

// The colour chooser, answered by the colour each docklet window's user picks.
struct Picks {
  std::map<HWND, COLORREF> forOwner;
};
BOOL WINAPI PickForOwner(CHOOSECOLORW* chooser) {
  const Picks* picks = Current<Picks>::Get();
  auto found = picks->forOwner.find(chooser->hwndOwner);
  if (found == picks->forOwner.end()) return FALSE;
  chooser->rgbResult = found->second;
  return TRUE;
}

// A modal dialog disables only its own item's window, so a second item's dialog can be
// opened while the first is up. Each must keep its own picked colour, whichever of the
// two picked last and whichever closes first.
TEST_F(ConfigDialog, TwoItemsDialogsOpenAtOnceEachStoreTheirOwnColour) {
  enum Who { A, B };
  struct Close {
    Who who;
    int button;
  };
  struct Case {
    const char* what;
    Who lastPicker;
    Close first, second;
  } cases[] = {
      {"B OK, then A Cancel", A, {B, IDOK}, {A, IDCANCEL}},
      {"B Cancel, then A OK", B, {B, IDCANCEL}, {A, IDOK}},
      {"A OK while B is open, then B Cancel", B, {A, IDOK}, {B, IDCANCEL}},
      {"A Cancel while B is open, then B OK", A, {A, IDCANCEL}, {B, IDOK}},
      {"B OK, then A OK", B, {B, IDOK}, {A, IDOK}},
  };
  TestWindow otherWindow;
  const COLORREF startA = RGB(1, 2, 3), startB = RGB(4, 5, 6);
  const COLORREF pickA = RGB(200, 0, 0), pickB = RGB(0, 0, 200);
  Picks picks;
  picks.forOwner = {{window_.get(), pickA}, {otherWindow.get(), pickB}};
  const Current<Picks> current(&picks);
  ImportPatch chooser(GetModuleHandleW(nullptr), "comdlg32.dll", "ChooseColorW",
                      reinterpret_cast<void*>(PickForOwner));
  ASSERT_TRUE(chooser.active());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* other = NewInstanceRecord();
    ASSERT_NE(other, nullptr);
    other->dockletWindow = otherWindow.get();
    other->moduleInstance = Docklet();
    SetDefaultSettings(other);
    item_->fontColor = startA;
    other->fontColor = startB;
    const HWND owners[] = {window_.get(), otherWindow.get()};
    int otherResult = 99;
    bool otherOpenedWithinTheFirst = false;
    DialogScript script(
        Caption,
        std::vector<DialogScript::OwnedStep>{
            {owners[A], [](HWND d) { Press(d, IDC_CHOOSE_COLOR); }},
            {owners[A],
             [&](HWND) {
               RunSoon([&] {
                 otherResult = ShowConfigDialog(other, ConfigDialogProc);
                 otherOpenedWithinTheFirst = true;
               });
             }},
            {owners[B], [](HWND d) { Press(d, IDC_CHOOSE_COLOR); }},
            {owners[c.lastPicker], [](HWND d) { Press(d, IDC_CHOOSE_COLOR); }},
            {owners[c.first.who], [&](HWND d) { Press(d, c.first.button); }},
            {owners[c.second.who], [&](HWND d) { Press(d, c.second.button); }},
        });
    EXPECT_EQ(ShowConfigDialog(item_, ConfigDialogProc), 0);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut());
    EXPECT_TRUE(otherOpenedWithinTheFirst);
    EXPECT_EQ(otherResult, 0);
    const bool okA = (c.first.who == A ? c.first : c.second).button == IDOK;
    const bool okB = (c.first.who == B ? c.first : c.second).button == IDOK;
    EXPECT_EQ(item_->fontColor, okA ? pickA : startA);
    EXPECT_EQ(other->fontColor, okB ? pickB : startB);
    FreeInstanceRecord(other);
  }
}

// A property store that refuses everything but the instance's own; the rest goes to the
// store the patched import had.
struct PropertyStore {
  decltype(&SetPropW) real = nullptr;
};
BOOL WINAPI OnlyTheInstanceProperty(HWND window, LPCWSTR name, HANDLE data) {
  if (IS_INTRESOURCE(name) || wcscmp(name, L"lpData") != 0) return FALSE;
  return Current<PropertyStore>::Get()->real(window, name, data);
}

TEST_F(ConfigDialog, ADialogWithoutRoomForItsSampleEndsAsOneThatCannotBeShown) {
  PropertyStore store;
  const Current<PropertyStore> current(&store);
  ImportPatch refuse(GetModuleHandleW(nullptr), "user32.dll", "SetPropW",
                     reinterpret_cast<void*>(OnlyTheInstanceProperty));
  ASSERT_TRUE(refuse.active());
  store.real = refuse.original<decltype(&SetPropW)>();
  const Settings before = SettingsOf(item_);
  EXPECT_EQ(ShowConfigDialog(item_, ConfigDialogProc), -1);
  EXPECT_TRUE(SettingsOf(item_) == before);
}

// Updates run while OK writes the texts and swaps the image set; a worker must see
// either the old settings or the new, and never draw with a picture being released.
struct Hammer {
  // Shared by the test's thread and the one that keeps updating. The item must be set before that
  // thread starts; stop and the counters are atomic because both threads touch them.
  DockletInstance* item;
  std::atomic<bool> stop{false};
  std::atomic<int> tornTitles{0}, snapshots{0};
};
DWORD WINAPI KeepUpdating(LPVOID parameter) {
  auto hammer = static_cast<Hammer*>(parameter);
  while (!hammer->stop) {
    StartUpdateWorker(hammer->item);
    {
      // The lock covers the reading of the title alone. It is released before the Sleep, so that
      // OK gets its turn to store; held across the loop it would keep OK waiting.
      InstanceLock lock(hammer->item);
      const wchar_t* title = hammer->item->title;
      size_t n = wcslen(title);
      // The titles used are 499 times one letter, so one look tells a whole title from a torn one:
      // 200 letters b followed by 299 letters a, or any other length, counts as torn.
      bool whole = n == 499 && std::all_of(title, title + n, [&](wchar_t c) { return c == title[0]; });
      if (!whole) ++hammer->tornTitles;
      ++hammer->snapshots;
    }
    Sleep(0);
  }
  return 0;
}

TEST_F(ConfigDialog, OkWhileUpdatesRunSwapsSettingsAndPicturesWhole) {
  CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"icons");
  CopyWide(item_->title, TitleCapacity, std::wstring(499, L'a').c_str());
  item_->labelData = LabelTitle;
  item_->showTitle = 1;
  LoadImageSet(item_);
  Hammer hammer;
  hammer.item = item_;
  const OwnedHandle thread(CreateThread(nullptr, 0, KeepUpdating, &hammer, 0, nullptr));
  ASSERT_TRUE(thread.valid());
  for (int round = 0; round < 16; ++round) {
    const wchar_t* set = round % 2 ? L"icons" : L"Big";
    std::wstring title(499, round % 2 ? L'a' : L'b');
    Run({[&](HWND d) {
           SetTextOf(d, IDC_TITLE, title);
           Pick(d, IDC_IMAGE_SET, set);
         },
         OkStep()});
    EXPECT_EQ(std::wstring(item_->imagesFolder), set);
  }
  hammer.stop = true;
  WaitForSingleObject(thread.get(), INFINITE);
  WaitForUpdateWorker(item_);
  EXPECT_GT(hammer.snapshots.load(), 0);
  EXPECT_EQ(hammer.tornTitles.load(), 0);
  ReleaseImageSet(item_);
  dockhost::ImageStats images = dockhost::Images();
  EXPECT_EQ(images.deletedTwice, 0);
  EXPECT_EQ(images.deletedWithFree, images.made);
}

// A drawing holds out OK's stores until it ends: a set switch would otherwise release
// the pictures under it, and a settings change show half in the face being drawn.
struct LetGoLater {
  static DWORD WINAPI After(LPVOID self) {
    auto r = static_cast<LetGoLater*>(self);
    Sleep(300);
    // Set before the drawing is let go. The other way round, OK could finish between the two lines
    // and find letGo still false, which would look like a store during the drawing.
    r->letGo = true;
    r->drawing->Release();
    return 0;
  }
  explicit LetGoLater(HeldDrawing* held)
      : drawing(held), thread(CreateThread(nullptr, 0, After, this, 0, nullptr)) {}
  // Waits for the thread, which still uses this object and the drawing. It runs at the end of the
  // step that made the object, after the result has been read.
  ~LetGoLater() { WaitForSingleObject(thread.get(), INFINITE); }
  HeldDrawing* drawing;
  std::atomic<bool> letGo{false};
  OwnedHandle thread;  // last: the thread starts once the rest is ready
};

TEST_F(ConfigDialog, OkDuringADrawingWaitsForItsEnd) {
  struct Case {
    const char* what;
    const wchar_t* set;  // picked before OK
  } cases[] = {
      {"only the title changed", L"icons"},
      {"another set picked", L"Big"},
  };
  CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"icons");
  LoadImageSet(item_);
  HeldDrawing drawing(GetModuleHandleW(nullptr));
  ASSERT_TRUE(drawing.active());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t faces = dockhost::CountOf("DockletSetImageOverlay");
    // Asked for before the worker starts, since a quick drawing could otherwise pass before it can
    // be held. The count of faces above is taken earlier for the same reason.
    drawing.HoldNext();
    StartUpdateWorker(item_);
    ASSERT_TRUE(drawing.WaitUntilHeld(5000));
    bool storedDuringTheDrawing = true;
    Run({[&](HWND d) {
           Pick(d, IDC_IMAGE_SET, c.set);
           SetTextOf(d, IDC_TITLE, std::wstring(L"changed ") + c.set);
           // Made before OK is pressed, because the press does not return until the store is done.
           // If nothing were there to end the drawing, OK would wait for it without end.
           LetGoLater later(&drawing);
           Press(d, IDOK);
           storedDuringTheDrawing = !later.letGo;
         }});
    EXPECT_FALSE(storedDuringTheDrawing) << "OK stored while a face was being drawn";
    EXPECT_EQ(std::wstring(item_->title), std::wstring(L"changed ") + c.set);
    EXPECT_EQ(std::wstring(item_->imagesFolder), c.set);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", faces + 1, 5000));
    // The worker must be gone before the next case, which starts one of its own and holds its
    // drawing.
    ASSERT_TRUE(WaitUntil([&] { return !WorkerRunning(item_); }));
  }
  ReleaseImageSet(item_);
  dockhost::ImageStats images = dockhost::Images();
  EXPECT_EQ(images.deletedTwice, 0);
  EXPECT_EQ(images.deletedWithFree, images.made);
}

// ---- a dock that acts inside OK's set switch ----

// The dock runs its own messages inside every call of the switch. Whatever it does there
// sees OK whole: saved, the item is as before OK or as after it, never half of each.
std::string ReadKey(const std::string& ini, const char* key) {
  char value[600] = "";
  GetPrivateProfileStringA("Item", key, "", value, sizeof value, ini.c_str());
  return value;
}
std::string SavedRecord(const std::string& ini) {
  // Puts the whole record into one string, so that before, during and after can be compared at
  // once and read in a failure message. The key names stand in it even when nothing was saved, so
  // an empty string means that this function was not reached.
  std::string all;
  for (const char* key : {"Title", "ImagesFolder", "ShowTitle", "ShowLeadingZeros", "LabelData",
                          "FontName", "FontSize", "FontColor"})
    all += std::string(key) + "=" + ReadKey(ini, key) + "; ";
  return all;
}

struct SaveInside {
  DockletInstance* item;
  std::string ini;
  std::string saved, exported;
};
void SaveNow(SaveInside* s) {
  DeleteFileA(s->ini.c_str());
  SaveSettings(s->item, s->ini.c_str(), "Item");
  s->saved = SavedRecord(s->ini);
  char folder[ExportPathCapacity] = "";
  if (ExportImageSetFolder(s->item, folder, 0)) s->exported = folder;
}

TEST_F(ConfigDialog, ADockThatSavesInsideTheSetSwitchSavesAllOfOkOrNoneOfIt) {
  const std::string ini = dir_ / "saved.ini";
  for (const DockCall& c : SetSwitchCalls) {
    const InsideCall at = Inside(c, GetCurrentThreadId());
    SCOPED_TRACE(Named(at));
    SetDefaultSettings(item_);
    CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"icons");
    DeleteFileA(ini.c_str());
    SaveSettings(item_, ini.c_str(), "Item");
    const std::string before = SavedRecord(ini);
    SaveInside save;
    save.item = item_;
    save.ini = ini;
    dockhost::SetHook(ActInside(at, [&save](const dockhost::Call&) { SaveNow(&save); }));
    Run({[&](HWND d) {
           SetTextOf(d, IDC_TITLE, L"After");
           Pick(d, IDC_IMAGE_SET, L"Big");
           ClickButton(d, IDC_SHOW_TITLE);
           ClickButton(d, IDC_LEADING_ZEROS);
           ClickButton(d, IDC_LABEL_TITLE);
           SetTextOf(d, IDC_FONT_SIZE, L"12");
         },
         OkStep()});
    dockhost::SetHook(nullptr);
    DeleteFileA(ini.c_str());
    SaveSettings(item_, ini.c_str(), "Item");
    const std::string after = SavedRecord(ini);
    ASSERT_NE(before, after);
    ASSERT_FALSE(save.saved.empty()) << "the dock was never asked that";
    EXPECT_TRUE(save.saved == before || save.saved == after)
        << "saved inside the switch: " << save.saved << "\n before: " << before
        << "\n after: " << after;
    const bool savedAfter = save.saved == after;
    EXPECT_EQ(save.exported, std::string("Docklets\\Kestrune\\") + (savedAfter ? "Big" : "icons"))
        << "the export answered another set than the one saved";
    ReleaseImageSet(item_);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
  }
}

// OK of a second dialog of the item, opened by the dock from inside each of the first
// OK's dock calls for its set: one set ends up loaded, the one stored, its background the
// last handed over, also for a dock that takes a background once its own messages inside
// the call are done, and every picture of either set is given back exactly once. The first
// load, overtaken, asks the dock nothing more once the second OK has begun, but for the
// stored set's background handed over again when it came inside the first one's.
struct NestedOk {
  HWND outer = nullptr;
  HWND inner = nullptr;
  bool opened = false;
  size_t callsWhenInnerReturned = 0;
};
BOOL CALLBACK FindInnerDialog(HWND w, LPARAM parameter) {
  auto nested = reinterpret_cast<NestedOk*>(parameter);
  wchar_t text[64] = L"";
  GetWindowTextW(w, text, 64);
  if (w == nested->outer || lstrcmpW(text, Caption) != 0 || !IsWindowVisible(w)) return TRUE;
  nested->inner = w;
  return FALSE;
}
void CALLBACK PickSmallInTheInnerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  NestedOk* nested = Current<NestedOk>::Get();
  if (!nested) return;
  EnumThreadWindows(GetCurrentThreadId(), FindInnerDialog, reinterpret_cast<LPARAM>(nested));
  if (!nested->inner) return;
  KillTimer(nullptr, timer);
  Pick(nested->inner, IDC_IMAGE_SET, L"Small");
  Press(nested->inner, IDOK);
}

TEST_F(ConfigDialog, OkInsideOkLeavesOneSetLoadedAndEveryPictureGivenBackOnce) {
  MakeSet("Small", [](int, int) -> uint32_t { return 0xFF0000FF; });
  for (const DockCall& c : SetSwitchCalls) {
    const InsideCall at = Inside(c, GetCurrentThreadId());
    SCOPED_TRACE(Named(at));
    CopyWide(item_->imagesFolder, ImagesFolderCapacity, L"icons");
    LoadImageSet(item_);
    NestedOk nested;
    {
      const Current<NestedOk> current(&nested);
      dockhost::SetHook(ActInside(at, [&](const dockhost::Call&) {
        nested.opened = true;
        SetTimer(nullptr, 0, 10, PickSmallInTheInnerDialog);
        EXPECT_EQ(ShowConfigDialog(item_, ConfigDialogProc), 0);
        nested.callsWhenInnerReturned = dockhost::Calls().size();
      }));
      Run({[&](HWND d) {
             nested.outer = d;
             Pick(d, IDC_IMAGE_SET, L"Big");
           },
           OkStep()});
      dockhost::SetHook(nullptr);
    }
    ASSERT_TRUE(nested.opened) << "the first OK never made that call";
    std::string after;
    const std::vector<dockhost::Call> calls = dockhost::Calls();
    for (size_t i = nested.callsWhenInnerReturned; i < calls.size(); ++i)
      after += calls[i].function + "; ";
    // Only the stored set's background once more, when the second OK came inside the first
    // one's background: a dock may take that one last.
    const bool insideTheBackground = at.function == "DockletSetImageFile";
    EXPECT_EQ(after, insideTheBackground ? "DockletSetImageFile; " : "")
        << "the overtaken load went on asking the dock";
    EXPECT_EQ(std::wstring(item_->imagesFolder), L"Small");
    const std::string background = "Docklets\\Kestrune\\Small\\background.png";
    EXPECT_EQ(dockhost::LatestImageFile(window_.get()), background);
    EXPECT_EQ(dockhost::ImageFileTakenLast(window_.get()), background)
        << "the overtaken OK's background came back last";
    for (int d = 0; d < DigitCount; ++d) {
      SCOPED_TRACE(d);
      MsvcImage* digit = item_->digitImages[d];
      ASSERT_NE(digit, nullptr);
      EXPECT_TRUE(dockhost::IsLiveHostImage(digit));
      EXPECT_EQ(PixelAt(static_cast<GpImage*>(digit->nativeImage), 1, 1), 0xFF0000FFu)
          << "a picture of another set than the one stored";
    }
    ReleaseImageSet(item_);
    const dockhost::ImageStats images = dockhost::Images();
    EXPECT_EQ(images.deletedWithFree, images.made) << "pictures the dock loaded were kept";
    EXPECT_EQ(images.deletedTwice, 0);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
  }
}

// ---- seen from the dock: items of the DLL through its exports ----


// A tick during OK's set switch: the dock runs one inside its first picture load, while
// the slots are being refilled. The item keeps the face it has (no face without its digits
// is handed over: none at all, or one drawn with the old set), and the next tick shows the
// new set.
struct FaceSeen {
  int opaque = 0;  // the digits' pixels; the face has no title, no gloss
  int red = 0;     // of those, the new set's
};
FaceSeen Seen(MsvcImage* face) {
  FaceSeen seen;
  auto native = static_cast<GpImage*>(face ? face->nativeImage : nullptr);
  for (int y = 0; y < 128 && native; ++y)
    for (int x = 0; x < 128; ++x) {
      const uint32_t p = PixelAt(native, x, y);
      if (testing_support::Alpha(p) == 0) continue;
      ++seen.opaque;
      if (testing_support::Red(p) > 200 && testing_support::Green(p) < 60) ++seen.red;
    }
  return seen;
}

struct TickInsideTheSwitch {
  DockletItem* item = nullptr;
  DWORD dock = 0;
  bool switching = false;
  bool ticked = false;
  std::vector<FaceSeen> faces;  // handed over while switching
};
void TickInsideTheFirstLoad(TickInsideTheSwitch* t, const dockhost::Call& call) {
  if (!t->switching) return;
  if (call.function == "DockletSetImageOverlay") {
    t->faces.push_back(Seen(call.image));
    return;
  }
  if (call.function != "DockletLoadGDIPlusImage" || call.thread != t->dock || t->ticked) return;
  t->ticked = true;
  const size_t faces = dockhost::CountOf("DockletSetImageOverlay");
  t->item->Tick();
  // Until the tick's worker is done: its face handed over, or none.
  WaitUntil([&] {
    return dockhost::CountOf("DockletSetImageOverlay") > faces || !WorkerRunning(t->item->get());
  });
}

TEST_F(ConfigDialog, ATickDuringTheSetSwitchKeepsTheFaceTheItemHas) {
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  ASSERT_NE(configure, nullptr);
  const std::string ini = dir_ / "item.ini";
  ASSERT_TRUE(WriteBytes(ini, "[Item]\r\nImagesFolder=icons\r\nShowTitle=0\r\nFontColor=16777215\r\n"));
  DockletItem item(window_.get(), ini.c_str(), "Item");
  ASSERT_NE(item.get(), nullptr);
  ASSERT_TRUE(item.WaitForFaces(1));
  ASSERT_TRUE(WaitUntil([&] { return !WorkerRunning(item.get()); }));
  const FaceSeen before = Seen(dockhost::LatestOverlay(window_.get()));
  ASSERT_GT(before.opaque, 0) << "the first face shows no digits";
  ASSERT_EQ(before.red, 0);
  TickInsideTheSwitch tick;
  tick.item = &item;
  tick.dock = GetCurrentThreadId();
  dockhost::SetHook([&tick](const dockhost::Call& call) { TickInsideTheFirstLoad(&tick, call); });
  DialogScript script(Caption, {[&](HWND d) {
                        Pick(d, IDC_IMAGE_SET, L"Big");
                        tick.switching = true;
                        Press(d, IDOK);
                        tick.switching = false;
                      }});
  EXPECT_EQ(configure(item.get()), 0);
  dockhost::SetHook(nullptr);
  EXPECT_TRUE(script.finished());
  ASSERT_TRUE(tick.ticked) << "the switch loaded no picture";
  for (const FaceSeen& face : tick.faces) {
    EXPECT_GT(face.opaque, 0) << "a face without digits handed over during the switch";
    EXPECT_EQ(face.red, 0) << "a face handed over during the switch is not the old set's";
  }
  ASSERT_TRUE(item.TickAndWait());
  const FaceSeen after = Seen(dockhost::LatestOverlay(window_.get()));
  EXPECT_GT(after.red, 0) << "the next tick does not show the new set";
  EXPECT_EQ(after.red, after.opaque);
}

// The dock's own window hook on its thread, set before the item's dialog opens: it must
// go on seeing every window made on the thread while the dialog is up (the dialog's
// own, the chooser over it, the dock's windows), whatever the item does meanwhile.
struct DockSaw {
  std::vector<HWND> windows;
  bool Made(HWND window) const {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  }
};
LRESULT CALLBACK DockWatchesNewWindows(int code, WPARAM wParam, LPARAM lParam) {
  DockSaw* saw = Current<DockSaw>::Get();
  if (code == HCBT_CREATEWND && saw) saw->windows.push_back(reinterpret_cast<HWND>(wParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A window of the dock's own, made and gone while the item's dialog is up.
HWND MakeDockWindow() {
  HWND window = CreateWindowExW(0, L"STATIC", L"dock", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  // The window is gone before its handle is returned. Callers may compare the handle with those
  // the hook saw, but not use it as a window.
  DestroyWindow(window);
  return window;
}

// The colour chooser over the configuration dialog, found from a thread timer that the
// chooser's own loop runs: a visible dialog of the thread that is not the configuration
// dialog.
struct ChooserSeen {
  HWND chooser = nullptr, dockWindow = nullptr;
};
void CALLBACK CancelTheChooserWhenShown(HWND, UINT, UINT_PTR, DWORD) {
  ChooserSeen* shown = Current<ChooserSeen>::Get();
  if (!shown || shown->chooser) return;
  ChooserSeen& seen = *shown;
  HWND chooser = FindOtherShownDialog(Caption);
  if (!chooser) return;
  seen.chooser = chooser;
  seen.dockWindow = MakeDockWindow();
  PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDCANCEL)));
}

TEST_F(ConfigDialog, TheDocksOwnWindowHookSeesEveryWindowMadeWhileTheItemsDialogIsUp) {
  enum Dialog { Configuration, Chooser, About };
  struct Case {
    Dialog dialog;
    const char* what;
  } cases[] = {
      {Configuration, "the configuration dialog"},
      {Chooser, "the colour chooser over the configuration dialog"},
      {About, "About"},
  };
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  auto about = DockletExport<OnDialogFn>("OnAbout");
  ASSERT_TRUE(configure && about);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletItem item(window_.get());
    ASSERT_NE(item.get(), nullptr);
    DockSaw saw;
    std::unique_ptr<Current<DockSaw>> sawCurrent(new Current<DockSaw>(&saw));
    OwnedHook watch(SetWindowsHookExW(WH_CBT, DockWatchesNewWindows, nullptr, GetCurrentThreadId()));
    ASSERT_TRUE(watch.valid());
    ChooserSeen chooser;
    std::unique_ptr<Current<ChooserSeen>> chooserCurrent(new Current<ChooserSeen>(&chooser));
    HWND dialog = nullptr, dockWindow = nullptr;
    DialogScript script(c.dialog == About ? L"About Kestrune v0.1a" : Caption,
                        {[&](HWND d) {
                          dialog = d;
                          dockWindow = MakeDockWindow();
                          if (c.dialog == Chooser) {
                            const UINT_PTR timer =
                                SetTimer(nullptr, 0, 20, CancelTheChooserWhenShown);
                            Press(d, IDC_CHOOSE_COLOR);
                            KillTimer(nullptr, timer);
                          }
                          Press(d, c.dialog == About ? IDOK : IDCANCEL);
                        }});
    EXPECT_EQ(c.dialog == About ? about(item.get()) : configure(item.get()), 0);
    watch.reset();
    sawCurrent.reset();
    chooserCurrent.reset();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(saw.Made(dialog)) << "the dock's hook never saw the dialog's window";
    EXPECT_TRUE(saw.Made(dockWindow)) << "the dock's hook never saw its own window";
    if (c.dialog == Chooser) {
      ASSERT_NE(chooser.chooser, nullptr) << "the chooser never showed";
      EXPECT_TRUE(saw.Made(chooser.chooser)) << "the dock's hook never saw the chooser";
      EXPECT_TRUE(saw.Made(chooser.dockWindow))
          << "the dock's hook never saw its window made while the chooser was up";
    }
  }
}

// Each dialog gives back every byte it took: counted by an exact walk of the process's
// heaps, over enough openings that a few dozen bytes kept by each would show. The
// platform takes some kilobytes once, at a moment of its own choosing, so the openings
// run in rounds and the round that grew least is the one judged: a dialog that keeps
// something keeps it in every round.
TEST_F(ConfigDialog, OpenedAndClosedManyTimesItKeepsNoHeapBytes) {
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  ASSERT_NE(configure, nullptr);
  DockletItem item(window_.get());
  ASSERT_NE(item.get(), nullptr);
  ASSERT_TRUE(item.WaitForFaces(1));
  auto open = [&](int times) {
    for (int i = 0; i < times; ++i) {
      // Every way out: OK, Cancel, OK after the sample was drawn again.
      DialogScript script(Caption, {[i](HWND d) {
                            if (i % 3 == 2) SetTextOf(d, IDC_FONT_SIZE, L"9");
                            Press(d, i % 3 == 1 ? IDCANCEL : IDOK);
                          }});
      if (configure(item.get()) != 0 || !script.finished() || script.timedOut()) return false;
    }
    return true;
  };
  const int Openings = 15;
  const HeapGrowth heap = LeastHeapGrowth(open, 3, 4, Openings);
  ASSERT_TRUE(heap.ran);
  EXPECT_LE(heap.least, 128) << "heap bytes kept by each round of " << Openings
                             << " dialogs: " << heap.grown;
}

TEST_F(ConfigDialog, TheDllsExportShowsTheSameDialog) {
  using OnConfigureFn = int(WINAPI*)(DockletInstance*);
  auto configure = DockletExport<OnConfigureFn>("OnConfigure");
  ASSERT_NE(configure, nullptr);
  DialogScript script(Caption, {[&](HWND d) {
                                  SetTextOf(d, IDC_TITLE, L"Through the DLL");
                                  SetTextOf(d, IDC_FONT_SIZE, L"0011");
                                },
                                OkStep()});
  // The record was made by the code linked into this program and is read and written by the DLL,
  // so both must agree on its layout. The title and the size 0011, stored as 11, show that they
  // do.
  EXPECT_EQ(configure(item_), 0);
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(script.timedOut());
  EXPECT_EQ(std::wstring(item_->title), L"Through the DLL");
  EXPECT_EQ(item_->fontSize, 11);
}

// The font list's entry is read whole or not at all: a family name has at most 31
// characters, and the record's field holds exactly that.
TEST_F(ConfigDialog, AFontEntryAsLongAsTheFieldHoldsIsStoredAtOkAndALongerOneIsNot) {
  struct Case {
    const char* what;
    std::wstring entry, stored;
  } cases[] = {
      {"31 characters", std::wstring(FontNameCapacity - 1, L'F'),
       std::wstring(FontNameCapacity - 1, L'F')},
      {"32 characters", std::wstring(FontNameCapacity, L'G'), L"Tahoma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyWide(item_->fontName, FontNameCapacity, L"Tahoma");
    Run({[&](HWND d) {
           SendDlgItemMessageW(d, IDC_FONT, CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(c.entry.c_str()));
           Pick(d, IDC_FONT, c.entry);
           EXPECT_EQ(SelectedOf(d, IDC_FONT), c.entry);
         },
         OkStep()});
    EXPECT_EQ(std::wstring(item_->fontName), c.stored);
  }
}

}  // namespace
