// Bad input through the real Kestrune.dll, as a dock meets it: settings files that are
// too long, binary or in another encoding, image sets with broken or enormous pictures,
// folder texts past the buffers, and performance-data blocks from the fuzz corpus. For
// each, the outcome is checked, the host's buffers keep their guard bytes, and the next
// tick still gives a label and a face.
#include <gtest/gtest.h>

#include <string.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/instance.h"
#include "dockhost/dock_host.h"
#include "dockhost/perf_block.h"
#include "platform/msvc_image.h"
#include "platform/win32_objects.h"
#include "tests/wine/support.h"
#include "uptime/breakdown.h"
#include "uptime/perf_parse.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using namespace testing_support;

namespace {

const char Relative[] = "Docklets\\Kestrune\\";
const char UptimeLabel[] = "0 days 1 hrs 2 mins 3 secs";  // what the registry answers: 3723 s

// A host buffer with guard bytes on both sides, its inside filled with 'x'.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size) : size_(size), bytes_(size + 2 * Guard, GuardByte) {
    memset(&bytes_[Guard], 'x', size);
  }
  char* get() { return &bytes_[Guard]; }
  bool guardsIntact() const {
    for (size_t i = 0; i < Guard; ++i)
      if (bytes_[i] != GuardByte || bytes_[Guard + size_ + i] != GuardByte) return false;
    return true;
  }
  // The text at the start, up to its terminator within the buffer ("" when none).
  std::string text() const {
    const char* inside = &bytes_[Guard];
    size_t n = strnlen(inside, size_);
    return n == size_ ? std::string() : std::string(inside, n);
  }
  // The bytes behind the text's terminator are still the 'x' they started as.
  bool untouchedAfterText() const {
    const char* inside = &bytes_[Guard];
    size_t n = strnlen(inside, size_);
    for (size_t i = n + 1; i < size_; ++i)
      if (inside[i] != 'x') return false;
    return true;
  }

 private:
  static const size_t Guard = 64;
  static const char GuardByte = static_cast<char>(0xA5);
  size_t size_;
  std::vector<char> bytes_;
};

// Deterministic bytes of every value but those in `banned`.
std::string Garbage(size_t n, uint32_t seed, const std::string& banned) {
  std::string out;
  while (out.size() < n) {
    seed = seed * 1103515245u + 12345u;
    char c = static_cast<char>(seed >> 16);
    if (banned.find(c) == std::string::npos) out += c;
  }
  return out;
}

// UTF-16 LE with its byte-order mark.
std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string Latin1(const std::wstring& wide) {
  std::string out;
  for (wchar_t c : wide) {
    if (c > 0xFF) return std::string();
    out += static_cast<char>(c);
  }
  return out;
}

// What the platform's profile reader gives for a key, with a roomy buffer.
std::wstring ReadKey(const std::string& path, const wchar_t* group, const wchar_t* key) {
  std::vector<wchar_t> buffer(1 << 17);
  std::wstring widePath(path.begin(), path.end());
  GetPrivateProfileStringW(group, key, L"(missing)", buffer.data(),
                           static_cast<DWORD>(buffer.size()), widePath.c_str());
  return buffer.data();
}

// The newest face the host holds for the window is a 128 x 128 bitmap with pixels.
bool HoldsAFace(HWND window) {
  bool face = false;
  dockhost::WithLatestOverlay(window, [&](MsvcImage* image) {
    auto native = static_cast<GpImage*>(NativeOf(image));
    UINT w = 0, h = 0;
    face = native && GdipGetImageWidth(native, &w) == Ok && GdipGetImageHeight(native, &h) == Ok &&
           w == 128 && h == 128;
  });
  return face;
}

std::vector<std::string> LabelsOf(HWND window) {
  std::vector<std::string> labels;
  for (const dockhost::Call& c : dockhost::CallsOf("DockletSetLabel", window))
    labels.push_back(c.text);
  return labels;
}

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Docklet(), nullptr);
    ASSERT_TRUE(registry_.active());
    registry_.Serve(dockhost::SystemUptimeBlock(3723));
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), Relative);
    set_ = dir_ / (std::string(Relative) + "icons\\");
    ASSERT_TRUE(MakeDir(set_));
  }
  void TearDown() override { dockhost::Reset(); }

  void WriteDigits(int from, int to, int size = 20) {
    for (int d = from; d <= to; ++d)
      ASSERT_TRUE(WriteSolidPng(set_ + std::to_string(d) + ".png", size, size, 0xFFFFFFFF));
  }

  TempDir dir_;
  PerfDataAnswer registry_{Docklet()};
  std::string set_;
};

