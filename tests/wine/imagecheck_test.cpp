// The image-set check as authors run it: imagecheck.exe from beside this program, on sets
// made here with one fault each, and on the sets shipped with the docklet.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32_objects.h"
#include "tests/wine/support.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using testing_support::MakeDir;
using testing_support::PixelAt;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WritePng;
using testing_support::WriteSolidPng;

namespace {

using Outcome = testing_support::ProgramRun;
using testing_support::Quoted;

// The report with each run of white space made one space, so that phrases can be found
// wherever its lines were wrapped.
std::string Flattened(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\r';
    // A blank is dropped only when the output already ends in one, so "a\r\n  b" becomes "a b" and
    // a leading run still leaves one space. Tabs are copied as they are.
    if (space && !out.empty() && out.back() == ' ') continue;
    out += space ? ' ' : c;
  }
  return out;
}

// Runs imagecheck.exe with `arguments` and gathers what it writes until it ends.
Outcome RunCheck(const std::string& arguments) {
  return testing_support::RunProgram("imagecheck.exe", arguments);
}

// A digit's shape: white, opaque in a band pattern, half-transparent at the bands'
// edges, so it has visible, anti-aliased and empty pixels at any size.
uint32_t WhiteDigit(int x, int y) {
  // Pixel (0, 0) falls in band 0 and is opaque, (3, 0) in band 1 and half-transparent, (6, 0) in
  // band 2 and empty. Other tests here count on the opaque top-left pixel.
  const int band = (x / 3 + y / 4) % 3;
  return band == 0 ? 0xFFFFFFFF : band == 1 ? 0x80FFFFFF : 0;
}
// Each visible pixel turns opaque red, the half-transparent ones too, so the number of coloured
// pixels equals the number of visible ones.
uint32_t RedDigit(int x, int y) { return WhiteDigit(x, y) ? 0xFFFF0000 : 0; }
// Equal channels make this off-white without a hue, which the report words differently from a real
// colour.
uint32_t GreyDigit(int x, int y) { return WhiteDigit(x, y) ? 0xFF808080 : 0; }
// An editor's anti-aliasing against a black matte: faint edge pixels of dark colour.
uint32_t MatteEdgedDigit(int x, int y) {
  const uint32_t p = WhiteDigit(x, y);
  // The edge pixels get alpha 20 of 255 and a nearly black colour. The check has to overlook them,
  // since they hardly show.
  return p == 0x80FFFFFF ? 0x14101010 : p;
}
// A picture that loads and has a proper size, yet shows nothing.
uint32_t Clear(int, int) { return 0; }

// How many pixels of a 28 x 44 digit show.
std::string VisibleOf28x44() {
  // Counted from the pattern itself, so the expected texts follow any change to WhiteDigit. For
  // the present bands it is 824 of 1232 pixels.
  int n = 0;
  for (int y = 0; y < 44; ++y)
    for (int x = 0; x < 28; ++x) n += WhiteDigit(x, y) != 0;
  return std::to_string(n);
}

// The cases also run this over a finished set to replace all ten digits at once.
bool WriteDigits(const std::string& set, int w, int h, uint32_t (*pixel)(int, int)) {
  for (int d = 0; d < 10; ++d)
    if (!WritePng(set + "\\" + std::to_string(d) + ".png", w, h, pixel)) return false;
  return true;
}

// Ten white 28 x 44 digits, a light 128 x 128 background and a faint gloss.
bool WriteGoodSet(const std::string& set) {
  // The folder has to exist before the files, and the chain stops at the first step that fails.
  return MakeDir(set) && WriteDigits(set, 28, 44, WhiteDigit) &&
         WriteSolidPng(set + "\\background.png", 128, 128, 0xFFE0E4E8) &&
         WriteSolidPng(set + "\\gloss.png", 128, 128, 0x30FFFFFF);
}

