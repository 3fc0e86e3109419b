// The image set against real folders, with the test host answering the folder calls
// and loading the pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ansi_text.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "render/image_set.h"
#include "render/msvc_image.h"
#include "render/win32_objects.h"
#include "tests/wine/support.h"

using testing_support::TempDir;

namespace {

struct Record {
  DockletInstance* p = NewInstanceRecord();
  explicit Record(const wchar_t* imagesFolder = L"icons") {
    p->dockletWindow = reinterpret_cast<HWND>(0x1234);
    lstrcpynW(p->imagesFolder, imagesFolder, ImagesFolderCapacity);
  }
  ~Record() {
    ReleaseImageSet(p);
    FreeInstanceRecord(p);
  }
};

// Digits as a string, one character per slot: the digit when loaded, '-' when empty;
// then 'g' or '-' for the gloss.
std::string Slots(const DockletInstance* d) {
  std::string out;
  for (int i = 0; i < DigitCount; ++i) out += d->digitImages[i] ? char('0' + i) : '-';
  out += d->glossImage ? 'g' : '-';
  return out;
}

std::vector<std::string> LoadedPaths() {
  std::vector<std::string> paths;
  for (const dockhost::Call& c : dockhost::CallsOf("DockletLoadGDIPlusImage"))
    paths.push_back(c.text);
  return paths;
}

// Writes the named files of a set as small PNGs; the folder is made first.
void WriteSet(const std::string& folder, const std::vector<std::string>& names) {
  ASSERT_TRUE(testing_support::MakeDir(folder)) << folder;
  for (const std::string& name : names)
    ASSERT_TRUE(testing_support::WriteSolidPng(folder + name, 4, 6, 0xFFFFFFFF)) << folder + name;
}

std::vector<std::string> AllDigits() {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back(std::to_string(i) + ".png");
  return names;
}

class ImageSet : public ::testing::Test {
 protected:
  void SetUp() override { dockhost::Reset(); }
  void TearDown() override {
    dockhost::ImageStats stats = dockhost::Images();
    EXPECT_EQ(stats.deletedTwice, 0);
    EXPECT_EQ(stats.deletedWithoutFree, 0);
    dockhost::Reset();
  }
  TempDir dir;
};

TEST_F(ImageSet, LoadsEachPresentPictureFromItsPathAndSkipsTheMissing) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    const char* slots;
  } cases[] = {
      {"full set", [] { auto n = AllDigits(); n.push_back("gloss.png"); return n; }(),
       "0123456789g"},
      {"digits only", AllDigits(), "0123456789-"},
      {"no 7", [] { auto n = AllDigits(); n.erase(n.begin() + 7); n.push_back("gloss.png"); return n; }(),
       "0123456-89g"},
      {"gloss and other files only", {"gloss.png", "background.png", "10.png", "x.png"},
       "----------g"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dockhost::Reset();
    TempDir root;
    WriteSet(root / "Docklets\\Clock\\icons\\", c.files);
    dockhost::SetDefaultFolders(root.path(), "Docklets\\Clock\\");
    Record r;
    LoadImageSet(r.p);
    EXPECT_EQ(Slots(r.p), c.slots);
    // Only what exists is handed to the host, in ascending order, gloss last.
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i)
      if (c.slots[i] != '-')
        expected.push_back(root.path() + "Docklets\\Clock\\icons\\" + std::to_string(i) + ".png");
    if (c.slots[10] == 'g') expected.push_back(root.path() + "Docklets\\Clock\\icons\\gloss.png");
    EXPECT_EQ(LoadedPaths(), expected);
    for (MsvcImage* image : r.p->digitImages)
      if (image) {
        EXPECT_TRUE(dockhost::IsLiveHostImage(image));
      }
  }
}

TEST_F(ImageSet, MissingFolderLeavesEverySlotEmptyAndStillNamesTheBackground) {
  dockhost::SetDefaultFolders(dir.path(), "Docklets\\Clock\\");
  Record r;
  LoadImageSet(r.p);
  EXPECT_EQ(Slots(r.p), "-----------");
  EXPECT_TRUE(LoadedPaths().empty());
  ApplyBackground(r.p);
  auto set = dockhost::CallsOf("DockletSetImageFile");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].text, "Docklets\\Clock\\icons\\background.png");
  EXPECT_EQ(set[0].window, r.p->dockletWindow);
}