TEST(HostBuffers, InformationStaysInsideTheHostsBuffers) {
  using OnGetInformationFn = void(WINAPI*)(char*, char*, int*, char*);
  auto info = DockletExport<OnGetInformationFn>("OnGetInformation");
  ASSERT_NE(info, nullptr);
  GuardedBuffer name(256), author(256), notes(2048);
  struct {
    char before[16];
    int version;
    char after[16];
  } version;
  memset(&version, 0x5A, sizeof version);
  info(name.get(), author.get(), &version.version, notes.get());
  EXPECT_EQ(name.text(), "Kestrune");
  EXPECT_EQ(author.text(), "Aldervane");
  EXPECT_EQ(notes.text(), "A Simple Kestrune for ObjectDock");
  EXPECT_EQ(version.version, 100);
  for (GuardedBuffer* b : {&name, &author, &notes}) {
    EXPECT_TRUE(b->guardsIntact());
    EXPECT_TRUE(b->untouchedAfterText());
  }
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(version.before[i], 0x5A);
    EXPECT_EQ(version.after[i], 0x5A);
  }
}

// ---- settings files ----

struct IniCase {
  const char* what;
  std::string bytes;
  std::optional<std::string> label;  // the label after a tick; none: never set
  std::string background;            // handed to the host at creation
  BOOL exported;
  std::string exportPath;            // the host's buffer after OnExportFiles
  std::vector<std::pair<const wchar_t*, std::wstring>> saved;  // keys written by OnSave
  bool saveInPlace = false;  // OnSave into the same file and group, not a new file
};

std::vector<IniCase> IniCases() {
  const std::string group = "[Item]\r\n";
  const std::string background = std::string(Relative) + "icons\\background.png";
  const std::string exported = std::string(Relative) + "icons";
  // Bytes 0x80 to 0x9F stand for characters above U+00FF in the ANSI code page; the
  // garbage leaves them out so that its expectations do not hang on the code page.
  std::string noMarkers = "[";
  for (int c = 0x80; c <= 0x9F; ++c) noMarkers += static_cast<char>(c);
  return {
      {"texts far longer than every read capacity",
       group + "Title=" + std::string(100000, 'T') + "\r\nImagesFolder=" +
           std::string(100000, 'f') + "\r\nFontName=" + std::string(100000, 'n') +
           "\r\nLabelData=2\r\n",
       std::string(259, 'T'), "", FALSE, Relative,
       {{L"Title", std::wstring(259, L'T')},
        {L"ImagesFolder", std::wstring(259, L'f')},
        {L"FontName", std::wstring(31, L'n')}}},
      // Cut to 19 digits, the label's 0...02 reads 0: no label at all.
      {"numbers far longer than their 20 units",
       group + "Title=Box\r\nLabelData=" + std::string(5000, '0') + "2\r\nShowTitle=" +
           std::string(5000, '1') + "\r\nShowLeadingZeros=-" + std::string(5000, '7') +
           "\r\nFontSize=" + std::string(5000, '9') + "\r\nFontColor=-" +
           std::string(5000, '9') + "\r\n",
       std::nullopt, background, TRUE, exported,
       {{L"LabelData", L"0"},
        {L"ShowTitle", L"2147483647"},
        {L"ShowLeadingZeros", L"-2147483648"},
        {L"FontSize", L"2147483647"},
        {L"FontColor", L"-2147483648"}}},
      {"binary garbage without a section marker", Garbage(8192, 7, noMarkers), UptimeLabel,
       background, TRUE, exported, {{L"Title", L"Uptime"}, {L"LabelData", L"1"}}},
      {"no newline after the last value", group + "LabelData=2\r\nTitle=End", std::string("End"),
       background, TRUE, exported, {{L"Title", L"End"}}},
      {"file cut inside a key", group + "LabelData=2\r\nTitle=Kept\r\nImagesFol",
       std::string("Kept"), background, TRUE, exported, {{L"ImagesFolder", L"icons"}}},
      {"UTF-16 with characters above U+00FF",
       Utf16File(u"[Item]\r\nLabelData=2\r\nTitle=\u0100 Uptime \u4E00\r\nImagesFolder=\u0141ad\r\n"
                 u"FontName=\u4E00\u4E8C\r\n"),
       std::string(""), "", TRUE, Relative,
       // Saved back into its own file, nothing is lost: the platform keeps the encoding.
       {{L"Title", L"\u0100 Uptime \u4E00"},
        {L"ImagesFolder", L"\u0141ad"},
        {L"FontName", L"\u4E00\u4E8C"}},
       true},
      {"UTF-16 holding Latin-1 only",
       Utf16File(u"[Item]\r\nLabelData=2\r\nTitle=Caf\u00E9 \u00DCn\u00EF\r\n"),
       std::string("Caf\xE9 \xDCn\xEF"), background, TRUE, exported, {}},
  };
}

