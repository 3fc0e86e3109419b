// Our programs as a person or a script runs them: each from beside this program, with
// --help, with command lines it cannot follow, with inputs that are not there and with
// --check-options; and the dock's run with a dialog or menu opened on its first item.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/wine/support.h"

using testing_support::MakeDir;
using testing_support::ProgramFolder;
using testing_support::ProgramRun;
using testing_support::Quoted;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteSolidDigits;

namespace {

// Runs the built programs as child processes and judges them from outside, by exit status, printed
// text and the files they leave. Three of the tests are tables: each row names a program, its
// arguments and what must come back, and a loop passes it through Exe and RunProgram. Status 0
// stands for success and 2 for a command line or input that was refused. The INI and picture paths
// named in the rows double as traps, since Exists on them shows whether a program did work it
// should not have begun. WriteInstalledDocklet supplies the real folder where a run needs one, and
// LabelsBetween cuts the dock's output down to the time a dialog or menu was open.
const char* const Programs[] = {"dock", "face", "imagecheck", "bench", "soak",
                                "kestrune_screenshot"};

std::string Exe(const std::string& program) { return program + ".exe"; }

// True for a folder as well as a file. Any failure to read the attributes counts as absent, not
// just a missing path.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Counts a last line that lacks its newline: "a\n" is 1, "a\nb" is 2 and an empty text is 0. A
// program that prints nothing therefore fails a check for exactly one line.
size_t LineCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n + (!text.empty() && text.back() != '\n');
}

// The screenshot tool's dock subject with its picture, docklet folder and INI file.
std::string StripOf(const std::string& png, const std::string& folder, const std::string& ini) {
  // The number of items is left off, so a caller has to append it, as in StripOf(png, folder, ini)
  // + " 4". Each path is quoted so that a space in the temporary folder's name does not split it
  // into two arguments.
  return "dock " + Quoted(png) + " " + Quoted(folder) + " " + Quoted(ini);
}

// A docklet folder as a user installs it: Kestrune.dll and a set of digits.
std::string WriteInstalledDocklet(const TempDir& dir) {
  const std::string folder = dir / "Kestrune";
  // The digits go first because CopyFileA creates no folders: the docklet's folder has to exist by
  // the time the DLL is copied. If either step fails the result is an empty string, which callers
  // must check before they build command lines from it.
  if (!WriteSolidDigits(folder + "\\icons\\", 8, 12) ||
      !CopyFileA((ProgramFolder() + "Kestrune.dll").c_str(), (folder + "\\Kestrune.dll").c_str(),
                 FALSE))
    return "";
  return folder;
}

TEST(Commands, EachAnswersHelpWithItsOwnUsage) {
  for (const char* program : Programs) {
    // The last form pairs help with the option that otherwise only judges the command line. Help
    // must win there, since a successful check prints nothing.
    for (const char* help : {"--help", "-h", "--check-options --help"}) {
      SCOPED_TRACE(std::string(program) + " " + help);
      const ProgramRun run = RunProgram(Exe(program), help);
      EXPECT_EQ(run.status, 0u) << run.output;
      // rfind with a start position of 0 can match only at index 0, so this asks whether the
      // output begins with the usage line. The space after the program's name keeps a longer name
      // from passing.
      EXPECT_EQ(run.output.rfind(std::string("usage: ") + program + " ", 0), 0u) << run.output;
      EXPECT_NE(run.output.find("--check-options"), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("Exit status"), std::string::npos) << run.output;
    }
  }
}