TEST_F(ImageSet, APictureTheHostCannotLoadLeavesItsSlotEmpty) {
  std::string set = dir / "D\\icons\\";
  WriteSet(set, AllDigits());
  ASSERT_TRUE(testing_support::WriteBytes(set + "4.png", "\x89PNG\r\n\x1a\n not really"));
  ASSERT_TRUE(testing_support::WriteBytes(set + "gloss.png", ""));
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record r;
  LoadImageSet(r.p);
  EXPECT_EQ(Slots(r.p), "0123-56789-");
  EXPECT_EQ(LoadedPaths().size(), 11u);  // both were tried: they exist
}

TEST_F(ImageSet, AFolderNameWithoutAnEightBitFormUsesNoFolderName) {
  // Digits straight in the docklet's folder: the paths become root, relative, "\n.png".
  WriteSet(dir / "D\\", {"3.png", "gloss.png"});
  WriteSet(dir / "D\\icons\\", AllDigits());
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record r(L"ic\x0101ons");
  LoadImageSet(r.p);
  EXPECT_EQ(Slots(r.p), "---3------g");
  std::vector<std::string> expected = {dir / "D\\\\3.png", dir / "D\\\\gloss.png"};
  EXPECT_EQ(LoadedPaths(), expected);
  ApplyBackground(r.p);
  EXPECT_EQ(dockhost::CallsOf("DockletSetImageFile").at(0).text, "");

  // Latin-1 beyond ASCII is kept byte for byte.
  dockhost::Reset();
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record latin(L"caf\x00e9");
  ApplyBackground(latin.p);
  EXPECT_EQ(dockhost::CallsOf("DockletSetImageFile").at(0).text, "D\\caf\xe9\\background.png");
}

TEST_F(ImageSet, ReloadDisposesOfTheFirstSetBeforeTheSecondLoads) {
  WriteSet(dir / "D\\a\\", {"1.png", "2.png", "gloss.png"});
  WriteSet(dir / "D\\b\\", {"5.png"});
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record r(L"a");
  LoadImageSet(r.p);
  ASSERT_EQ(Slots(r.p), "-12-------g");
  std::vector<MsvcImage*> first = {r.p->digitImages[1], r.p->digitImages[2], r.p->glossImage};

  lstrcpyW(r.p->imagesFolder, L"b");
  int firstStillLive = 0;
  dockhost::SetHook([&](const dockhost::Call& c) {
    if (c.function != "DockletLoadGDIPlusImage") return;
    for (MsvcImage* image : first) firstStillLive += dockhost::IsLiveHostImage(image);
  });
  LoadImageSet(r.p);
  dockhost::SetHook(nullptr);
  EXPECT_EQ(firstStillLive, 0);
  EXPECT_EQ(Slots(r.p), "-----5-----");
  EXPECT_EQ(dockhost::Images().made, 4);
  EXPECT_EQ(dockhost::Images().deletedWithFree, 3);
}

TEST_F(ImageSet, ReleaseDeletesEachPictureOnceAndEmptiesEverySlot) {
  auto names = AllDigits();
  names.push_back("gloss.png");
  WriteSet(dir / "D\\icons\\", names);
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record r;
  LoadImageSet(r.p);
  ASSERT_EQ(Slots(r.p), "0123456789g");
  ReleaseImageSet(r.p);
  EXPECT_EQ(Slots(r.p), "-----------");
  ReleaseImageSet(r.p);  // nothing left to do
  dockhost::ImageStats stats = dockhost::Images();
  EXPECT_EQ(stats.made, 11);
  EXPECT_EQ(stats.deletedWithFree, 11);
  ReleaseImageSet(nullptr);
  LoadImageSet(nullptr);
  ApplyBackground(nullptr);
}

// ---- the instance's lock ----

DockletInstance* g_lockedInstance;
int g_lockFreeDuringCall;

DWORD WINAPI TryTakeLock(LPVOID) {
  if (!TryEnterCriticalSection(&g_lockedInstance->lock)) return 0;
  LeaveCriticalSection(&g_lockedInstance->lock);
  return 1;
}

// Whether another thread could take the instance's lock right now.
bool LockIsFree() {
  const OwnedHandle thread(CreateThread(nullptr, 0, TryTakeLock, nullptr, 0, nullptr));
  WaitForSingleObject(thread.get(), INFINITE);
  DWORD free = 0;
  GetExitCodeThread(thread.get(), &free);
  return free != 0;
}

MsvcImage* __attribute__((thiscall)) CheckingDestroy(MsvcImage* self, unsigned) {
  g_lockFreeDuringCall += LockIsFree();
  return self;
}
MsvcImage* __attribute__((thiscall)) NoClone(MsvcImage*) { return nullptr; }
const MsvcImageVtable CheckingTable = {CheckingDestroy, NoClone};