TEST_F(Hostile, SettingsFilesGiveTheirOutcomeAndTheItemKeepsUpdating) {
  WriteDigits(0, 9);
  for (const IniCase& c : IniCases()) {
    SCOPED_TRACE(c.what);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), Relative);
    const std::string ini = dir_ / "dock.ini";
    ASSERT_TRUE(WriteBytes(ini, c.bytes));
    TestWindow window;
    DockletItem item(window.get(), ini.c_str(), "Item");
    ASSERT_NE(item.get(), nullptr);
    ASSERT_TRUE(item.WaitForFaces(1));
    ASSERT_TRUE(item.TickAndWait());
    EXPECT_TRUE(HoldsAFace(window.get()));

    std::vector<std::string> labels = LabelsOf(window.get());
    if (c.label) {
      ASSERT_EQ(labels.size(), 2u);
      EXPECT_EQ(labels.back(), *c.label);
    } else {
      EXPECT_TRUE(labels.empty());
    }
    auto files = dockhost::CallsOf("DockletSetImageFile", window.get());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].text, c.background);

    GuardedBuffer out(261);
    out.get()[0] = 0;
    EXPECT_EQ(item.Export(out.get(), 0), c.exported);
    EXPECT_EQ(out.text(), c.exportPath);
    EXPECT_TRUE(out.guardsIntact());
    EXPECT_TRUE(out.untouchedAfterText());

    const std::string saved = c.saveInPlace ? ini : dir_ / "saved.ini";
    const char* savedGroup = c.saveInPlace ? "Item" : "Saved";
    if (!c.saveInPlace) DeleteFileA(saved.c_str());
    item.Save(saved.c_str(), savedGroup);
    const std::wstring group(savedGroup, savedGroup + strlen(savedGroup));
    for (const auto& key : c.saved)
      EXPECT_EQ(ReadKey(saved, group.c_str(), key.first), key.second)
          << std::string(key.first, key.first + wcslen(key.first));

    // Still updating after all of it.
    ASSERT_TRUE(item.TickAndWait());
    EXPECT_TRUE(HoldsAFace(window.get()));
  }
}

// NULs, control bytes and high bytes inside the item's own group: what the platform's
// reader makes of them is its own affair; the item shows exactly that, bounded, and runs on.
TEST_F(Hostile, GarbageInsideTheGroupIsShownAsThePlatformReadsIt) {
  WriteDigits(0, 9);
  const std::string ini = dir_ / "dock.ini";
  std::string value("Ab\0\x01\x7f\xe9\xff cd", 10);
  ASSERT_TRUE(WriteBytes(ini, "[Item]\r\nLabelData=2\r\nTitle=" + value + "\r\n" +
                                  Garbage(4000, 11, "[") + "\r\nShowTitle=1\r\n"));
  std::wstring read = ReadKey(ini, L"Item", L"Title");
  if (read.size() > 259) read.resize(259);
  TestWindow window;
  DockletItem item(window.get(), ini.c_str(), "Item");
  ASSERT_NE(item.get(), nullptr);
  ASSERT_TRUE(item.WaitForFaces(1));
  ASSERT_TRUE(item.TickAndWait());
  EXPECT_EQ(dockhost::LatestLabel(window.get()), Latin1(read));
  EXPECT_TRUE(HoldsAFace(window.get()));
}

// ---- image sets ----

// Where the digits of 1 day 2 hours 34 minutes 50 seconds go, with the broken picture
// each stands for.
struct Place {
  const char* what;
  int x, y;
  bool drawn;
};