// Every case starts from its own good set, spoils it and compares the exit status and the report's
// phrases. Since the rest of the set is sound, what is reported comes from the spoiling.
TEST(ImageCheck, FindsEachFaultOfABrokenSet) {
  struct Case {
    // Also the folder's name, which keeps the sets apart inside one temporary folder and appears
    // in the report's heading.
    const char* name;
    // The lambdas capture nothing, so they convert to this plain function pointer. False means the
    // set could not be spoiled, and the test stops there.
    bool (*spoil)(const std::string& set);  // applied to a good set
    // 0 when there are no faults, even if there are notes; 1 as soon as there is a fault.
    DWORD status;
    // Phrases as they read after Flattened. The numbers follow from halving: 32 wide is drawn 16,
    // and 75 + 16 = 91 is 1 past x 90; 84 high is drawn 42, and 36 + 42 = 78 is 2 past y 76; 600
    // wide is drawn 300, and 90 + 300 = 390 is 262 past the face's 128.
    std::vector<std::string> said;
    // Phrases that must be absent, so that one fault is not also reported as another or blamed on
    // a sound picture.
    std::vector<std::string> unsaid;
  } cases[] = {
      {"good", [](const std::string&) { return true; }, 0,
       {"Image set \"good\"", "Digits: 28 x 44, drawn 14 x 22 on the face",
        "No faults: the set is ready to use."},
       {"Faults:", "Notes:"}},
      {"missing",
       [](const std::string& s) {
         // Two files go, but the report gathers them into one fault.
         return DeleteFileA((s + "\\3.png").c_str()) && DeleteFileA((s + "\\7.png").c_str());
       },
       1, {"Missing digits: 3.png, 7.png.", "1 fault, 0 notes."}, {"cannot be read"}},
      {"unreadable",
       [](const std::string& s) {
         // A PNG's signature and header chunk take 33 bytes, so the first 40 bytes of a real one
         // end inside the chunk that follows.
         const std::string png = testing_support::ReadBytes(s + "\\0.png");
         // Four ways to be unreadable: text, an empty file, a cut-off PNG and a folder bearing the
         // picture's name. All four names exist, so none may be called missing, and 6 of the 10
         // digits remain.
         return WriteBytes(s + "\\5.png", "this is not a picture") &&
                WriteBytes(s + "\\6.png", "") && WriteBytes(s + "\\9.png", png.substr(0, 40)) &&
                DeleteFileA((s + "\\8.png").c_str()) && MakeDir(s + "\\8.png");
       },
       1,
       {"5.png cannot be read as a picture", "6.png cannot be read as a picture",
        "8.png cannot be read as a picture", "9.png cannot be read as a picture",
        "Digits: 6 of 10, 28 x 44"},
       {"Missing digit"}},
      {"wide", [](const std::string& s) { return WriteDigits(s, 32, 44, WhiteDigit); }, 1,
       {"2.png is drawn 16 x 22 on the face (half of 32 x 44): as the tens of hours, at (75, "
        "36), it runs 1 pixel into the units of hours at x 90",
        "Places: the face is 128 x 128 pixels", "6 faults, 0 notes."},
       {"6.png is drawn"}},
      {"high", [](const std::string& s) { return WriteDigits(s, 28, 84, WhiteDigit); }, 1,
       {"0.png is drawn 14 x 42 on the face (half of 28 x 84): in the row at y 36 it runs 2 "
        "pixels into the row at y 76."},
       {}},
      {"huge", [](const std::string& s) { return WritePng(s + "\\1.png", 600, 600, WhiteDigit); },
       1,
       {"1.png is drawn 300 x 300 on the face (half of 600 x 600): as the units of hours, at "
        "(90, 36), it reaches 262 pixels past the right edge",
        "The digits are not all one size"},
       {}},
      {"tiny", [](const std::string& s) { return WritePng(s + "\\4.png", 1, 1, WhiteDigit); }, 1,
       {"4.png is 1 x 1: halved, a side is 0 pixels, so nothing of it shows."}, {}},
      {"clear", [](const std::string& s) { return WritePng(s + "\\4.png", 28, 44, Clear); }, 1,
       {"4.png is fully transparent"}, {}},
      {"red", [](const std::string& s) { return WritePng(s + "\\4.png", 28, 44, RedDigit); }, 1,
       {"4.png: " + VisibleOf28x44() + " of its " + VisibleOf28x44() +
            " visible pixels are not white (they have a colour of their own); the most off, "
            "at (0, 0), is #FFFF0000",
        "Whiteness: the docklet colours a digit"},
       {"5.png:"}},
      {"grey", [](const std::string& s) { return WritePng(s + "\\6.png", 28, 44, GreyDigit); }, 1,
       {"6.png: " + VisibleOf28x44() + " of its " + VisibleOf28x44() +
        " visible pixels are not white (they are grey)"},
       {}},
      {"matte", [](const std::string& s) { return WriteDigits(s, 28, 44, MatteEdgedDigit); }, 0,
       {"No faults"}, {"not white"}},
      {"nobackground", [](const std::string& s) { return DeleteFileA((s + "\\background.png").c_str()) != 0; },
       1, {"background.png is missing: the dock shows nothing behind the face."}, {}},
      {"badbackground",
       [](const std::string& s) { return WriteBytes(s + "\\background.png", "\x89PNG\r\n"); }, 1,
       {"background.png cannot be read as a picture"}, {}},
      {"smallbackground",
       [](const std::string& s) { return WriteSolidPng(s + "\\background.png", 64, 64, 0xFFE0E4E8); },
       0, {"background.png is 64 x 64, not 128 x 128", "No faults (1 note)"}, {}},
      {"darkbackground",
       [](const std::string& s) { return WriteSolidPng(s + "\\background.png", 128, 128, 0xFF202428); },
       0, {"Behind the digits the background is dark"}, {}},
      {"nogloss", [](const std::string& s) { return DeleteFileA((s + "\\gloss.png").c_str()) != 0; },
       0, {"gloss.png is missing. It is optional", "gloss.png: missing.", "No faults (1 note)"}, {}},
      {"badgloss", [](const std::string& s) { return WriteBytes(s + "\\gloss.png", "GIF89a"); }, 1,
       {"gloss.png cannot be read as a picture"}, {}},
      {"oblonggloss",
       [](const std::string& s) { return WriteSolidPng(s + "\\gloss.png", 64, 32, 0x30FFFFFF); }, 0,
       {"gloss.png is 64 x 32: the docklet stretches it to 127 x 127"}, {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string set = dir / c.name;
    ASSERT_TRUE(WriteGoodSet(set));
    ASSERT_TRUE(c.spoil(set));
    const Outcome run = RunCheck(Quoted(set));
    EXPECT_EQ(run.status, c.status) << run.output;
    // Phrases are sought in the flattened text, but a failure prints the report as it was written.
    const std::string report = Flattened(run.output);
    for (const std::string& piece : c.said)
      EXPECT_NE(report.find(piece), std::string::npos) << piece << "\n" << run.output;
    for (const std::string& piece : c.unsaid)
      EXPECT_EQ(report.find(piece), std::string::npos) << piece << "\n" << run.output;
  }
}

// A command line that cannot be followed ends with status 2, apart from the 0 and 1 that judge a
// set.
TEST(ImageCheck, RefusesACommandLineItCannotFollow) {
  TempDir dir;
  // The set itself is good, so a refusal can only come from the arguments.
  ASSERT_TRUE(WriteGoodSet(dir / "set"));
  ASSERT_TRUE(WriteBytes(dir / "file", "x"));
  struct Case {
    std::string arguments;
    const char* said;
  } cases[] = {
      {"", "imagecheck: a folder is needed"},
      {Quoted(dir / "nowhere"), "nowhere does not exist"},
      {Quoted(dir / "file"), "file is a file, not an image set folder"},
      {Quoted(dir / "set") + " --shine", "--shine is not an option"},
      {Quoted(dir / "set") + " --days many", "--days needs a valid value"},
      {Quoted(dir / "set") + " " + Quoted(dir / "set"), "one folder at a time"},
      {Quoted(dir / "set") + " --preview", "--preview needs a file name"},
      {Quoted(dir / "set") + " --preview " + Quoted(dir / "no folder\\face.png"),
       "no preview: cannot write"},
      {Quoted(dir / "set") + " --preview " + Quoted(dir / "face.png") + " --font NoSuchFace",
       "the font \"NoSuchFace\" is not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = RunCheck(c.arguments);
    EXPECT_EQ(run.status, 2u) << run.output;
    // The output is searched unflattened here, so each phrase has to stand on one line of it.
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
  }
}

TEST(ImageCheck, PreviewDrawsTheFaceOverTheBackground) {
  TempDir dir;
  ASSERT_TRUE(WriteGoodSet(dir / "set"));
  // Without the gloss, what is not digit or title is the background's own colour.
  ASSERT_TRUE(DeleteFileA((dir / "set\\gloss.png").c_str()));
  struct Case {
    std::string options;
    uint32_t digitColour;  // RGB of the tinted digits' opaque pixels
  } cases[] = {
      {"", 0x000000},
      {"--color ff0000 --days 3", 0xFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string png = dir / "face.png";
    // Both cases write to the same name. Without this, the picture of the first could pass for the
    // second's.
    DeleteFileA(png.c_str());
    const Outcome run = RunCheck(Quoted(dir / "set") + " --preview " + Quoted(png) + " " + c.options);
    EXPECT_EQ(run.status, 0u) << run.output;
    EXPECT_NE(run.output.find("\nPreview: "), std::string::npos) << run.output;
    GpImage* face = nullptr;
    // Widening byte by byte is right only for a path in ASCII.
    std::wstring wide(png.begin(), png.end());
    // GDI+ keeps the file open for as long as the image lives, so the disposal at the end of the
    // round is what lets the next one delete it.
    ASSERT_EQ(GdipLoadImageFromFile(wide.c_str(), &face), Ok);
    UINT w = 0, h = 0;
    GdipGetImageWidth(face, &w);
    GdipGetImageHeight(face, &h);
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(h, 128u);
    EXPECT_EQ(PixelAt(face, 4, 4), 0xFFE0E4E8u) << "the background, clear of digits and title";
    // The units of days, at (55, 36): its top-left pixel is an opaque one of the pattern.
    EXPECT_EQ(PixelAt(face, 55, 36) & 0xFFFFFF, c.digitColour);
    // The hundreds of days: drawn for the default 197 days, left empty for 3.
    const bool hundreds = c.options.find("--days") == std::string::npos;
    // The pattern's top-left pixel is opaque, so a digit drawn here hides the background: the 1 of
    // 197 shows as black, while 3 days leave the background's own colour.
    EXPECT_EQ(PixelAt(face, 23, 36) != 0xFFE0E4E8u, hundreds);
    GdipDisposeImage(face);
  }
}

// A set is any subfolder that holds a 0.png, so a newly added one is checked without being listed
// here.
std::vector<std::string> ShippedSets() {
  std::vector<std::string> sets;
  std::string root = "Z:" KESTRUNE_SOURCE_DIR "/imagesets/";
  for (char& c : root)
    if (c == '/') c = '\\';
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA((root + "*").c_str(), &found));
  // An empty list does not slip through: the caller asks for at least two sets and for "icons"
  // among them.
  if (!search.valid()) return sets;
  do {
    // FindFirstFile has already delivered the first entry, hence the test at the loop's end. The
    // dot check leaves out "." and "..".
    const std::string name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name[0] != '.' &&
        GetFileAttributesA((root + name + "\\0.png").c_str()) != INVALID_FILE_ATTRIBUTES)
      sets.push_back(root + name);
  } while (FindNextFileA(search.get(), &found));
  return sets;
}

TEST(ImageCheck, ShippedSetsHaveNeitherFaultNorNote) {
  const std::vector<std::string> sets = ShippedSets();
  bool sawIcons = false;
  for (const std::string& set : sets) {
    SCOPED_TRACE(set);
    // The last six characters are compared with the separator included, so a folder such as
    // "bigicons" does not count.
    sawIcons = sawIcons || set.substr(set.size() - 6) == "\\icons";
    const Outcome run = RunCheck(Quoted(set));
    EXPECT_EQ(run.status, 0u) << run.output;
    // Status 0 alone would let notes through. The whole line, with a newline on either side, does
    // not match the "No faults (1 note)" form.
    EXPECT_NE(run.output.find("\nNo faults: the set is ready to use.\n"), std::string::npos)
        << run.output;
  }
  EXPECT_TRUE(sawIcons);
  EXPECT_GE(sets.size(), 2u) << "the default set and at least one other";
}

}  // namespace