TEST_F(ImageSet, LoadAndReleaseHoldTheInstanceLockThroughout) {
  WriteSet(dir / "D\\icons\\", {"0.png", "9.png", "gloss.png"});
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record r;
  g_lockedInstance = r.p;
  g_lockFreeDuringCall = 0;
  dockhost::SetHook([](const dockhost::Call& c) {
    if (c.function == "DockletLoadGDIPlusImage" || c.function == "DockletGetRootFolder")
      g_lockFreeDuringCall += LockIsFree();
  });
  LoadImageSet(r.p);
  dockhost::SetHook(nullptr);
  EXPECT_EQ(Slots(r.p), "0--------9g");
  EXPECT_EQ(g_lockFreeDuringCall, 0);
  ReleaseImageSet(r.p);

  MsvcImage pictures[11];
  for (int i = 0; i < 11; ++i) pictures[i] = MsvcImage{&CheckingTable, nullptr, 0, 0};
  for (int i = 0; i < DigitCount; ++i) r.p->digitImages[i] = &pictures[i];
  r.p->glossImage = &pictures[10];
  ReleaseImageSet(r.p);
  EXPECT_EQ(g_lockFreeDuringCall, 0);
  EXPECT_EQ(Slots(r.p), "-----------");
  EXPECT_TRUE(LockIsFree());
}

// ---- paths that do not fit ----

// A folder under `base` whose full path, with a trailing backslash, is exactly `length`
// characters long, made of nested components of at most 200 characters.
std::string FolderOfLength(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() < length) {
    size_t room = length - path.size() - 1;  // the component's own backslash
    if (room > 200) room = 200;
    if (room == 0) room = 1;  // cannot happen for the lengths used below
    path += std::string(room, 'p') + "\\";
  }
  return path;
}

TEST_F(ImageSet, APathThatWouldNotFitIsNotFoundAndNeverCutIntoAnotherName) {
  // The set folder's path is `root` + "D\" + "icons" + "\": with 263 characters before
  // the file name's backslash, "\0.png" ends at 269 (fits) and "\gloss.png" at 273 (does
  // not); one more and the digits no longer fit either. Files named as the cut paths
  // would read stand ready to be found by an implementation that cuts.
  struct Case {
    size_t folderLength;  // of root + relative + imagesFolder, without the backslash
    const char* slots;
  } cases[] = {{263, "0123456789-"}, {264, "-----------"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderLength);
    dockhost::Reset();
    TempDir base;
    const std::string relative = "D\\";
    const std::string root = FolderOfLength(base.path(), c.folderLength - relative.size() - 5);
    const std::string set = root + relative + "icons";
    ASSERT_EQ(set.size(), c.folderLength);
    auto names = AllDigits();
    names.push_back("gloss.png");
    const std::vector<std::string> wanted = names;
    for (const std::string& name : wanted) {
      std::string full = set + "\\" + name;
      if (full.size() > 269) names.push_back(full.substr(set.size() + 1, 269 - set.size() - 1));
    }
    WriteSet(set + "\\", names);
    dockhost::SetDefaultFolders(root, relative);
    Record r;
    LoadImageSet(r.p);
    EXPECT_EQ(Slots(r.p), c.slots);
    for (const std::string& path : LoadedPaths()) EXPECT_LE(path.size(), 269u) << path;
  }
}