TEST(Commands, RefuseACommandLineTheyCannotFollowInOneLineBeforeAnyWork) {
  TempDir dir;
  const std::string folder = WriteInstalledDocklet(dir);
  ASSERT_FALSE(folder.empty());
  // Neither file is created by the test. Every row shares the two paths, so one that turns up was
  // written by a program that should have stopped at its arguments.
  const std::string ini = dir / "dock.ini", png = dir / "face.png";
  // A complete, valid start of a command line, ending in a space. A row appends its one mistake to
  // it, so the refusal can't be blamed on a missing folder or INI file.
  const std::string dock = "--folder " + Quoted(folder) + " --ini " + Quoted(ini) + " ";
  const std::string face = "--set " + Quoted(folder + "\\icons") + " --out " + Quoted(png) + " ";
  const std::string soak = "--folder " + Quoted(folder) + " ";
  // Stops short of the INI file and the item count, so that rows can leave out either one or both.
  // With Quoted(ini) + " 9" added, everything is valid but the count, one past the top of the
  // range 1 to 8.
  const std::string strip = "dock " + Quoted(png) + " " + Quoted(folder) + " ";
  struct Case {
    const char* program;
    std::string arguments;
    // A piece of the message, matched anywhere in the output. Where two rows break the same rule,
    // one may hold the full wording and the other just its beginning.
    const char* said;
  } cases[] = {
      {"dock", dock + "--shine", "dock: --shine is not an option"},
      {"dock", dock + "20", "dock: unexpected argument \"20\""},
      {"dock", dock + "--seconds x", "--seconds needs a valid value: a whole number from 0"},
      {"dock", dock + "--seconds -1", "--seconds needs a valid value"},
      {"dock", dock + "--seconds", "--seconds needs a value"},
      {"dock", dock + "--instances 0", "--instances needs a valid value: a whole number from 1 to 16"},
      {"dock", dock + "--instances 17", "--instances needs a valid value"},
      // 2^64 + 1: a reader that wraps around would run one item.
      {"dock", dock + "--instances 18446744073709551617", "--instances needs a valid value"},
      {"dock", dock + "--open nothing", "--open needs a valid value: configure, about or menu"},
      {"dock", dock + "--open about --seconds 1", "--seconds 1 ends the run first"},
      {"dock", dock + "--png --seconds 3", "--png needs a file name, not the option --seconds"},
      {"face", face + "--size 0", "face: --size needs a valid value: a whole number from 1 to 200"},
      {"face", face + "--hours 24", "--hours needs a valid value"},
      {"face", face + "--color red", "--color needs a valid value: RRGGBB in hex"},
      {"face", face + "--shine", "face: --shine is not an option"},
      {"face", "--set " + Quoted(folder + "\\icons"), "face: --set and --out are needed"},
      {"bench", soak + "--updates 0", "bench: --updates needs a valid value"},
      {"bench", soak + "--query-states 10 --items 2", "bench: --query-states loads no docklet"},
      {"bench", soak + "--updates many", "bench: --updates needs a valid value"},
      {"bench", "--updates 10", "bench: --folder is needed"},
      {"soak", soak + "--instances 0", "soak: --instances needs a valid value"},
      {"soak", soak + "--platform-query --start 900", "soak: --start feeds an uptime"},
      {"soak", soak + "--menu-entries 5,x", "soak: --menu-entries needs a valid value"},
      {"soak", soak + "--start 10", "soak: --start must be at least the warm-up's seconds"},
      {"soak", "--dialogs 3", "soak: --folder is needed"},
      {"kestrune_screenshot", "", "a subject (about, configure, menu or dock) and a picture file"},
      {"kestrune_screenshot", "photo " + Quoted(png),
       "\"photo\" is not about, configure, menu or dock"},
      {"kestrune_screenshot", "about " + Quoted(png) + " --shine", "--shine is not an option"},
      {"kestrune_screenshot", "about " + Quoted(png) + " " + Quoted(folder) + " more",
       "unexpected argument \"more\""},
      {"kestrune_screenshot", strip, "dock needs a picture file, a docklet folder, an INI file"},
      {"kestrune_screenshot", strip + Quoted(ini),
       "dock needs a picture file, a docklet folder, an INI file"},
      {"kestrune_screenshot", strip + Quoted(ini) + " 0",
       "the number of items needs a valid value: a whole number from 1 to 8"},
      {"kestrune_screenshot", strip + Quoted(ini) + " 9",
       "the number of items needs a valid value"},
      {"kestrune_screenshot", strip + Quoted(ini) + " four",
       "the number of items needs a valid value"},
      {"kestrune_screenshot", strip + Quoted(ini) + " 4 more", "unexpected argument \"more\""},
      {"kestrune_screenshot", strip + Quoted(ini) + " 4 --shine", "--shine is not an option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    const ProgramRun run = RunProgram(Exe(c.program), c.arguments);
    EXPECT_EQ(run.status, 2u) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    // Exactly one line: neither silence nor the whole usage text after the complaint will do.
    EXPECT_EQ(LineCount(run.output), 1u) << run.output;
    // A file left behind by one row stays for the rows after it, so the first row that fails here
    // is the one to look at.
    EXPECT_FALSE(Exists(ini)) << "an item was made and saved";
    EXPECT_FALSE(Exists(png)) << "a picture was written";
  }
}

TEST(Commands, AnInputThatIsNotThereIsAnErrorThatSaysWhichAndWhy) {
  TempDir dir;
  const std::string folder = WriteInstalledDocklet(dir);
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(MakeDir(dir / "empty"));
  ASSERT_TRUE(MakeDir(dir / "junk"));
  // The file has the right name, so the run gets past the "holds no Kestrune.dll" answer and fails
  // at loading instead. Windows reports error 193 for a file that is not a valid program image.
  ASSERT_TRUE(WriteBytes(dir / "junk\\Kestrune.dll", "not a program"));
  // The folder "nowhere" is never made. It serves both as a missing input and, through the path in
  // lost, as a place where no picture can be written.
  const std::string set = folder + "\\icons", nowhere = dir / "nowhere";
  const std::string png = dir / "face.png", lost = nowhere + "\\face.png";
  const std::string ini = dir / "dock.ini", noIni = dir / "none.ini";
  // This INI file has to be real: the rows with a missing docklet folder or an unwritable picture
  // must fail for that reason alone. Only noIni stands for a missing one, and for the same reason
  // this test does not check that ini is absent.
  ASSERT_TRUE(WriteBytes(ini, "[Kestrune1]\r\nFontSize=12\r\n"));
  struct Case {
    const char* program;
    std::string arguments;
    // Every piece must occur, in any order. Splitting the message lets a row check what was wrong
    // and why without spelling out the temporary folder's full path.
    std::vector<std::string> said;
  } cases[] = {
      {"dock", "--folder " + Quoted(nowhere), {"docklet folder", "nowhere does not exist"}},
      {"dock", "--folder " + Quoted(dir / "empty"), {"empty holds no Kestrune.dll"}},
      {"dock", "--folder " + Quoted(dir / "junk"),
       {"cannot load", "junk\\Kestrune.dll: it is not a 32-bit Windows DLL (error 193)"}},
      {"dock", "--folder " + Quoted(folder) + " --png " + Quoted(lost),
       {"--png", "nowhere\\ does not exist"}},
      {"face", "--set " + Quoted(nowhere) + " --out " + Quoted(png),
       {"image set folder", "nowhere does not exist"}},
      {"face", "--set " + Quoted(set) + " --out " + Quoted(png) + " --font NoSuchFace",
       {"the font \"NoSuchFace\" is not installed"}},
      {"face", "--set " + Quoted(set) + " --out " + Quoted(lost),
       {"cannot write", "nowhere\\ does not exist"}},
      {"bench", "--folder " + Quoted(dir / "empty"), {"bench:", "empty holds no Kestrune.dll"}},
      {"soak", "--folder " + Quoted(nowhere), {"soak:", "nowhere does not exist"}},
      {"kestrune_screenshot", "about " + Quoted(lost), {"cannot write", "does not exist"}},
      {"kestrune_screenshot", "about " + Quoted(png) + " " + Quoted(nowhere),
       {"the docklet folder", "nowhere does not exist"}},
      {"kestrune_screenshot", StripOf(lost, folder, ini) + " 4",
       {"cannot write", "does not exist"}},
      {"kestrune_screenshot", StripOf(png, nowhere, ini) + " 4",
       {"the docklet folder", "nowhere does not exist"}},
      {"kestrune_screenshot", StripOf(png, folder, noIni) + " 4",
       {"the INI file", "none.ini does not exist"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    const ProgramRun run = RunProgram(Exe(c.program), c.arguments);
    EXPECT_EQ(run.status, 2u) << run.output;
    for (const std::string& piece : c.said)
      EXPECT_NE(run.output.find(piece), std::string::npos) << piece << "\n" << run.output;
    // Holds only while nothing has written the picture, so the successful run that uses the same
    // path must stay after this loop.
    EXPECT_FALSE(Exists(png)) << "a picture was written";
  }
  // Drawn in a font that is there, the same face is written.
  const ProgramRun drawn =
      RunProgram("face.exe", "--set " + Quoted(set) + " --out " + Quoted(png) + " --font Tahoma");
  EXPECT_EQ(drawn.status, 0u) << drawn.output;
  // The counterpart to the loop: with the same set and output path and an installed font the
  // picture does appear, so its absence above was due to the bad inputs.
  EXPECT_TRUE(Exists(png));
}

TEST(Commands, CheckOptionsJudgesTheCommandLineAndDoesNothingElse) {
  TempDir dir;
  const std::string ini = dir / "dock.ini", png = dir / "face.png";
  // Already quoted, unlike the variable of the same name in the test before, so rows join it in as
  // it is. Quoting it again would spoil the argument.
  const std::string nowhere = Quoted(dir / "nowhere");
  struct Case {
    const char* program;
    std::string arguments;
    DWORD status;
  } cases[] = {
      // The folders are not looked at: a script checks before it has made them.
      {"dock", "--check-options --folder " + nowhere + " --ini " + Quoted(ini) +
                   " --instances 3 --seconds 5 --open menu --print-labels",
       0},
      {"dock", "--instances 3 --check-options", 0},
      {"dock", "--check-options --instances 30", 2},
      {"dock", "--check-options --seconds 20 --instances", 2},
      {"face", "--check-options --set " + nowhere + " --out " + Quoted(png) + " --days 3", 0},
      {"face", "--check-options --set " + nowhere, 2},
      {"imagecheck", "--check-options " + nowhere + " --preview " + Quoted(png), 0},
      {"imagecheck", "--check-options " + nowhere + " --previw " + Quoted(png), 2},
      {"bench", "--check-options --folder " + nowhere + " --updates 10", 0},
      {"bench", "--check-options --updates 10", 2},
      {"soak", "--check-options --folder " + nowhere + " --dialogs 2", 0},
      {"soak", "--check-options --folder " + nowhere + " --dialogs -2", 2},
      {"kestrune_screenshot", "--check-options menu " + Quoted(png), 0},
      {"kestrune_screenshot", "--check-options window " + Quoted(png), 2},
      // The dock's strip: the folder and the INI file are not looked at either.
      {"kestrune_screenshot",
       "--check-options dock " + Quoted(png) + " " + nowhere + " " + Quoted(ini) + " 4", 0},
      {"kestrune_screenshot",
       "--check-options dock " + Quoted(png) + " " + nowhere + " " + Quoted(ini) + " 12", 2},
      {"kestrune_screenshot", "--check-options dock " + Quoted(png) + " " + nowhere, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    const ProgramRun run = RunProgram(Exe(c.program), c.arguments);
    EXPECT_EQ(run.status, c.status) << run.output;
    // Holds in both directions: an accepted command line prints nothing at all, and a refused one
    // must say something.
    EXPECT_EQ(run.output.empty(), c.status == 0) << run.output;
    EXPECT_FALSE(Exists(ini)) << "an item was made and saved";
    EXPECT_FALSE(Exists(png)) << "a picture was written";
  }
}

// The labels the dock printed between two lines of its own.
std::set<std::string> LabelsBetween(const std::string& output, const std::string& from,
                                    const std::string& to) {
  // A set, so a label printed twice with the same text counts once. The size tells how many
  // different labels appeared, not how many ticks there were.
  std::set<std::string> labels;
  const size_t start = output.find(from), end = output.find(to);
  // A missing line, or the two in the wrong order, gives an empty set, which then fails the
  // caller's minimum instead of counting labels from outside the bounds.
  if (start == std::string::npos || end == std::string::npos || end < start) return labels;
  size_t at = start;
  // A label belongs to the stretch if it starts before the closing line. The colon and space in
  // the search text keep "item 11: " from being taken for item 1.
  while ((at = output.find("item 1: ", at)) != std::string::npos && at < end) {
    // When the output ends without a newline this is npos: substr then takes the rest of the text,
    // and the next find, starting from npos, finds nothing and ends the loop.
    const size_t eol = output.find('\n', at);
    labels.insert(output.substr(at, eol - at));
    at = eol;
  }
  return labels;
}

TEST(Dock, EndsWhatItOpenedWhenTheTimeIsOverAndTheLabelsGoOnMeanwhile) {
  TempDir dir;
  const std::string folder = WriteInstalledDocklet(dir);
  ASSERT_FALSE(folder.empty());
  for (const char* what : {"about", "configure", "menu"}) {
    SCOPED_TRACE(what);
    // Each round has an INI file of its own, so the check for a saved item can't be met by the
    // file of an earlier round.
    const std::string ini = dir / (std::string(what) + ".ini");
    // Open at one second, up until the fifth: the labels of two or more seconds at least.
    // The item's update timer starts with the dock's clock, so its ticks fall on the very
    // instants of the opening and of the end, and the labels of those two ticks land on
    // either side of the lines that bound the count. Only the ticks wholly inside count:
    // three here, so a tick lost to a loaded machine still leaves two (with the end at
    // the fourth second there were two, and one lost tick failed the run).
    const ProgramRun run =
        RunProgram("dock.exe",
                   "--folder " + Quoted(folder) + " --ini " + Quoted(ini) +
                       " --seconds 5 --print-labels --open " + what,
                   30000);
    // The run is given 30000 ms and told to end after 5 seconds, which is where the 25 seconds in
    // the message come from. Changing either number means changing the text.
    EXPECT_FALSE(run.timedOut) << "still running 25 seconds after its end\n" << run.output;
    EXPECT_EQ(run.status, 0u) << run.output;
    // Used twice: as proof that the dock got as far as opening this one, and as the lower bound
    // for the labels. Should the dock's wording change, both checks fail together.
    const std::string opened = std::string("dock: opening ") + what;
    EXPECT_NE(run.output.find(opened), std::string::npos) << run.output;
    // Two different labels mean that the text changed at least once between the opening and the
    // end. A dock whose updates stood still behind an open dialog or menu would show one at most.
    EXPECT_GE(LabelsBetween(run.output, opened, "dock: time is up").size(), 2u) << run.output;
    EXPECT_TRUE(Exists(ini)) << "the item was saved on the way out";
  }
}

}  // namespace