TEST_F(Hostile, BrokenAndHugePicturesLeaveTheirPlaceEmptyOrAreDrawnClipped) {
  registry_.Serve(dockhost::SystemUptimeBlock(86400 + 2 * 3600 + 34 * 60 + 50));
  WriteDigits(5, 9);
  ASSERT_TRUE(WriteSolidPng(set_ + "0.png", 4000, 4000, 0xFFFFFFFF));
  ASSERT_TRUE(WriteBytes(set_ + "1.png", Garbage(3000, 3, "")));
  std::string whole = ReadBytes(set_ + "5.png");
  ASSERT_GT(whole.size(), 40u);
  ASSERT_TRUE(WriteBytes(set_ + "2.png", whole.substr(0, whole.size() / 2)));
  ASSERT_TRUE(MakeDir(set_ + "3.png\\"));
  ASSERT_TRUE(WriteBytes(set_ + "4.png", ""));
  ASSERT_TRUE(WriteBytes(set_ + "gloss.png", "\x89PNG\r\n\x1a\n" + Garbage(500, 5, "")));
  const std::string ini = dir_ / "dock.ini";
  ASSERT_TRUE(WriteBytes(ini, "[Item]\r\nShowTitle=0\r\n"));

  TestWindow window;
  {
    DockletItem item(window.get(), ini.c_str(), "Item");
    ASSERT_NE(item.get(), nullptr);
    ASSERT_TRUE(item.WaitForFaces(1, 20000));
    // Everything that exists was offered to the host, the folder named 3.png included.
    std::vector<std::string> offered;
    for (const dockhost::Call& c : dockhost::CallsOf("DockletLoadGDIPlusImage"))
      offered.push_back(c.text.substr(set_.size()));
    EXPECT_EQ(offered, (std::vector<std::string>{"0.png", "1.png", "2.png", "3.png", "4.png",
                                                 "5.png", "6.png", "7.png", "8.png", "9.png",
                                                 "gloss.png"}));
    ASSERT_TRUE(item.TickAndWait(20000));
    EXPECT_EQ(dockhost::LatestLabel(window.get()), "1 days 2 hrs 34 mins 50 secs");
    const Place places[] = {
        {"units of days, random bytes", 55, 36, false},
        {"units of hours, a PNG cut in half", 90, 36, false},
        {"tens of minutes, a folder", 31, 76, false},
        {"units of minutes, zero bytes", 47, 76, false},
        {"tens of seconds, a sound picture", 75, 76, true},
        {"units of seconds, 4000 x 4000 halved and clipped", 120, 120, true},
        {"top left, where only a gloss would draw", 5, 5, false},
    };
    dockhost::WithLatestOverlay(window.get(), [&](MsvcImage* face) {
      auto native = static_cast<GpImage*>(NativeOf(face));
      ASSERT_NE(native, nullptr);
      for (const Place& p : places)
        EXPECT_EQ(Alpha(PixelAt(native, p.x + 5, p.y + 5)) != 0, p.drawn) << p.what;
    });
  }
  // Every picture the host could load was deleted once at OnDestroy.
  dockhost::ImageStats images = dockhost::Images();
  EXPECT_GE(images.made, 6);
  EXPECT_EQ(images.deletedWithFree, images.made);
  EXPECT_EQ(images.deletedTwice, 0);
}

// ---- folder texts from the host ----

TEST_F(Hostile, FolderTextsNearAndPastTheirBuffers) {
  WriteDigits(0, 9);
  const std::string root269 = "C:\\" + std::string(265, 'r') + "\\";
  const std::string root270 = "C:\\" + std::string(266, 'r') + "\\";
  const std::string root4000 = "C:\\" + std::string(3996, 'r') + "\\";
  // The background path is the relative folder, "icons" and "\\background.png": 20 more.
  const std::string relative240 = std::string(239, 'k') + "\\";
  const std::string relative249 = std::string(248, 'k') + "\\";
  const std::string relative250 = std::string(249, 'k') + "\\";
  // The relative folder alone names the set's folder: a root that did not fit, taken as
  // empty, would load its pictures.
  const std::string absolute = dir_.path() + Relative;
  struct Case {
    const char* what;
    std::string root, relative;
    std::string background;
    BOOL exported;
  } cases[] = {
      {"root of 269 characters", root269, "D\\", "D\\icons\\background.png", TRUE},
      {"root of 270 characters", root270, "D\\", "D\\icons\\background.png", TRUE},
      {"root of 270 characters, the relative folder absolute", root270, absolute,
       absolute + "icons\\background.png", TRUE},
      {"root of 4000 characters", root4000, "D\\", "D\\icons\\background.png", TRUE},
      {"background path of 260 characters", dir_.path(), relative240,
       relative240 + "icons\\background.png", TRUE},
      {"background path of 269 characters", dir_.path(), relative249,
       relative249 + "icons\\background.png", TRUE},
      {"background path of 270 characters", dir_.path(), relative250, "", TRUE},
      {"relative folder of 269 characters", dir_.path(), std::string(268, 'k') + "\\", "", FALSE},
      {"relative folder of 270 characters", dir_.path(), std::string(269, 'k') + "\\", "", FALSE},
      {"relative folder of 4000 characters", dir_.path(), std::string(3999, 'k') + "\\", "",
       FALSE},
  };
  ASSERT_EQ(root269.size(), 269u);
  ASSERT_EQ(root270.size(), 270u);
  ASSERT_EQ(relative240.size() + 20, 260u);
  ASSERT_EQ(relative249.size() + 20, 269u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dockhost::Reset();
    dockhost::SetDefaultFolders(c.root, c.relative);
    TestWindow window;
    DockletItem item(window.get());
    ASSERT_NE(item.get(), nullptr);
    ASSERT_TRUE(item.WaitForFaces(1));
    ASSERT_TRUE(item.TickAndWait());
    EXPECT_EQ(dockhost::LatestLabel(window.get()), UptimeLabel);
    EXPECT_TRUE(HoldsAFace(window.get()));
    EXPECT_EQ(dockhost::CountOf("DockletLoadGDIPlusImage"), 0u);
    auto files = dockhost::CallsOf("DockletSetImageFile", window.get());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].text, c.background);
    for (const dockhost::Call& call : dockhost::CallsOf("DockletSetLabel"))
      EXPECT_LE(call.text.size(), 499u);

    // Our host writes its whole folder into the buffer, as a real one would; the buffer
    // is large enough for that, and the docklet must add nothing to a folder that
    // leaves no room.
    GuardedBuffer out(8192);
    out.get()[0] = 0;
    EXPECT_EQ(item.Export(out.get(), 0), c.exported);
    EXPECT_EQ(out.text(), c.exported ? c.relative + "icons" : c.relative);
    EXPECT_TRUE(out.untouchedAfterText());
    EXPECT_TRUE(out.guardsIntact());
  }
}