TEST_F(ImageSet, FolderTextsTooLongForTheirBufferFindNothing) {
  WriteSet(dir / "D\\icons\\", AllDigits());
  const std::string longFolder = "C:\\" + std::string(266, 'f') + "\\";  // 270 characters
  struct Case {
    std::string root, relative;
    const char* background;
  } cases[] = {
      {longFolder, "D\\", "D\\icons\\background.png"},
      {dir.path(), longFolder, ""},
      {dir.path(), std::string(3000, 'r') + "\\", ""},
      // Fits its buffer, but the background path built on it does not.
      {dir.path(), std::string(255, 'r') + "\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root.size() * 10000 + c.relative.size());
    dockhost::Reset();
    dockhost::SetDefaultFolders(c.root, c.relative);
    Record r;
    LoadImageSet(r.p);
    EXPECT_EQ(Slots(r.p), "-----------");
    EXPECT_TRUE(LoadedPaths().empty());
    ApplyBackground(r.p);
    EXPECT_EQ(dockhost::CallsOf("DockletSetImageFile").at(0).text, c.background);
  }
}

// ---- the existence test ----

struct FindCall {
  FINDEX_INFO_LEVELS level;
  FINDEX_SEARCH_OPS op;
  LPVOID filter;
  DWORD flags;
  std::wstring path;
  HANDLE result;
};
std::vector<FindCall> g_finds;
std::vector<HANDLE> g_closed;
decltype(&FindFirstFileExW) g_findFirst;
decltype(&FindClose) g_findClose;

HANDLE WINAPI SpyFindFirstFileExW(LPCWSTR path, FINDEX_INFO_LEVELS level, LPVOID data,
                                  FINDEX_SEARCH_OPS op, LPVOID filter, DWORD flags) {
  HANDLE h = g_findFirst(path, level, data, op, filter, flags);
  g_finds.push_back(FindCall{level, op, filter, flags, path ? path : L"", h});
  return h;
}
BOOL WINAPI SpyFindClose(HANDLE h) {
  g_closed.push_back(h);
  return g_findClose(h);
}

TEST_F(ImageSet, ExistenceIsTestedByFindingTheNameAndEverySearchIsClosed) {
  WriteSet(dir / "D\\icons\\", {"2.png", "gloss.png"});
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record r;
  g_finds.clear();
  g_closed.clear();
  {
    HMODULE self = GetModuleHandleW(nullptr);
    ImportPatch find(self, "kernel32.dll", "FindFirstFileExW",
                     reinterpret_cast<const void*>(&SpyFindFirstFileExW));
    g_findFirst = find.original<decltype(&FindFirstFileExW)>();
    ImportPatch close(self, "kernel32.dll", "FindClose",
                      reinterpret_cast<const void*>(&SpyFindClose));
    g_findClose = close.original<decltype(&FindClose)>();
    ASSERT_TRUE(find.active() && close.active());
    LoadImageSet(r.p);
  }
  ASSERT_EQ(g_finds.size(), 11u);
  std::vector<HANDLE> found;
  for (const FindCall& f : g_finds) {
    EXPECT_EQ(f.level, FindExInfoStandard);
    EXPECT_EQ(f.op, FindExSearchNameMatch);
    EXPECT_EQ(f.filter, nullptr);
    EXPECT_EQ(f.flags, 0u);
    if (f.result != INVALID_HANDLE_VALUE) found.push_back(f.result);
  }
  std::wstring wideDir(dir.path().begin(), dir.path().end());
  EXPECT_EQ(g_finds[2].path, wideDir + L"D\\icons\\2.png");
  EXPECT_EQ(g_finds[10].path, wideDir + L"D\\icons\\gloss.png");
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(g_closed, found);
  EXPECT_EQ(Slots(r.p), "--2-------g");
}

TEST(ToWide, ConvertsByTheAnsiCodePageIntoANewCopy) {
  struct Case {
    const char* text;
    std::wstring expected;
  } cases[] = {
      {"", L""},
      {"C:\\Docklets\\icons\\3.png", L"C:\\Docklets\\icons\\3.png"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<wchar_t[]> wide = ToWide(c.text);
    ASSERT_NE(wide.get(), nullptr);
    EXPECT_EQ(std::wstring(wide.get()), c.expected);
  }
  if (GetACP() == 1252) {
    const std::unique_ptr<wchar_t[]> wide = ToWide("caf\xe9 \x80");
    ASSERT_NE(wide.get(), nullptr);
    EXPECT_EQ(std::wstring(wide.get()), L"caf\x00e9 \x20ac");
  }
  std::string longText(5000, 'x');
  const std::unique_ptr<wchar_t[]> wide = ToWide(longText.c_str());
  ASSERT_NE(wide.get(), nullptr);
  EXPECT_EQ(std::wstring(wide.get()), std::wstring(5000, L'x'));
  EXPECT_EQ(ToWide(nullptr).get(), nullptr);
}

TEST_F(ImageSet, LoadAndReleaseCyclesLeaveNoObjectOrHandleBehind) {
  auto names = AllDigits();
  names.push_back("gloss.png");
  WriteSet(dir / "D\\icons\\", names);
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record r;
  // One cycle first, so whatever GDI+ sets up once for itself is already there.
  LoadImageSet(r.p);
  ReleaseImageSet(r.p);
  const int handles = testing_support::CountKernelHandles();
  {
    testing_support::GdiplusCensus census;
    for (int i = 0; i < 40; ++i) {
      LoadImageSet(r.p);
      ApplyBackground(r.p);
      ReleaseImageSet(r.p);
    }
    EXPECT_EQ(census.made(), 40 * 11);
    EXPECT_EQ(census.live(), 0) << census.describe();
    EXPECT_EQ(census.foreign(), 0);
  }
  EXPECT_EQ(testing_support::CountKernelHandles(), handles);
  dockhost::ImageStats stats = dockhost::Images();
  EXPECT_EQ(stats.deletedWithFree, stats.made);
}

}  // namespace
