// A dock may load a docklet just to read its information, and free it again, each time
// it lists its docklets: every load must give back all it took, or the dock's process
// runs out of TLS indices after about a thousand loads and then fails to load any DLL
// that needs one. A copy of Kestrune.dll (under another name, so that nothing else in
// the program holds it) is loaded and freed many times, with no call in between and with
// a whole item life, and the process's free TLS indices, kernel handles and heap are
// compared before and after. The test program holds the system DLLs the docklet
// imports (it links the docklet's code), so what a cycle leaves is the docklet's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "dockhost/load_cycle.h"
#include "tests/wine/support.h"
#include "ui/menu_model.h"

using namespace testing_support;

namespace {

struct CycleCase {
  const char* name;
  bool life;    // a whole item's life in each cycle, or no call at all
  int cycles;   // measured, after a few of warm-up
  int menuChoice;
};

const CycleCase Cases[] = {
    {"no call between load and unload", false, 300, -1},
    {"OnCreate, ticks, a menu choice, the configuration dialog, OnDestroy", true, 8,
     MenuShowLeadingZeros},
};

void PrintTo(const CycleCase& c, std::ostream* out) { *out << c.name; }

// What the platform may still be settling, whoever loads what: Wine's own threads open
// a handle or allocate now and then. A cycle that keeps something leaves it in every
// cycle (the runtime's share was a TLS index, two handles and 19 KB each time), far
// above these.
const int HandleSlack = 2;
const size_t HeapSlack = 4096;

// A copy of the DLL in a docklet folder of its own, and a window for its item.
class CopyOfTheDll : public ::testing::Test {
 protected:
  void SetUp() override {
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
    copy_ = dir_ / "KestruneCycles.dll";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "Kestrune.dll").c_str(), copy_.c_str(), FALSE));
    life_.window = window_.get();
    life_.root = dir_.path();
    life_.relative = "Docklets\\Kestrune\\";
  }
  void TearDown() override { dockhost::Reset(); }

  TempDir dir_;
  TestWindow window_;
  std::string copy_;
  dockhost::ItemRun life_;
};

class LoadCycles : public CopyOfTheDll, public ::testing::WithParamInterface<CycleCase> {
 protected:
  // `count` cycles; false with the cycle and its fault reported when one fails.
  bool Cycles(const CycleCase& c, int count) {
    life_.menuChoice = c.menuChoice;
    std::string error;
    for (int i = 0; i < count; ++i) {
      if (!dockhost::LoadCycle(copy_, c.life ? &life_ : nullptr, &error)) {
        ADD_FAILURE() << "cycle " << i + 1 << ": " << error;
        return false;
      }
    }
    return true;
  }
};

TEST_P(LoadCycles, GiveBackTlsSlotsHandlesAndHeap) {
  const CycleCase& c = GetParam();
  SCOPED_TRACE(c.name);
  // Whatever a first use keeps for the process's life (the dialog's classes, the
  // platform's caches) is taken before the first figures.
  ASSERT_TRUE(Cycles(c, 3));
  const dockhost::LoadFigures before = dockhost::ReadLoadFigures();
  ASSERT_TRUE(Cycles(c, c.cycles));
  const dockhost::LoadFigures after = dockhost::ReadLoadFigures();

  EXPECT_EQ(after.freeTlsSlots, before.freeTlsSlots)
      << before.freeTlsSlots - after.freeTlsSlots << " TLS indices kept by " << c.cycles
      << " cycles";
  EXPECT_LE(after.kernelHandles - before.kernelHandles, HandleSlack)
      << "kernel handles kept by " << c.cycles << " cycles";
  EXPECT_LE(static_cast<long long>(after.heapBytes) - static_cast<long long>(before.heapBytes),
            static_cast<long long>(HeapSlack))
      << "heap bytes kept by " << c.cycles << " cycles";
}

INSTANTIATE_TEST_SUITE_P(Kestrune, LoadCycles, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<CycleCase>& info) {
                           return info.param.life ? std::string("ItemRun")
                                                  : std::string("NoCall");
                         });

// Code that is no longer there ran: what a hook or callback of the freed DLL, left on
// the thread, does at the platform's next call of it. Wine keeps the freed range
// reserved and lets the dock go on after the fault inside a hook; Windows would end it.
void* volatile g_freedCodeRan = nullptr;
LONG CALLBACK NoteACallIntoFreedCode(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  MEMORY_BASIC_INFORMATION memory = {};
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
      VirtualQuery(record->ExceptionAddress, &memory, sizeof memory) &&
      memory.State != MEM_COMMIT)
    g_freedCodeRan = record->ExceptionAddress;
  return EXCEPTION_CONTINUE_SEARCH;
}

// A dock goes on making windows on the thread that showed the item's dialogs after it
// has freed the docklet: nothing the DLL set on the thread for a dialog may outlive it.
TEST_F(CopyOfTheDll, AWindowMadeAfterTheUnloadOnTheDialogsThreadRunsNothingOfTheDll) {
  life_.menuChoice = -1;  // the dialog alone, its colour chooser opened, closed by OK
  life_.dialog = true;
  life_.chooser = true;
  std::string error;
  ASSERT_TRUE(dockhost::LoadCycle(copy_, &life_, &error)) << error;
  g_freedCodeRan = nullptr;
  void* watch = AddVectoredExceptionHandler(1, NoteACallIntoFreedCode);
  HWND window = CreateWindowExW(0, L"STATIC", L"after", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  EXPECT_NE(window, nullptr);
  if (window) DestroyWindow(window);
  if (watch) RemoveVectoredExceptionHandler(watch);
  EXPECT_EQ(g_freedCodeRan, nullptr)
      << "code in no module any more ran as the dock made a window: something of the DLL "
         "was left on the thread";
}

}  // namespace
