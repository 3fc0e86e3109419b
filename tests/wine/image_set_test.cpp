// The image set against real folders, with the test host answering the folder calls
// and loading the pictures.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core/ansi_text.h"
#include "core/host_services.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "render/image_set.h"
#include "platform/msvc_image.h"
#include "platform/win32_objects.h"
#include "tests/wine/support.h"

using testing_support::TempDir;

namespace {

// The host's folder answers are copied whole into the caller's buffer, so a buffer
// shorter than the host's texts would be overrun by the difference, which no behaviour
// shows: such a buffer is refused by the compiler instead.
template <typename Get, size_t N>
constexpr bool TakesBufferOf = std::is_invocable_v<Get, HWND, char (&)[N]>;
static_assert(TakesBufferOf<decltype(&HostGetRootFolder), HostFolderCapacity> &&
                  TakesBufferOf<decltype(&HostGetRelativeFolder), HostFolderCapacity>,
              "a buffer of the host's folder capacity is taken");
static_assert(!TakesBufferOf<decltype(&HostGetRootFolder), HostFolderCapacity - 10> &&
                  !TakesBufferOf<decltype(&HostGetRelativeFolder), HostFolderCapacity - 10>,
              "a shorter buffer is refused");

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

// A host runs its own messages inside every call: a worker that waits for the lock there
// would be waited for by OnDestroy in turn. So each host call of a load and a release
// finds the lock free, and the slots either empty or holding the whole set.
TEST_F(ImageSet, LoadAndReleaseCallTheHostWithTheLockFreeAndTheSlotsWhole) {
  WriteSet(dir / "D\\icons\\", {"0.png", "9.png", "gloss.png"});
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record r;
  g_lockedInstance = r.p;
  static int g_callsUnderLock;
  static std::vector<std::string> g_slotsSeen;
  g_callsUnderLock = 0;
  g_slotsSeen.clear();
  dockhost::SetHook([](const dockhost::Call&) {
    g_callsUnderLock += !LockIsFree();
    g_slotsSeen.push_back(Slots(g_lockedInstance));
  });
  LoadImageSet(r.p);
  dockhost::SetHook(nullptr);
  EXPECT_EQ(Slots(r.p), "0--------9g");
  EXPECT_EQ(g_callsUnderLock, 0) << "a host call was made under the lock";
  ASSERT_FALSE(g_slotsSeen.empty());
  for (const std::string& seen : g_slotsSeen) EXPECT_EQ(seen, "-----------") << "a set half loaded";
  ReleaseImageSet(r.p);

  // The pictures' own deletion is the host's code: it too runs with the lock free, and
  // with the slots already empty.
  MsvcImage pictures[11];
  for (int i = 0; i < 11; ++i) pictures[i] = MsvcImage{&CheckingTable, nullptr, 0, 0};
  for (int i = 0; i < DigitCount; ++i) r.p->digitImages[i] = &pictures[i];
  r.p->glossImage = &pictures[10];
  g_lockFreeDuringCall = 0;
  ReleaseImageSet(r.p);
  EXPECT_EQ(g_lockFreeDuringCall, 11) << "a picture was deleted under the lock";
  EXPECT_EQ(Slots(r.p), "-----------");
  EXPECT_TRUE(LockIsFree());
}

}  // namespace

// Pictures still to be given back fill the record's room for them (loads overtaken over
// and over): a new load takes the old set's pictures with it, gives each back once, and
// its slots hold its own set only, never the old one's.
TEST_F(ImageSet, OldPicturesPastTheRecordsRoomAreGivenBackByTheLoad) {
  auto names = AllDigits();
  names.push_back("gloss.png");
  WriteSet(dir / "D\\icons\\", names);
  WriteSet(dir / "D\\five\\", {"5.png"});
  dockhost::SetDefaultFolders(dir.path(), "D\\");
  Record r;
  LoadImageSet(r.p);
  ASSERT_EQ(Slots(r.p), "0123456789g");
  const std::string picture = dir / "D\\icons\\0.png";
  for (MsvcImage*& waiting : r.p->outgoing) {
    waiting = dockhost::LoadHostImage(picture.c_str());
    ASSERT_NE(waiting, nullptr);
  }
  lstrcpynW(r.p->imagesFolder, L"five", ImagesFolderCapacity);
  LoadImageSet(r.p);
  EXPECT_EQ(Slots(r.p), "-----5-----") << "the old set's pictures entered the new set's slots";
  ReleaseImageSet(r.p);
  const dockhost::ImageStats images = dockhost::Images();
  EXPECT_EQ(images.deletedWithFree, images.made) << "pictures kept";
  EXPECT_EQ(images.deletedTwice, 0);
}