// ---- performance data ----

// The corpus folder as this program sees it: Wine shows the Linux root as Z:.
std::string CorpusFolder() {
  std::string folder = std::string("Z:") + KESTRUNE_SOURCE_DIR + "/tests/fuzz/corpus/perf_parse_fuzz/";
  for (char& c : folder)
    if (c == '/') c = '\\';
  return folder;
}

std::vector<std::pair<std::string, std::string>> CorpusBlocks() {
  std::vector<std::pair<std::string, std::string>> blocks;
  WIN32_FIND_DATAA entry;
  const FindHandle search(FindFirstFileA((CorpusFolder() + "*").c_str(), &entry));
  if (!search.valid()) return blocks;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    blocks.emplace_back(entry.cFileName, ReadBytes(CorpusFolder() + entry.cFileName));
  } while (FindNextFileA(search.get(), &entry));
  return blocks;
}

std::string LabelFor(uint32_t seconds) {
  UptimeBreakdown b = {};
  FillUptimeBreakdown(&b, seconds, 0);
  return Latin1(b.text);
}

TEST_F(Hostile, CorpusBlocksReplayedThroughTheDllsQuery) {
  WriteDigits(0, 9);
  std::vector<std::pair<std::string, std::string>> blocks = CorpusBlocks();
  ASSERT_GE(blocks.size(), 20u) << "corpus not found at " << CorpusFolder();
  blocks.emplace_back("(empty answer)", "");
  // Blocks whose meaning is known, so the replay is checked against more than the parse.
  const std::pair<const char*, const char*> known[] = {
      {"system_3723s", "0 days 1 hrs 2 mins 3 secs"},
      {"wine_real_answer", "49710 days 6 hrs 28 mins 15 secs"},
      {"system_cut_at_header", "49710 days 6 hrs 28 mins 15 secs"},
      {"(empty answer)", "49710 days 6 hrs 28 mins 15 secs"},
  };
  TestWindow window;
  DockletItem item(window.get());
  ASSERT_NE(item.get(), nullptr);
  ASSERT_TRUE(item.WaitForFaces(1));
  size_t checkedKnown = 0;
  for (const auto& block : blocks) {
    SCOPED_TRACE(block.first);
    const std::vector<uint8_t> bytes(block.second.begin(), block.second.end());
    registry_.Serve(bytes);
    ASSERT_TRUE(item.TickAndWait());
    // Only the bytes the query returned count: the 0xEE behind them must not matter.
    const std::string expected = LabelFor(ParseSystemUpTime(bytes.data(), bytes.size()));
    EXPECT_EQ(dockhost::LatestLabel(window.get()), expected);
    for (const auto& k : known)
      if (block.first == k.first) {
        EXPECT_EQ(expected, k.second);
        ++checkedKnown;
      }
    EXPECT_TRUE(HoldsAFace(window.get()));
  }
  EXPECT_EQ(checkedKnown, sizeof known / sizeof known[0]);
  registry_.Serve(dockhost::SystemUptimeBlock(3723));
  ASSERT_TRUE(item.TickAndWait());
  EXPECT_EQ(dockhost::LatestLabel(window.get()), UptimeLabel);
}

}  // namespace
