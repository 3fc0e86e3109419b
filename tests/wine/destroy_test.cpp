// A dock destroys an item at awkward moments: from a message it dispatches inside the
// item's menu, configuration dialog, colour chooser or About dialog, while a worker is
// stuck in a host call or in a performance-data query that never fits, or while a face is
// being drawn; from a hook of its own or another thread as a menu or dialog opens, or in
// its answer to a message a worker sent. The real Kestrune.dll must end what is open (and
// nothing of anyone else's), store nothing once the item is going away, keep the dock's
// thread waiting no longer than its bound, do nothing of the item once OnDestroy has
// returned and never touch the record after it is freed. Freed records are made
// detectable: the DLL's HeapFree of a watched record keeps a copy of what it held (the
// settings it was left with), fills it with a pattern and keeps it, and the pattern is
// checked at the end.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/instance.h"
#include "dockhost/dialog_script.h"
#include "dockhost/docklet_waits.h"
#include "dockhost/held_drawing.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "platform/win32_objects.h"
#include "resources/resource.h"
#include "tests/wine/support.h"
#include "update/timer.h"
#include "update/worker.h"

using namespace dockhost;
using namespace testing_support;

namespace {

using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);

const wchar_t ConfigureCaption[] = L"Configure Kestrune";
const wchar_t AboutCaption[] = L"About Kestrune v0.1a";
const unsigned char FreedByte = 0xDD;
const HWND FreedWindow = reinterpret_cast<HWND>(0xDDDDDDDD);

// ---- freed records kept, filled and unreadable ----

// The DLL's records live on pages of their own; freed, a watched record is copied, filled
// with a pattern and its pages made unreadable, so that a read of it after the free ends
// the test program at once instead of reading the pattern silently.
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
struct Quarantine {
  std::mutex mutex;
  std::vector<void*> watched;  // records that the DLL's HeapFree keeps instead of freeing
  std::vector<void*> held;     // of those, the ones it was asked to free
  std::vector<void*> paged;    // every record made on pages of its own
  std::map<void*, std::vector<unsigned char>> atFree;  // what each held when it was freed
  HeapAllocFn realAlloc = nullptr;
  HeapFreeFn realFree = nullptr;
};
Quarantine g_quarantine;

// The freed records' pages, for the fault handler, which may run on a thread that holds
// the quarantine's mutex: written once each, and counted only once written.
const LONG MostFreed = 4096;
void* volatile g_freedBlocks[MostFreed];
volatile LONG g_freedCount = 0;

void NoteFreedBlock(void* block) {
  const LONG at = g_freedCount;
  if (at >= MostFreed) return;
  g_freedBlocks[at] = block;
  InterlockedIncrement(&g_freedCount);
}

bool InAFreedRecord(const void* address) {
  const size_t Page = 4096;
  const size_t pages = (sizeof(DockletInstance) + Page - 1) / Page * Page;
  const LONG count = InterlockedCompareExchange(&g_freedCount, 0, 0);
  auto at = static_cast<const char*>(address);
  for (LONG i = 0; i < count; ++i) {
    auto block = static_cast<const char*>(g_freedBlocks[i]);
    if (at >= block && at < block + pages) return true;
  }
  return false;
}

LPVOID WINAPI PagedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  if (size != sizeof(DockletInstance)) return g_quarantine.realAlloc(heap, flags, size);
  void* block = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (block) {
    std::lock_guard<std::mutex> hold(g_quarantine.mutex);
    g_quarantine.paged.push_back(block);
  }
  return block;  // zero-filled, as HEAP_ZERO_MEMORY asks
}

bool Contains(const std::vector<void*>& blocks, const void* block) {
  return std::find(blocks.begin(), blocks.end(), block) != blocks.end();
}

BOOL WINAPI QuarantiningHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  {
    std::lock_guard<std::mutex> hold(g_quarantine.mutex);
    if (Contains(g_quarantine.paged, block)) {
      if (Contains(g_quarantine.watched, block)) {
        auto bytes = static_cast<const unsigned char*>(block);
        g_quarantine.atFree[block].assign(bytes, bytes + sizeof(DockletInstance));
        memset(block, FreedByte, sizeof(DockletInstance));
        g_quarantine.held.push_back(block);
      }
      DWORD was;
      VirtualProtect(block, sizeof(DockletInstance), PAGE_NOACCESS, &was);
      NoteFreedBlock(block);
      return TRUE;
    }
  }
  return g_quarantine.realFree(heap, flags, block);
}

bool StillAsFreed(const void* block) {
  DWORD was;
  VirtualProtect(const_cast<void*>(block), sizeof(DockletInstance), PAGE_READONLY, &was);
  auto bytes = static_cast<const unsigned char*>(block);
  bool asFreed = true;
  for (size_t i = 0; i < sizeof(DockletInstance) && asFreed; ++i) asFreed = bytes[i] == FreedByte;
  VirtualProtect(const_cast<void*>(block), sizeof(DockletInstance), PAGE_NOACCESS, &was);
  return asFreed;
}

void ReportFault(const char* how, const EXCEPTION_RECORD* r) {
  fprintf(stderr, "FAILED: %s: fault %08lx at %p, touching %p\n", how, r->ExceptionCode,
          r->ExceptionAddress,
          r->NumberParameters > 1 ? reinterpret_cast<void*>(r->ExceptionInformation[1]) : nullptr);
  fflush(stderr);
  ExitProcess(3);
}

// A read or write of a freed record faults: the program says so and ends at once, rather
// than waiting for a debugger to attach.
LONG WINAPI EndAtAFault(EXCEPTION_POINTERS* fault) {
  ReportFault("a fault no one handled (a freed record?)", fault->ExceptionRecord);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Seen before any handler: the platform swallows a fault inside a timer's callback (a
// dialog step of the test, and whatever the docklet's dialog does from it), and the
// program would go on as if the freed record had been read.
LONG WINAPI EndAtATouchOfAFreedRecord(EXCEPTION_POINTERS* fault) {
  const EXCEPTION_RECORD* r = fault->ExceptionRecord;
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters > 1 &&
      InAFreedRecord(reinterpret_cast<const void*>(r->ExceptionInformation[1])))
    ReportFault("a freed record touched", r);
  return EXCEPTION_CONTINUE_SEARCH;
}

// For the whole program: a record freed after a test has ended still goes back its way.
void PatchRecordHeap() {
  static LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(EndAtAFault);
  (void)previous;
  static PVOID first = AddVectoredExceptionHandler(1, EndAtATouchOfAFreedRecord);
  (void)first;
  static ImportPatch* alloc = new ImportPatch(Docklet(), "kernel32.dll", "HeapAlloc",
                                              reinterpret_cast<const void*>(&PagedHeapAlloc));
  static ImportPatch* free = new ImportPatch(Docklet(), "kernel32.dll", "HeapFree",
                                             reinterpret_cast<const void*>(&QuarantiningHeapFree));
  if (!g_quarantine.realFree && alloc->active() && free->active()) {
    g_quarantine.realAlloc = alloc->original<HeapAllocFn>();
    g_quarantine.realFree = free->original<HeapFreeFn>();
  }
}

class Destroy : public DockletItemTest {
 protected:
  void SetUp() override {
    DockletItemTest::SetUp();
    if (HasFatalFailure()) return;
    PatchRecordHeap();
    ASSERT_NE(g_quarantine.realFree, nullptr);
  }

  void TearDown() override {
    std::lock_guard<std::mutex> hold(g_quarantine.mutex);
    g_quarantine.held.clear();
    g_quarantine.watched.clear();
    g_quarantine.atFree.clear();
    DockletItemTest::TearDown();
  }

  // A new item of the DLL whose record is kept and filled when it is freed.
  DockletInstance* Create() { return Create(window_.get()); }
  DockletInstance* Create(HWND window) {
    DockletInstance* item = create_(window, Docklet(), nullptr, nullptr);
    if (item) {
      std::lock_guard<std::mutex> hold(g_quarantine.mutex);
      g_quarantine.watched.push_back(item);
    }
    return item;
  }

  bool Freed(DockletInstance* item) {
    std::lock_guard<std::mutex> hold(g_quarantine.mutex);
    for (void* p : g_quarantine.held)
      if (p == item) return true;
    return false;
  }

  // The settings the record held when it was freed (read without its lock: no one else
  // can reach it then).
  Settings AtFree(DockletInstance* item) {
    std::lock_guard<std::mutex> hold(g_quarantine.mutex);
    auto found = g_quarantine.atFree.find(item);
    if (found == g_quarantine.atFree.end()) return Settings();
    auto d = reinterpret_cast<const DockletInstance*>(found->second.data());
    return {d->title,     d->imagesFolder, d->fontName, d->showTitle, d->showLeadingZeros,
            d->labelData, d->fontSize,     d->fontColor};
  }

  // Freed, with nothing written into the record since, no host call made with a window
  // read from it afterwards, the update timer of its window gone with it, nothing of it
  // done after its OnDestroy returned (NothingAfterItsDestroy) and the mouse effect's
  // locks given back in pairs.
  void ExpectFreedAndUntouched(DockletInstance* item) { ExpectFreedAndUntouched(item, window_.get()); }
  void ExpectFreedAndUntouched(DockletInstance* item, HWND window, bool picturesGoLater = false) {
    ASSERT_TRUE(WaitUntil([&] { return Freed(item); })) << "the record was never freed";
    EXPECT_TRUE(StillAsFreed(item)) << "the record was written after it was freed";
    // False when the window has no such timer (any more).
    if (window) {
      EXPECT_FALSE(KillTimer(window, UpdateTimerId)) << "the update timer outlived the item";
    }
    EXPECT_EQ(dockhost::CallsOf("DockletSetLabel", FreedWindow).size() +
                  dockhost::CallsOf("DockletLockMouseEffect", FreedWindow).size() +
                  dockhost::CallsOf("DockletSetImageOverlay", FreedWindow).size(),
              0u)
        << "a host call used a window read from the freed record";
    EXPECT_TRUE(NothingAfterItsDestroy(item, window, picturesGoLater));
    EXPECT_TRUE(MouseLocksInPairs(window));
  }

  TestWindow window_;
};

// ---- the context menu ----

// The dock dispatches a message inside the menu's loop that destroys the item; the menu
// then returns a choice all the same.
struct MenuChoice {
  DockletInstance* item;
  OnDestroyFn destroy;
  int choice;
};
BOOL WINAPI DestroyInsideMenu(HMENU, UINT, int, int, int, HWND window, const RECT*) {
  MenuChoice* m = Current<MenuChoice>::Get();
  m->destroy(m->item, window);
  return m->choice;
}

TEST_F(Destroy, InsideTheMenuNoChoiceIsCarriedOut) {
  struct Case {
    int choice;
    const char* what;
  };
  const Case cases[] = {
      {5, "Show Title"},          {6, "Show Leading Zeros"}, {8, "title at the label"},
      {10, "Hide Docklet Label"}, {2, "Update Now"},         {1, "Kestrune Settings..."},
      {3, "About Kestrune"},
  };
  auto click = DockletExport<OnClickFn>("OnRightButtonClick");
  ImportPatch track(Docklet(), "user32.dll", "TrackPopupMenu",
                    reinterpret_cast<const void*>(&DestroyInsideMenu));
  ASSERT_TRUE(track.active());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
    MenuChoice menu = {item, destroy_, c.choice};
    const Current<MenuChoice> current(&menu);
    const Settings before = SettingsOf(item);
    bool dialogShown = false;
    // A dialog opened for a destroyed item is noted and closed, so the run goes on.
    DialogScript settings(ConfigureCaption, {[&](HWND d) {
                            dialogShown = true;
                            Press(d, IDCANCEL);
                          }});
    DialogScript about(AboutCaption, {[&](HWND d) {
                         dialogShown = true;
                         Press(d, IDOK);
                       }});
    POINT cursor = {0, 0};
    SIZE size = {128, 128};
    EXPECT_EQ(click(item, &cursor, &size), TRUE);
    EXPECT_FALSE(dialogShown);
    ExpectFreedAndUntouched(item);
    EXPECT_TRUE(AtFree(item) == before) << "the choice was applied to the destroyed item";
    Sleep(100);  // time for a wrongly started worker to reach the host
    EXPECT_EQ(dockhost::CountOf("DockletSetImageOverlay"), 0u) << "an update followed";
    // Locked before the menu, and given back by OnDestroy itself: after it nothing more
    // may be asked of the dock.
    const std::vector<dockhost::Call> locks = dockhost::CallsOf("DockletLockMouseEffect");
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].flag, TRUE);
    EXPECT_EQ(locks[1].flag, FALSE);
  }
}

// The real menu: a thread timer, which the menu's own loop dispatches, destroys the item.
// A menu still open long after that is closed from the same timer and counts as a fault.
struct MenuDestroy {
  DockletInstance* item = nullptr;
  HWND window = nullptr;
  OnDestroyFn destroy = nullptr;
  int ticks = 0;
  bool destroyed = false;
  bool outlived = false;
};
void CALLBACK DestroyFromTimer(HWND, UINT, UINT_PTR, DWORD) {
  MenuDestroy& m = *Current<MenuDestroy>::Get();
  ++m.ticks;
  if (m.ticks == 3) {
    m.destroyed = true;
    m.destroy(m.item, m.window);
  } else if (m.ticks == 100 && !m.outlived) {
    m.outlived = true;
    EndMenu();
  }
}

TEST_F(Destroy, TheOpenMenuIsEndedByTheDestruction) {
  auto click = DockletExport<OnClickFn>("OnRightButtonClick");
  DockletInstance* item = Create();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
  MenuDestroy state;
  state.item = item;
  state.window = window_.get();
  state.destroy = destroy_;
  {
    const Current<MenuDestroy> current(&state);
    SetForegroundWindow(window_.get());
    UINT_PTR timer = SetTimer(nullptr, 0, 30, DestroyFromTimer);
    POINT cursor = {10, 10};
    SIZE size = {128, 128};
    EXPECT_EQ(click(item, &cursor, &size), TRUE);
    KillTimer(nullptr, timer);
  }
  ASSERT_TRUE(state.destroyed) << "the menu's loop never ran the timer";
  EXPECT_FALSE(state.outlived) << "the menu stayed open after its item was destroyed";
  ExpectFreedAndUntouched(item);
}

// The menu makes a window of its own to be ended by (ui/open_ui.h). A dock may destroy the
// item as that window is made, from a WH_CBT hook of its own on the menu's thread, or from
// another thread while the menu's thread is in any of the calls that make the window and
// give it our procedure. Once OnDestroy has returned no menu is tracked for the item, and
// a menu already tracked ends at once: one left to the user would run for an item gone.
struct MenuOpening {
  enum Way { ItsCreationHooked, AnotherThreadInside } way;
  std::string import;  // the call the menu's thread is in, for AnotherThreadInside
  DockletInstance* item = nullptr;
  HWND window = nullptr;
  OnDestroyFn destroy = nullptr;
  DWORD menuThread = 0;
  bool clicked = false;
  bool destroyed = false;
  bool trackedAfterReturn = false;
  std::unique_ptr<DestroyOnItsOwnThread> elsewhere;
  int ticks = 0;
  bool outlived = false;
  void* real = nullptr;  // the patched import's own function
  void* realTrack = nullptr;
};
void DestroyAsTheMenuOpens(const char* import) {
  MenuOpening* m = Current<MenuOpening>::Get();
  if (!m || m->destroyed || GetCurrentThreadId() != m->menuThread) return;
  if (m->way == MenuOpening::AnotherThreadInside && m->import != import) return;
  m->destroyed = true;
  if (m->way == MenuOpening::ItsCreationHooked) {
    m->destroy(m->item, m->window);
    return;
  }
  m->elsewhere.reset(new DestroyOnItsOwnThread(m->item, m->window));
  m->elsewhere->WaitReturnedOrWaiting();
}

LRESULT CALLBACK DestroyAtAWindowsCreation(int code, WPARAM wParam, LPARAM lParam) {
  // The menu's own window (class #32768) comes only once it is tracked.
  wchar_t name[16] = L"";
  MenuOpening* m = Current<MenuOpening>::Get();
  if (code == HCBT_CREATEWND && m && m->clicked &&
      !(GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16) && !wcscmp(name, L"#32768")))
    DestroyAsTheMenuOpens(nullptr);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

HWND WINAPI CreateWindowAndDestroy(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style,
                                   int x, int y, int w, int h, HWND parent, HMENU menu,
                                   HINSTANCE instance, LPVOID parameter) {
  void* real = Current<MenuOpening>::Get()->real;
  DestroyAsTheMenuOpens("CreateWindowExW");
  return reinterpret_cast<decltype(&CreateWindowExW)>(real)(
      exStyle, className, name, style, x, y, w, h, parent, menu, instance, parameter);
}
LONG WINAPI GetWindowLongAndDestroy(HWND window, int index) {
  void* real = Current<MenuOpening>::Get()->real;
  DestroyAsTheMenuOpens("GetWindowLongW");
  return reinterpret_cast<decltype(&GetWindowLongW)>(real)(window, index);
}
BOOL WINAPI SetPropAndDestroy(HWND window, LPCWSTR name, HANDLE data) {
  void* real = Current<MenuOpening>::Get()->real;
  DestroyAsTheMenuOpens("SetPropW");
  return reinterpret_cast<decltype(&SetPropW)>(real)(window, name, data);
}
LONG WINAPI SetWindowLongAndDestroy(HWND window, int index, LONG value) {
  void* real = Current<MenuOpening>::Get()->real;
  DestroyAsTheMenuOpens("SetWindowLongW");
  return reinterpret_cast<decltype(&SetWindowLongW)>(real)(window, index, value);
}

BOOL WINAPI TrackNotingTheDestroy(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                  const RECT* rect) {
  MenuOpening* m = Current<MenuOpening>::Get();
  if (DestroyReturnOf(m->item).returned) m->trackedAfterReturn = true;
  return reinterpret_cast<decltype(&TrackPopupMenu)>(m->realTrack)(menu, flags, x, y, reserved,
                                                                   owner, rect);
}

void CALLBACK EndAMenuLeftOpen(HWND, UINT, UINT_PTR, DWORD) {
  MenuOpening* m = Current<MenuOpening>::Get();
  if (!m || m->outlived || ++m->ticks < 40) return;
  m->outlived = true;
  EndMenu();
}

TEST_F(Destroy, AsTheMenuOpensTheDestructionLeavesNoMenuRunning) {
  struct Case {
    MenuOpening::Way way;
    const char* import;
    const void* replacement;
    const char* what;
  };
  const Case cases[] = {
      {MenuOpening::ItsCreationHooked, "", nullptr,
       "the dock's WH_CBT hook, at the creation of the menu's window"},
      {MenuOpening::AnotherThreadInside, "CreateWindowExW",
       reinterpret_cast<const void*>(&CreateWindowAndDestroy), "another thread, as it is made"},
      {MenuOpening::AnotherThreadInside, "GetWindowLongW",
       reinterpret_cast<const void*>(&GetWindowLongAndDestroy),
       "another thread, as its procedure is read"},
      {MenuOpening::AnotherThreadInside, "SetPropW",
       reinterpret_cast<const void*>(&SetPropAndDestroy),
       "another thread, as its procedure is kept"},
      {MenuOpening::AnotherThreadInside, "SetWindowLongW",
       reinterpret_cast<const void*>(&SetWindowLongAndDestroy),
       "another thread, as it is given ours"},
  };
  auto click = DockletExport<OnClickFn>("OnRightButtonClick");
  ImportPatch track(Docklet(), "user32.dll", "TrackPopupMenu",
                    reinterpret_cast<const void*>(&TrackNotingTheDestroy));
  ASSERT_TRUE(track.active());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    ASSERT_TRUE(WaitUntil([&] { return !WorkerRunning(item); }));
    MenuOpening opening;
    opening.way = c.way;
    opening.import = c.import;
    opening.item = item;
    opening.window = window_.get();
    opening.destroy = destroy_;
    opening.menuThread = GetCurrentThreadId();
    opening.realTrack = track.original<void*>();
    std::unique_ptr<ImportPatch> inside;
    OwnedHook hook;
    if (c.replacement) {
      inside.reset(new ImportPatch(Docklet(), "user32.dll", c.import, c.replacement));
      ASSERT_TRUE(inside->active()) << "the DLL does not import " << c.import;
      opening.real = inside->original<void*>();
    } else {
      hook.reset(SetWindowsHookExW(WH_CBT, DestroyAtAWindowsCreation, nullptr,
                                   GetCurrentThreadId()));
      ASSERT_TRUE(hook.valid());
    }
    {
      const Current<MenuOpening> current(&opening);
      SetForegroundWindow(window_.get());
      const UINT_PTR watchdog = SetTimer(nullptr, 0, 25, EndAMenuLeftOpen);
      POINT cursor = {10, 10};
      SIZE size = {128, 128};
      opening.clicked = true;  // the platform makes windows of its own before
      EXPECT_EQ(click(item, &cursor, &size), TRUE);
      KillTimer(nullptr, watchdog);
      hook.reset();
      inside.reset();
    }
    opening.elsewhere.reset();  // OnDestroy's thread has ended
    ASSERT_TRUE(opening.destroyed) << "the menu made no window";
    EXPECT_FALSE(opening.trackedAfterReturn) << "a menu tracked for an item already destroyed";
    EXPECT_FALSE(opening.outlived) << "the menu stayed open after its item was destroyed";
    ExpectFreedAndUntouched(item);
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
  }
}

// ---- the configuration dialog, its colour chooser and About ----

// A chooser that destroys the item, then picks a colour; or the real chooser, found by its
// owner (the docklet window), destroyed from a timer that the chooser's own loop dispatches.
struct ChooserDestroy {
  DockletInstance* item = nullptr;
  HWND owner = nullptr;
  OnDestroyFn destroy = nullptr;
  bool seen = false;
};
BOOL WINAPI DestroyInsideChooser(CHOOSECOLORW* chooser) {
  ChooserDestroy* c = Current<ChooserDestroy>::Get();
  c->destroy(c->item, chooser->hwndOwner);
  chooser->rgbResult = RGB(1, 2, 3);
  return TRUE;
}
void CALLBACK DestroyWhenChooserShows(HWND, UINT, UINT_PTR, DWORD) {
  ChooserDestroy* c = Current<ChooserDestroy>::Get();
  if (!c || c->seen) return;
  if (!FindOtherShownDialog(ConfigureCaption, c->owner)) return;
  c->seen = true;
  c->destroy(c->item, c->owner);
}

TEST_F(Destroy, InsideTheConfigurationDialogNothingIsStored) {
  enum Moment { ThenOk, Alone, InsideAChooserThatPicks, InsideTheRealChooser };
  struct Case {
    Moment moment;
    const char* what;
  };
  const Case cases[] = {
      {ThenOk, "destroyed, then OK pressed"},
      {Alone, "destroyed, nothing pressed: the dialog ends by itself"},
      {InsideAChooserThatPicks, "destroyed inside a chooser that then picks a colour"},
      {InsideTheRealChooser, "destroyed while the real chooser is open"},
  };
  // A second set to pick, so that an OK let through would load pictures.
  ASSERT_TRUE(WriteSolidDigits(dir_ / "Docklets\\Kestrune\\Big\\", 8, 12));
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    const Settings before = SettingsOf(item);
    const size_t setCallsBefore =
        dockhost::CountOf("DockletSetImageFile") + dockhost::CountOf("DockletLoadGDIPlusImage");
    ChooserDestroy watch;
    watch.item = item;
    watch.owner = window_.get();
    watch.destroy = destroy_;
    Current<ChooserDestroy> current(&watch);
    std::unique_ptr<ImportPatch> chooser;
    if (c.moment == InsideAChooserThatPicks)
      chooser.reset(new ImportPatch(Docklet(), "comdlg32.dll", "ChooseColorW",
                                    reinterpret_cast<const void*>(&DestroyInsideChooser)));
    UINT_PTR chooserTimer = c.moment == InsideTheRealChooser
                                ? SetTimer(nullptr, 0, 30, DestroyWhenChooserShows)
                                : 0;
    DialogScript script(ConfigureCaption, {[&](HWND d) {
                          SetTextOf(d, IDC_TITLE, L"stored after the end");
                          Pick(d, IDC_IMAGE_SET, L"Big");
                          switch (c.moment) {
                            case ThenOk:
                              destroy_(item, window_.get());
                              Press(d, IDOK);
                              break;
                            case Alone:
                              destroy_(item, window_.get());
                              break;
                            case InsideAChooserThatPicks:
                            case InsideTheRealChooser:
                              Press(d, IDC_CHOOSE_COLOR);
                              Press(d, IDOK);
                              break;
                          }
                        }});
    EXPECT_EQ(configure(item), 0);
    if (chooserTimer) KillTimer(nullptr, chooserTimer);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut()) << "the dialog stayed open after its item was destroyed";
    if (c.moment == InsideTheRealChooser) {
      EXPECT_TRUE(watch.seen) << "the chooser never showed";
    }
    ExpectFreedAndUntouched(item);
    EXPECT_EQ(dockhost::CountOf("DockletSetImageFile") +
                  dockhost::CountOf("DockletLoadGDIPlusImage"),
              setCallsBefore)
        << "the set picked was loaded for the destroyed item";
    EXPECT_TRUE(AtFree(item) == before) << "the dialog's choices were stored after the destruction";
  }
}

TEST_F(Destroy, InsideTheAboutDialogTheDialogEnds) {
  auto about = DockletExport<OnDialogFn>("OnAbout");
  DockletInstance* item = Create();
  ASSERT_NE(item, nullptr);
  DialogScript script(AboutCaption, {[&](HWND) { destroy_(item, window_.get()); }});
  EXPECT_EQ(about(item), 0);
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(script.timedOut()) << "About stayed open after its item was destroyed";
  ExpectFreedAndUntouched(item);
}

// "Choose..." disables the configuration dialog before the chooser opens, and the dock
// hears of it: a WH_CALLWNDPROC hook of its own on the dialog's thread sees the dialog's
// WM_ENABLE, and may destroy the item right there, or have another thread destroy it
// meanwhile. The dialog then ends, and no chooser opens once OnDestroy has returned: one
// would wait for the user over an item that is gone, above the ended dialog it came from.
struct ChooserAsked {
  enum Way { HookOnItsThread, AnotherThread } way;
  DockletInstance* item = nullptr;
  HWND window = nullptr;
  OnDestroyFn destroy = nullptr;
  bool destroyed = false;
  bool openedAfterReturn = false;
  std::unique_ptr<DestroyOnItsOwnThread> elsewhere;
  void* realChoose = nullptr;
  int ticks = 0;
  bool outlived = false;
};

bool IsConfigurationDialog(HWND window) {
  wchar_t name[16] = L"", text[64] = L"";
  return GetClassNameW(window, name, 16) && !wcscmp(name, L"#32770") &&
         GetWindowTextW(window, text, 64) && !wcscmp(text, ConfigureCaption);
}

LRESULT CALLBACK DestroyAtTheDialogsDisabling(int code, WPARAM wParam, LPARAM lParam) {
  ChooserAsked* a = Current<ChooserAsked>::Get();
  auto sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && a && !a->destroyed && sent->message == WM_ENABLE && !sent->wParam &&
      IsConfigurationDialog(sent->hwnd)) {
    a->destroyed = true;
    if (a->way == ChooserAsked::HookOnItsThread) {
      a->destroy(a->item, a->window);
    } else {
      a->elsewhere.reset(new DestroyOnItsOwnThread(a->item, a->window));
      a->elsewhere->WaitReturnedOrWaiting();
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL WINAPI ChooseNotingTheDestroy(CHOOSECOLORW* chooser) {
  ChooserAsked* a = Current<ChooserAsked>::Get();
  if (DestroyReturnOf(a->item).returned) a->openedAfterReturn = true;
  return reinterpret_cast<decltype(&ChooseColorW)>(a->realChoose)(chooser);
}

void CALLBACK CancelWhatIsLeftOpen(HWND, UINT, UINT_PTR, DWORD) {
  ChooserAsked* a = Current<ChooserAsked>::Get();
  if (!a || a->outlived || ++a->ticks < 40) return;
  a->outlived = true;
  PressOnThreadDialogs(GetCurrentThreadId(), IDCANCEL);
}

TEST_F(Destroy, AtTheDialogsDisablingForTheChooserNoChooserOpens) {
  const struct {
    ChooserAsked::Way way;
    const char* what;
  } cases[] = {
      {ChooserAsked::HookOnItsThread, "the dock's WH_CALLWNDPROC hook, on the dialog's thread"},
      {ChooserAsked::AnotherThread, "another thread, while the dialog's WM_ENABLE is handled"},
  };
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  ImportPatch choose(Docklet(), "comdlg32.dll", "ChooseColorW",
                     reinterpret_cast<const void*>(&ChooseNotingTheDestroy));
  ASSERT_TRUE(choose.active());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    ASSERT_TRUE(WaitUntil([&] { return !WorkerRunning(item); }));
    ChooserAsked asked;
    asked.way = c.way;
    asked.item = item;
    asked.window = window_.get();
    asked.destroy = destroy_;
    asked.realChoose = choose.original<void*>();
    std::unique_ptr<Current<ChooserAsked>> current(new Current<ChooserAsked>(&asked));
    const OwnedHook hook(
        SetWindowsHookExW(WH_CALLWNDPROC, DestroyAtTheDialogsDisabling, nullptr,
                          GetCurrentThreadId()));
    ASSERT_TRUE(hook.valid());
    UINT_PTR watchdog = 0;
    DialogScript script(ConfigureCaption, {[&](HWND d) {
                          watchdog = SetTimer(nullptr, 0, 25, CancelWhatIsLeftOpen);
                          Press(d, IDC_CHOOSE_COLOR);
                        }});
    EXPECT_EQ(configure(item), 0);
    KillTimer(nullptr, watchdog);
    asked.elsewhere.reset();
    current.reset();
    EXPECT_TRUE(script.finished());
    ASSERT_TRUE(asked.destroyed) << "the dialog was never disabled";
    EXPECT_FALSE(asked.openedAfterReturn) << "a chooser opened for an item already destroyed";
    EXPECT_FALSE(asked.outlived) << "a dialog stayed open after its item was destroyed";
    EXPECT_FALSE(script.timedOut());
    ExpectFreedAndUntouched(item);
  }
}

// ---- a configuration dialog the dock makes itself ----

// A dock may show the configuration dialog itself, with the exported procedure and the
// item as its parameter, as OnConfigure does. OnDestroy while it is open, on its thread or
// from another, ends it as it ends the item's own, and no message of it reads the record
// once the record is freed: OK pressed on a dialog left open would.
TEST_F(Destroy, ADialogTheDockMadeWithOurProcedureEndsWithItsItem) {
  const struct {
    bool elsewhere;
    const char* what;
  } cases[] = {
      {false, "OnDestroy on the dialog's thread"},
      {true, "OnDestroy from another thread"},
  };
  auto procedure = DockletExport<DLGPROC>("ConfigureDocklet");
  ASSERT_NE(procedure, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    ASSERT_TRUE(WaitUntil([&] { return !WorkerRunning(item); }));
    const Settings before = SettingsOf(item);
    std::unique_ptr<DestroyOnItsOwnThread> elsewhere;
    bool leftOpen = false;
    DialogScript script(ConfigureCaption, {[&](HWND d) {
                                             SetTextOf(d, IDC_TITLE, L"stored after the end");
                                             if (!c.elsewhere) {
                                               destroy_(item, window_.get());
                                               return;
                                             }
                                             elsewhere.reset(
                                                 new DestroyOnItsOwnThread(item, window_.get()));
                                             elsewhere->WaitReturnedOrWaiting();
                                           },
                                           [&](HWND d) {
                                             leftOpen = true;
                                             Press(d, IDOK);
                                           }});
    const INT_PTR result = DialogBoxParamW(Docklet(), MAKEINTRESOURCEW(IDD_CONFIGURE),
                                           window_.get(), procedure, reinterpret_cast<LPARAM>(item));
    elsewhere.reset();
    EXPECT_FALSE(leftOpen) << "the dialog stayed open after its item was destroyed";
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(script.timedOut());
    ExpectFreedAndUntouched(item);
    EXPECT_TRUE(AtFree(item) == before) << "the dialog's title was stored after the end";
  }
}

// ---- dialogs that are not the destroyed item's ----

// The dock's own dialog: its caption, and a procedure that ends it with OK or Cancel.
const wchar_t DockCaption[] = L"Dock preferences";
INT_PTR CALLBACK DockDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
// A modal dialog of the dock's own under `owner` (none: without an owner), run by
// `procedure` with `parameter`.
INT_PTR ShowDockDialog(HWND owner, DLGPROC procedure, LPARAM parameter = 0) {
  const DockDialogTemplate dialog(DockCaption, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 120, 60);
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner, procedure,
                                 parameter);
}

// An item is destroyed from inside its own configuration dialog, which is open inside a
// dialog that is not the item's: another item's configuration dialog, or the dock's own
// dialog (without an owner) while the item has no window of its own. The other dialog
// stays open; whether the item's own dialog ends or stays open to be cancelled, nothing
// is stored.
TEST_F(Destroy, TheDestructionLeavesOtherDialogsOfTheThreadOpen) {
  enum Outer { AnotherItemsDialog, TheDocksOwnDialog };
  struct Case {
    Outer outer;
    const char* what;
  } cases[] = {
      {AnotherItemsDialog, "inside another item's configuration dialog"},
      {TheDocksOwnDialog, "an item without a window, inside the dock's own dialog"},
  };
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow otherWindow;
    const HWND itemWindow = c.outer == TheDocksOwnDialog ? nullptr : window_.get();
    DockletInstance* item = Create(itemWindow);
    ASSERT_NE(item, nullptr);
    DockletInstance* other = nullptr;
    if (c.outer == AnotherItemsDialog) {
      other = Create(otherWindow.get());
      ASSERT_NE(other, nullptr);
    }
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", other ? 2 : 1, 5000));
    const Settings before = SettingsOf(item);

    HWND outer = nullptr;
    bool innerShown = false, outerOpenAfter = false;
    // The item's dialog, opened from the outer one's loop; destroyed from its first step.
    auto openInner = [&] {
      EXPECT_EQ(configure(item), 0);
      outerOpenAfter = IsWindow(outer) && IsWindowVisible(outer);
      Press(outer, IDCANCEL);
    };
    DialogScript inner(ConfigureCaption, std::vector<DialogScript::OwnedStep>{
                                             {itemWindow,
                                              [&](HWND d) {
                                                innerShown = true;
                                                SetTextOf(d, IDC_TITLE, L"stored after the end");
                                                destroy_(item, itemWindow);
                                              }},
                                             {itemWindow, [](HWND d) { Press(d, IDOK); }},
                                         });
    auto openOuter = [&](HWND d) {
      outer = d;
      RunSoon(openInner);
    };
    if (c.outer == AnotherItemsDialog) {
      DialogScript script(ConfigureCaption,
                          std::vector<DialogScript::OwnedStep>{{otherWindow.get(), openOuter}});
      EXPECT_EQ(configure(other), 0);
      EXPECT_TRUE(script.finished());
      EXPECT_FALSE(script.timedOut());
    } else {
      DialogScript script(DockCaption, {openOuter});
      EXPECT_EQ(ShowDockDialog(nullptr, DockDialogProc), IDCANCEL);
      EXPECT_TRUE(script.finished());
      EXPECT_FALSE(script.timedOut());
    }
    EXPECT_FALSE(inner.timedOut());
    EXPECT_TRUE(innerShown) << "the item's dialog never showed";
    EXPECT_TRUE(outerOpenAfter) << "the destruction ended a dialog that was not the item's";
    ExpectFreedAndUntouched(item, itemWindow);
    EXPECT_TRUE(AtFree(item) == before);
    if (other) {
      destroy_(other, otherWindow.get());
      ExpectFreedAndUntouched(other, otherWindow.get());
    }
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
  }
}

// ---- workers that do not come back ----

struct Queries {
  std::atomic<int> made{0};
};
LONG WINAPI NeverFits(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD size) {
  if (Queries* q = Current<Queries>::Get()) ++q->made;
  Sleep(2);
  if (size) *size = 0;
  return ERROR_MORE_DATA;
}

TEST_F(Destroy, APerformanceQueryThatNeverFitsStopsAtTheNextStep) {
  Queries queries;
  const Current<Queries> current(&queries);
  ImportPatch query(Docklet(), "advapi32.dll", "RegQueryValueExW",
                    reinterpret_cast<const void*>(&NeverFits));
  ASSERT_TRUE(query.active());
  DockletInstance* item = Create();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return queries.made.load() > 5; }));
  const DWORD start = GetTickCount();
  destroy_(item, window_.get());
  const DWORD took = GetTickCount() - start;
  const int atReturn = queries.made.load();
  EXPECT_LT(took, PromptDestroyBoundMs) << "OnDestroy waited for a worker that should have stopped";
  ExpectFreedAndUntouched(item);
  Sleep(200);
  EXPECT_EQ(queries.made.load(), atReturn) << "the query went on growing after the destruction";
  EXPECT_EQ(dockhost::CountOf("DockletSetLabel") + dockhost::CountOf("DockletSetImageOverlay"),
            0u);
}

// A drawing held up by a hook: the dock's thread must not wait for it, neither for a
// tick nor for the first steps of OnDestroy.

// Lets the drawing go after `ms`, unless it was let go before; says whether it had to.
struct ReleaseLater {
  static DWORD WINAPI After(LPVOID self) {
    auto r = static_cast<ReleaseLater*>(self);
    if (WaitForSingleObject(r->cancel.get(), r->ms) == WAIT_TIMEOUT) {
      r->fired = true;
      r->drawing->Release();
    }
    return 0;
  }
  ReleaseLater(HeldDrawing* held, DWORD wait) : drawing(held), ms(wait) {
    cancel.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread.reset(CreateThread(nullptr, 0, After, this, 0, nullptr));
  }
  ~ReleaseLater() {
    SetEvent(cancel.get());
    WaitForSingleObject(thread.get(), INFINITE);
  }
  HeldDrawing* drawing;
  DWORD ms;
  OwnedHandle cancel, thread;
  std::atomic<bool> fired{false};
};

TEST_F(Destroy, TheDocksThreadNeverWaitsForADrawing) {
  HeldDrawing drawing(Docklet());
  ASSERT_TRUE(drawing.active());
  {
    // One whole item first, so that what the platform sets up once for itself is there
    // before the handles are counted.
    DockletInstance* first = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    destroy_(first, window_.get());
    ExpectFreedAndUntouched(first);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
  }
  const int handles = CountKernelHandles();
  GdiplusCensus census(Docklet());  // the DLL's own objects: the face drawn is one
  ASSERT_TRUE(census.active());
  drawing.HoldNext();

  DockletInstance* item = Create();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(drawing.WaitUntilHeld(5000));
  {
    ReleaseLater release(&drawing, 5000);
    message_(item, window_.get(), WM_TIMER, UpdateTimerId, 0);
    EXPECT_FALSE(release.fired) << "a tick waited for the drawing in progress";
    const DWORD start = GetTickCount();
    destroy_(item, window_.get());
    EXPECT_LT(GetTickCount() - start, DestroyReturnBoundMs);
    EXPECT_FALSE(release.fired) << "OnDestroy waited for the drawing in progress";
    EXPECT_FALSE(Freed(item)) << "freed while the worker still draws with it";
    if (!release.fired) drawing.Release();
  }
  // The worker ends the item itself once its drawing is done, and hands over no face: the
  // pictures it draws with are its to give back.
  ExpectFreedAndUntouched(item, window_.get(), true);
  EXPECT_EQ(dockhost::CountOf("DockletSetImageOverlay"), 0u);
  dockhost::ImageStats images = dockhost::Images();
  EXPECT_EQ(images.deletedWithFree, images.made);
  EXPECT_EQ(census.live(), 0) << "the face drawn for the destroyed item was kept: " << census.describe();
  EXPECT_EQ(census.liveMemory(), 0) << census.describe();
  // The worker's thread handle, which OnDestroy took over, among them.
  EXPECT_EQ(CountKernelHandles(), handles) << "handles left behind";
}

// ---- the worker's last steps ----

// Past its last dock call a worker lets go of the item in steps of its own: the handle
// OnDestroy would wait on, its hold of the record, its module. OnDestroy between any two
// of them either finds a worker to wait for or none; either way every picture of the dock
// is given back before it returns, and nothing is asked of the dock after. The worker is
// held, through the DLL's imports, after each lock it lets go of once its face is handed
// over, and at its last instruction; it goes on as soon as OnDestroy begins to wait.
struct WorkerEnd {
  int holdAt = 0;  // after the nth lock let go of; 0: at its last instruction
  DWORD dock = 0;
  std::atomic<DWORD> worker{0};  // once it has handed its face over
  OwnedHandle workerThread;
  std::atomic<int> letGo{0};
  std::atomic<bool> exiting{false};  // what runs from here on is the platform's thread end
  std::atomic<bool> held{false};
  OwnedHandle heldNow{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OwnedHandle mayGo{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

void HoldTheWorker(WorkerEnd* w) {
  w->held = true;
  SetEvent(w->heldNow.get());
  WaitForSingleObject(w->mayGo.get(), INFINITE);
}

// Every thread of the DLL's comes through these, in a case and between two: each calls
// the test program's own import, which no patch changes.
void WINAPI LeaveThenHold(CRITICAL_SECTION* section) {
  LeaveCriticalSection(section);
  WorkerEnd* w = Current<WorkerEnd>::Get();
  if (w && GetCurrentThreadId() == w->worker && !w->exiting && ++w->letGo == w->holdAt)
    HoldTheWorker(w);
}

void WINAPI HoldThenExit(HMODULE module, DWORD code) {
  WorkerEnd* w = Current<WorkerEnd>::Get();
  if (w && GetCurrentThreadId() == w->worker) {
    w->exiting = true;
    if (w->holdAt == 0) HoldTheWorker(w);
  }
  FreeLibraryAndExitThread(module, code);
}

TEST_F(Destroy, OnDestroyAfterTheWorkersLastDockCallGivesEverythingBackItself) {
  ImportPatch leave(Docklet(), "kernel32.dll", "LeaveCriticalSection",
                    reinterpret_cast<const void*>(&LeaveThenHold));
  ImportPatch exit(Docklet(), "kernel32.dll", "FreeLibraryAndExitThread",
                   reinterpret_cast<const void*>(&HoldThenExit));
  ASSERT_TRUE(leave.active() && exit.active());
  // Every lock the worker lets go of in turn, until one that it no longer reaches; then its
  // last instruction.
  bool moreLocks = true;
  for (int holdAt = 1; holdAt <= 8; holdAt = moreLocks ? holdAt + 1 : 0) {
    SCOPED_TRACE(holdAt ? "held after lock " + std::to_string(holdAt) +
                              " let go of after the face"
                        : std::string("held at its last instruction"));
    WorkerEnd end;
    end.holdAt = holdAt;
    end.dock = GetCurrentThreadId();
    std::unique_ptr<Current<WorkerEnd>> current(new Current<WorkerEnd>(&end));
    dockhost::SetHook([&end](const dockhost::Call& call) {
      if (call.function != "DockletSetImageOverlay" || call.thread == end.dock || end.worker)
        return;
      end.workerThread.reset(OpenThread(SYNCHRONIZE, FALSE, call.thread));
      end.worker = call.thread;
    });
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return end.worker != 0; })) << "no face was handed over";
    ASSERT_TRUE(end.workerThread.valid());
    HANDLE heldOrEnded[] = {end.heldNow.get(), end.workerThread.get()};
    ASSERT_NE(WaitForMultipleObjects(2, heldOrEnded, FALSE, 5000), WAIT_TIMEOUT);
    if (!end.held) {
      ASSERT_NE(holdAt, 1) << "the worker let go of no lock after its face";
      ASSERT_NE(holdAt, 0) << "the worker's last instruction is not its own";
      destroy_(item, window_.get());
      current.reset();
      dockhost::SetHook(nullptr);
      ExpectFreedAndUntouched(item);
      moreLocks = false;
      dockhost::Reset();
      ASSERT_TRUE(WriteDockletFolder(dir_));
      continue;
    }
    {
      const BeforeDockletWaits letGoOnAWait(Docklet(), [&end](DWORD thread) {
        if (thread == end.dock) SetEvent(end.mayGo.get());
      });
      ASSERT_TRUE(letGoOnAWait.active());
      destroy_(item, window_.get());
    }
    SetEvent(end.mayGo.get());
    EXPECT_EQ(WaitForSingleObject(end.workerThread.get(), 5000), WAIT_OBJECT_0);
    current.reset();
    dockhost::SetHook(nullptr);
    const DestroyReturn r = DestroyReturnOf(item);
    EXPECT_EQ(r.images.deletedWithFree, r.images.made)
        << "pictures of the dock's still not given back when OnDestroy returned";
    ExpectFreedAndUntouched(item);
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
    if (holdAt == 0) break;
  }
}

// ---- destroyed from inside the dock's own answer ----

// A dock that runs messages inside one of its functions (as a message box would) can
// destroy the item from there. Once OnDestroy has begun, the dock's thread asks the dock
// nothing more about the item: not the rest of the dialog's opening, not the rest of a
// set switch, not the rest of the pictures.
struct DestroyInside {
  DockletInstance* item = nullptr;
  OnDestroyFn destroy = nullptr;
  // When set, the call sends a message to this window of the dock's thread, and the dock
  // destroys the item as it handles it (the record is then the Current one).
  HWND answering = nullptr;
  size_t callsBefore = 0;  // recorded calls up to and including the destroying one
  DWORD tookMs = 0;        // how long OnDestroy took
  std::atomic<bool> done{false};
};
void DestroyNow(DestroyInside* d, HWND window) {
  const DWORD start = GetTickCount();
  d->destroy(d->item, window);
  d->tookMs = GetTickCount() - start;
  d->done = true;
}
// A dock hook that destroys the item inside the call `at` names.
std::function<void(const dockhost::Call&)> DestroyingInside(DestroyInside* d,
                                                            const InsideCall& at) {
  return ActInside(at, [d](const dockhost::Call& call) {
    d->callsBefore = dockhost::Calls().size();
    if (d->answering)
      SendMessageW(d->answering, WM_APP, 0, reinterpret_cast<LPARAM>(call.window));
    else
      DestroyNow(d, call.window);
  });
}

// A window of the dock's that answers a message by destroying the item (DestroyInside).
LRESULT CALLBACK DestroyInTheAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DestroyInside* d = Current<DestroyInside>::Get();
  if (message == WM_APP && d) {
    DestroyNow(d, reinterpret_cast<HWND>(lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
class AnsweringWindow {
 public:
  AnsweringWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DestroyInTheAnswer;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KestruneDockAnswers";
    RegisterClassW(&wc);  // once for the program; later ones find it there
    window_.reset(CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, wc.hInstance, nullptr));
  }
  HWND get() const { return window_.get(); }

 private:
  OwnedWindow window_;
};

// The calls of `thread` (of any thread when 0) recorded after the first `from`.
std::vector<dockhost::Call> CallsAfter(size_t from, DWORD thread) {
  std::vector<dockhost::Call> after;
  const std::vector<dockhost::Call> all = dockhost::Calls();
  for (size_t i = from; i < all.size(); ++i)
    if (!thread || all[i].thread == thread) after.push_back(all[i]);
  return after;
}

std::string Names(const std::vector<dockhost::Call>& calls) {
  std::string names;
  for (const dockhost::Call& c : calls) names += c.function + " ";
  return names;
}

TEST_F(Destroy, InsideADockAnswerTheDocksThreadAsksNothingMore) {
  enum Moment { Opening, OkWithAnotherSet };
  struct Case {
    const char* function;
    Moment moment;
    const char* what;
  };
  const Case cases[] = {
      {"DockletGetRootFolder", Opening, "the dialog's opening: no relative folder asked"},
      {"DockletSetImageFile", OkWithAnotherSet,
       "OK with another set, at its background: no folders asked, no picture loaded"},
      {"DockletLoadGDIPlusImage", OkWithAnotherSet,
       "OK with another set, at its first picture: no more loads, that one given back"},
  };
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  ASSERT_TRUE(WriteDockletFolder(dir_, "Docklets\\Kestrune\\", "Big"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    GdiplusCensus census(Docklet());
    ASSERT_TRUE(census.active());
    DestroyInside inside;
    inside.item = item;
    inside.destroy = destroy_;
    dockhost::SetHook(DestroyingInside(&inside, {c.function, 1, GetCurrentThreadId()}));
    bool shown = false;
    DialogScript script(ConfigureCaption, {[&](HWND d) {
                          shown = true;
                          if (c.moment == Opening) {
                            Press(d, IDCANCEL);
                            return;
                          }
                          Pick(d, IDC_IMAGE_SET, L"Big");
                          Press(d, IDOK);
                        }});
    EXPECT_EQ(configure(item), 0);
    dockhost::SetHook(nullptr);
    ASSERT_TRUE(inside.done) << "the dock was never asked " << c.function;
    EXPECT_FALSE(script.timedOut()) << "the dialog stayed open after its item was destroyed";
    if (c.moment == Opening) {
      EXPECT_FALSE(shown) << "the dialog was shown for an item already destroyed";
    }
    const std::vector<dockhost::Call> after = CallsAfter(inside.callsBefore, GetCurrentThreadId());
    EXPECT_TRUE(after.empty()) << "asked after OnDestroy: " << Names(after);
    ExpectFreedAndUntouched(item);
    // Every picture the dock loaded for the item is given back, the one loaded just
    // before the destruction included, and none twice.
    const dockhost::ImageStats images = dockhost::Images();
    EXPECT_EQ(images.deletedWithFree, images.made);
    EXPECT_EQ(images.deletedTwice, 0);
    EXPECT_EQ(census.live(), 0) << census.describe();
    EXPECT_EQ(census.liveMemory(), 0) << census.describe();
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
  }
}

// A dock that goes on asking for an item it has destroyed from inside the item's dialog
// (its own message handler runs inside the dialog's loop). The record lives until the
// dialog's modal call returns, but nothing more is shown for the item and the dock is
// asked nothing more: a menu or a chooser opened now would have nothing to end it, and a
// menu would leave the mouse effect locked for good.
struct ShownAfterwards {
  std::atomic<int> menus{0}, choosers{0};
};
BOOL WINAPI CountMenuTracked(HMENU, UINT, int, int, int, HWND, const RECT*) {
  if (ShownAfterwards* shown = Current<ShownAfterwards>::Get()) ++shown->menus;
  return 0;
}
BOOL WINAPI CountChooserShown(CHOOSECOLORW*) {
  if (ShownAfterwards* shown = Current<ShownAfterwards>::Get()) ++shown->choosers;
  return FALSE;
}

TEST_F(Destroy, ForAnItemDestroyedInsideItsDialogNothingMoreIsShownOrAsked) {
  enum Then { RightClick, ColourButton, ExportFiles };
  struct Case {
    Then then;
    const char* what;
  } cases[] = {
      {RightClick, "a right click: no menu, no mouse-effect lock"},
      {ColourButton, "the colour button: no chooser"},
      {ExportFiles, "OnExportFiles: FALSE, no folder asked"},
  };
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  auto click = DockletExport<OnClickFn>("OnRightButtonClick");
  auto exportFiles = DockletExport<OnExportFilesFn>("OnExportFiles");
  ASSERT_TRUE(configure && click && exportFiles);
  ImportPatch track(Docklet(), "user32.dll", "TrackPopupMenu",
                    reinterpret_cast<const void*>(&CountMenuTracked));
  ImportPatch chooser(Docklet(), "comdlg32.dll", "ChooseColorW",
                      reinterpret_cast<const void*>(&CountChooserShown));
  ASSERT_TRUE(track.active() && chooser.active());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    ShownAfterwards shown;
    const Current<ShownAfterwards> current(&shown);
    size_t callsAtDestroy = 0;
    BOOL clicked = FALSE, exported = -1;
    char path[MAX_PATH] = "untouched";
    DialogScript script(ConfigureCaption, {[&](HWND d) {
                          destroy_(item, window_.get());
                          callsAtDestroy = dockhost::Calls().size();
                          switch (c.then) {
                            case RightClick: {
                              POINT cursor = {10, 10};
                              SIZE size = {128, 128};
                              clicked = click(item, &cursor, &size);
                              break;
                            }
                            case ColourButton:
                              Press(d, IDC_CHOOSE_COLOR);
                              break;
                            case ExportFiles:
                              exported = exportFiles(item, path, 0);
                              break;
                          }
                        }});
    EXPECT_EQ(configure(item), 0);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut()) << "the dialog stayed open after its item was destroyed";
    EXPECT_EQ(shown.menus.load(), 0) << "a menu was shown for the destroyed item";
    EXPECT_EQ(shown.choosers.load(), 0) << "a chooser was shown for the destroyed item";
    const std::vector<dockhost::Call> after = CallsAfter(callsAtDestroy, 0);
    EXPECT_TRUE(after.empty()) << "asked after OnDestroy: " << Names(after);
    if (c.then == RightClick) {
      EXPECT_EQ(clicked, TRUE);
    }
    if (c.then == ExportFiles) {
      EXPECT_EQ(exported, FALSE);
      EXPECT_STREQ(path, "untouched");
    }
    ExpectFreedAndUntouched(item);
  }
}

// ---- every export, destroyed inside each of its dock calls ----

// Every export that calls the dock for an item keeps the item alive across each call and
// asks nothing more once it went away inside one; no call is made while the item's lock
// is held (a worker that waits for it there would stall OnDestroy, which waits for the
// worker). A tick dispatched inside the call first starts a worker that must get through.
// OnDestroy from another thread just before a call (as the DLL looks the dock's function
// up, past its last look at the going-away mark) has that call made before it returns, or
// not at all: a lock of the mouse effect made after OnDestroy gave it back stays locked.
enum class Export { ExportFiles, RightClick, ConfigureOpening, ConfigureOkWithAnotherSet, Tick };
std::string Named(Export e) {
  switch (e) {
    case Export::ExportFiles:
      return "OnExportFiles";
    case Export::RightClick:
      return "OnRightButtonClick";
    case Export::ConfigureOpening:
      return "OnConfigure, its opening";
    case Export::ConfigureOkWithAnotherSet:
      return "OnConfigure, OK with another set";
    case Export::Tick:
      return "a tick's worker";
  }
  return "?";
}
enum class Way { Inside, InsideATickFirst, JustBeforeFromAnotherThread };
std::string Named(Way w) {
  switch (w) {
    case Way::Inside:
      return "destroyed inside";
    case Way::InsideATickFirst:
      return "a tick dispatched, then destroyed inside";
    case Way::JustBeforeFromAnotherThread:
      return "destroyed from another thread just before";
  }
  return "?";
}

struct EveryCall {
  DockletInstance* item = nullptr;
  HWND window = nullptr;
  OnDestroyFn destroy = nullptr;
  OnProcessMessageFn message = nullptr;
  InsideCall at;
  Way way = Way::Inside;
  std::atomic<int> lookedUp{0};  // the function's lookups on the export's thread
  std::unique_ptr<DestroyOnItsOwnThread> elsewhere;
  int underLock = 0;  // calls made by a thread holding one of the item's locks
  std::string lockedAt;
  size_t callsAfterDestroy = 0;
  std::atomic<bool> done{false};
  std::atomic<int> menusTracked{0};
};

bool HeldByCaller(const CRITICAL_SECTION& section) {
  return section.OwningThread == ULongToHandle(GetCurrentThreadId());
}

void NoteACallUnderLock(EveryCall* e, const dockhost::Call& call) {
  if (e->done || !(HeldByCaller(e->item->lock) || HeldByCaller(e->item->workerLock))) return;
  ++e->underLock;
  e->lockedAt += call.function + " ";
}

// The dock hook of a case: every call checked for the item's locks, and for the ways
// inside a call, the destruction there.
std::function<void(const dockhost::Call&)> DestroyingInside(EveryCall* e) {
  auto check = [e](const dockhost::Call& call) { NoteACallUnderLock(e, call); };
  if (e->way == Way::JustBeforeFromAnotherThread) return check;
  return ActInside(
      e->at,
      [e](const dockhost::Call& call) {
        if (e->way == Way::InsideATickFirst) {
          e->message(e->item, e->window, WM_TIMER, UpdateTimerId, 0);
          Sleep(50);  // the worker reaches the lock, or passes it
        }
        e->destroy(e->item, call.window);
        e->callsAfterDestroy = dockhost::Calls().size();
        e->done = true;
      },
      check);
}

// Between the DLL's last look at the going-away mark and its call, on the export's thread:
// the lookup of the dock's function by name. Through the test program's own import.
FARPROC WINAPI LookUpAfterADestroyElsewhere(HMODULE module, LPCSTR name) {
  EveryCall* e = Current<EveryCall>::Get();
  if (!e || e->done || e->way != Way::JustBeforeFromAnotherThread || IS_INTRESOURCE(name) ||
      GetCurrentThreadId() != e->at.thread || e->at.function != name ||
      ++e->lookedUp != e->at.nth)
    return GetProcAddress(module, name);
  e->elsewhere.reset(new DestroyOnItsOwnThread(e->item, e->window));
  e->elsewhere->WaitReturnedOrWaiting();
  e->done = true;
  return GetProcAddress(module, name);
}

BOOL WINAPI NoMenuChoice(HMENU, UINT, int, int, int, HWND, const RECT*) {
  if (EveryCall* e = Current<EveryCall>::Get()) ++e->menusTracked;
  return 0;
}

TEST_F(Destroy, InsideEachDockCallOfEachExportNothingMoreIsAskedOrTouched) {
  struct Case {
    Export what;
    DockCall call;
  };
  std::vector<Case> cases = {
      {Export::ExportFiles, {"DockletGetRelativeFolder", 1}},
      {Export::RightClick, {"DockletLockMouseEffect", 1}},
      {Export::RightClick, {"DockletLockMouseEffect", 2}},
  };
  for (const DockCall& call : DialogOpeningCalls) cases.push_back({Export::ConfigureOpening, call});
  for (const DockCall& call : SetSwitchCalls)
    cases.push_back({Export::ConfigureOkWithAnotherSet, call});
  // The tick's worker, on its own thread.
  cases.push_back({Export::Tick, {"DockletSetLabel", 1}});
  cases.push_back({Export::Tick, {"DockletSetImageOverlay", 1}});

  auto exportFiles = DockletExport<OnExportFilesFn>("OnExportFiles");
  auto click = DockletExport<OnClickFn>("OnRightButtonClick");
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  ImportPatch track(Docklet(), "user32.dll", "TrackPopupMenu",
                    reinterpret_cast<const void*>(&NoMenuChoice));
  ImportPatch lookUp(Docklet(), "kernel32.dll", "GetProcAddress",
                     reinterpret_cast<const void*>(&LookUpAfterADestroyElsewhere));
  ASSERT_TRUE(track.active() && lookUp.active());
  ASSERT_TRUE(WriteDockletFolder(dir_, "Docklets\\Kestrune\\", "Big"));
  for (const Case& c : cases) {
    for (Way way : {Way::Inside, Way::InsideATickFirst, Way::JustBeforeFromAnotherThread}) {
      // A worker's own calls are waited for as the worker is.
      if (c.what == Export::Tick && way != Way::Inside) continue;
      EveryCall every;
      every.at = Inside(c.call, GetCurrentThreadId(), c.what == Export::Tick);
      every.way = way;
      SCOPED_TRACE(Named(c.what) + ": " + Named(way) + " " + Named(every.at));
      DockletInstance* item = Create();
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
      ASSERT_TRUE(WaitUntil([&] { return !WorkerRunning(item); }));
      GdiplusCensus census(Docklet());
      ASSERT_TRUE(census.active());
      every.item = item;
      every.window = window_.get();
      every.destroy = destroy_;
      every.message = message_;
      {
        const Current<EveryCall> current(&every);
        dockhost::SetHook(DestroyingInside(&every));
        bool shown = false;
        DialogScript script(ConfigureCaption, {[&](HWND d) {
                              shown = true;
                              if (c.what == Export::ConfigureOkWithAnotherSet) {
                                Pick(d, IDC_IMAGE_SET, L"Big");
                                Press(d, IDOK);
                              } else {
                                Press(d, IDCANCEL);
                              }
                            }});
        switch (c.what) {
          case Export::ExportFiles: {
            char folder[261] = "";
            EXPECT_EQ(exportFiles(item, folder, 0), FALSE) << "an answer for a destroyed item";
            break;
          }
          case Export::RightClick: {
            POINT cursor = {0, 0};
            SIZE size = {128, 128};
            EXPECT_EQ(click(item, &cursor, &size), TRUE);
            break;
          }
          case Export::ConfigureOpening:
          case Export::ConfigureOkWithAnotherSet:
            EXPECT_EQ(configure(item), 0);
            break;
          case Export::Tick:
            message_(item, window_.get(), WM_TIMER, UpdateTimerId, 0);
            WaitUntil([&] { return every.done.load(); });
            break;
        }
        dockhost::SetHook(nullptr);
        EXPECT_FALSE(script.timedOut()) << "the dialog stayed open after its item was destroyed";
        if (c.what == Export::ConfigureOpening) {
          EXPECT_FALSE(shown) << "the dialog was shown for an item already destroyed";
        }
      }
      every.elsewhere.reset();
      ASSERT_TRUE(every.done) << "the dock was never asked that";
      EXPECT_LT(DestroyReturnOf(item).tookMs, PromptDestroyBoundMs) << "OnDestroy stalled its thread";
      EXPECT_EQ(every.underLock, 0) << "called with the item's lock held: " << every.lockedAt;
      if (c.what == Export::RightClick && c.call.nth == 1) {
        EXPECT_EQ(every.menusTracked.load(), 0) << "a menu was shown for an item already destroyed";
      }
      // The tick's worker may still hand over its face after OnDestroy began; the dock's
      // thread asks nothing more.
      if (way != Way::JustBeforeFromAnotherThread) {
        const std::vector<dockhost::Call> after = CallsAfter(
            every.callsAfterDestroy, c.what == Export::Tick ? 0 : GetCurrentThreadId());
        EXPECT_TRUE(after.empty()) << "asked after OnDestroy: " << Names(after);
      }
      ExpectFreedAndUntouched(item);  // nothing after its return, on any thread
      EXPECT_TRUE(MouseLocksInPairs());
      const dockhost::ImageStats images = dockhost::Images();
      EXPECT_EQ(images.deletedWithFree, images.made) << "a picture the dock loaded was kept";
      EXPECT_EQ(images.deletedTwice, 0);
      dockhost::Reset();  // gives back a face the tick handed over before the destruction
      EXPECT_EQ(census.live(), 0) << census.describe();
      ASSERT_TRUE(WriteDockletFolder(dir_));
    }
  }
}

// ---- destroyed on the worker's own thread ----

size_t TimesFreed(DockletInstance* item) {
  std::lock_guard<std::mutex> hold(g_quarantine.mutex);
  size_t n = 0;
  for (void* p : g_quarantine.held)
    if (p == item) ++n;
  return n;
}

// From inside the item's own label or face hand-over, on the worker's thread: OnDestroy
// cannot wait for the thread it runs on, so it returns at once, and the worker ends the
// item once it is back from the dock. A dock that answers those calls on its own thread
// (a message the worker's call sends there) may destroy the item in its answer: OnDestroy
// then cannot wait for the worker, which waits for that very answer, and returns as soon.
TEST_F(Destroy, OnTheWorkersOwnThreadOnDestroyDoesNotWaitForItself) {
  const struct {
    const char* function;
    bool inAnAnswer;
  } cases[] = {
      {"DockletSetLabel", false},
      {"DockletSetImageOverlay", false},
      {"DockletSetLabel", true},
      {"DockletSetImageOverlay", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.function) +
                 (c.inAnAnswer ? ", in the dock's answer to a message the call sent"
                               : ", on the worker's thread"));
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    ASSERT_TRUE(WaitUntil([&] { return !WorkerRunning(item); }));
    AnsweringWindow answering;
    ASSERT_NE(answering.get(), nullptr);
    DestroyInside inside;
    inside.item = item;
    inside.destroy = destroy_;
    if (c.inAnAnswer) inside.answering = answering.get();
    bool destroyed;
    {
      const Current<DestroyInside> current(&inside);
      dockhost::SetHook(
          DestroyingInside(&inside, {c.function, 1, GetCurrentThreadId(), true}));
      message_(item, window_.get(), WM_TIMER, UpdateTimerId, 0);
      destroyed = WaitUntil([&] { return inside.done.load(); });
      dockhost::SetHook(nullptr);
    }
    ASSERT_TRUE(destroyed) << "the worker never called " << c.function;
    // Waiting for itself, it would come back only at the full bound.
    EXPECT_LT(inside.tookMs, PromptDestroyBoundMs);
    ExpectFreedAndUntouched(item);
    Sleep(50);  // time for a second release of the record to show
    EXPECT_EQ(TimesFreed(item), 1u);
    if (std::string(c.function) == "DockletSetLabel") {
      const std::vector<dockhost::Call> after = CallsAfter(inside.callsBefore, 0);
      EXPECT_TRUE(after.empty()) << "asked after OnDestroy: " << Names(after);
    }
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
  }
}

// ---- the dock's own windows made while our dialog's modal call disables it ----

// A modal call disables its owner before its dialog exists, and the dock's window hears
// of it (WM_ENABLE) and may make a window of its own there, or destroy the item. Neither
// may confuse the item's dialog with the dock's: the dock's window stays, the item's
// dialog ends, also when the destruction came before the dialog was made.
struct EnableAnswer {
  enum What { MakesItsOwnDialog, ShowsAnAboutOfItsOwn, DestroysTheItem } what;
  DockletInstance* item = nullptr;
  OnDestroyFn destroy = nullptr;
  WNDPROC previous = nullptr;
  HWND docksDialog = nullptr;
  HWND docksWindow = nullptr;  // the owner of the dock's own About
  INT_PTR docksAboutResult = -2;
  bool docksAboutClosedByTheDock = false;
  bool answered = false;
};

INT_PTR CALLBACK ModelessDockDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// A dialog of the dock's own, modeless, with no owner.
HWND MakeModelessDockDialog() {
  const DockDialogTemplate dialog(L"Dock notice", WS_POPUP | WS_CAPTION | WS_VISIBLE, 80, 40);
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), nullptr,
                                    ModelessDockDialogProc, 0);
}

LRESULT CALLBACK AnswerEnable(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EnableAnswer* e = Current<EnableAnswer>::Get();
  if (e && message == WM_ENABLE && !wParam && !e->answered) {
    e->answered = true;
    if (e->what == EnableAnswer::MakesItsOwnDialog) {
      e->docksDialog = MakeModelessDockDialog();
    } else if (e->what == EnableAnswer::ShowsAnAboutOfItsOwn) {
      // With our own procedure and template, over a window of its own, closed by itself.
      DialogScript closing(AboutCaption, std::vector<DialogScript::OwnedStep>{
                                             {e->docksWindow, [](HWND d) { Press(d, IDOK); }}});
      e->docksAboutResult =
          DialogBoxParamW(Docklet(), MAKEINTRESOURCEW(IDD_ABOUT), e->docksWindow,
                          DockletExport<DLGPROC>("AboutDocklet"), 0);
      e->docksAboutClosedByTheDock = closing.finished() && !closing.timedOut();
    } else {
      e->destroy(e->item, window);
    }
  }
  return CallWindowProcW(e ? e->previous : DefWindowProcW, window, message, wParam, lParam);
}

// The dock's window answering its disabling as `answer` says, for a scope.
class AnsweringEnable {
 public:
  AnsweringEnable(HWND window, EnableAnswer* answer)
      : window_(window), answer_(answer), current_(answer) {
    answer->previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AnswerEnable)));
  }
  ~AnsweringEnable() {
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(answer_->previous));
  }
  AnsweringEnable(const AnsweringEnable&) = delete;
  AnsweringEnable& operator=(const AnsweringEnable&) = delete;

 private:
  HWND window_;
  EnableAnswer* answer_;
  const Current<EnableAnswer> current_;
};

// Closes a dialog of `caption` left open long after it should have ended, and says so.
struct Outlives {
  const wchar_t* caption = nullptr;
  int ticks = 0;
  bool outlived = false;
};
void CALLBACK CloseIfStillOpen(HWND, UINT, UINT_PTR, DWORD) {
  Outlives* o = Current<Outlives>::Get();
  if (!o || ++o->ticks < 40) return;
  HWND left = FindOwnWindow(L"#32770", o->caption);
  if (!left) return;
  o->outlived = true;
  Press(left, IDOK);
  Press(left, IDCANCEL);
}

TEST_F(Destroy, TheDocksWindowsMadeWhileOurDialogOpensAreNeverTakenForIt) {
  struct Case {
    EnableAnswer::What what;
    bool about;
    const char* name;
  };
  const Case cases[] = {
      {EnableAnswer::MakesItsOwnDialog, true, "the dock makes a dialog, About is destroyed"},
      {EnableAnswer::MakesItsOwnDialog, false, "the dock makes a dialog, the configuration dialog is destroyed"},
      {EnableAnswer::ShowsAnAboutOfItsOwn, true,
       "the dock shows an About of its own with our procedure, ours is destroyed"},
      {EnableAnswer::DestroysTheItem, true, "destroyed before About exists"},
      {EnableAnswer::DestroysTheItem, false, "destroyed before the configuration dialog exists"},
  };
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  auto about = DockletExport<OnDialogFn>("OnAbout");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    TestWindow docksWindow;
    EnableAnswer answer;
    answer.what = c.what;
    answer.item = item;
    answer.destroy = destroy_;
    answer.docksWindow = docksWindow.get();
    AnsweringEnable answering(window_.get(), &answer);
    ASSERT_NE(answer.previous, nullptr);
    const wchar_t* caption = c.about ? AboutCaption : ConfigureCaption;
    Outlives watch;
    watch.caption = caption;
    std::unique_ptr<Current<Outlives>> watching(new Current<Outlives>(&watch));
    UINT_PTR timer = SetTimer(nullptr, 0, 25, CloseIfStillOpen);
    bool docksDialogShownAtDestroy = false;
    // The item's dialog, over the docklet window.
    DialogScript script(caption, std::vector<DialogScript::OwnedStep>{
                                     {window_.get(), [&](HWND) {
                                        if (c.what == EnableAnswer::DestroysTheItem) return;
                                        destroy_(item, window_.get());
                                        docksDialogShownAtDestroy =
                                            IsWindowVisible(answer.docksDialog) != 0;
                                      }}});
    EXPECT_EQ(c.about ? about(item) : configure(item), 0);
    KillTimer(nullptr, timer);
    watching.reset();
    EXPECT_TRUE(answer.answered) << "the dock's window never heard it was disabled";
    EXPECT_FALSE(watch.outlived) << "the item's dialog stayed open after its destruction";
    if (c.what == EnableAnswer::MakesItsOwnDialog) {
      ASSERT_NE(answer.docksDialog, nullptr);
      EXPECT_TRUE(docksDialogShownAtDestroy) << "the destruction ended the dock's own dialog";
      EXPECT_TRUE(IsWindowVisible(answer.docksDialog)) << "the dock's own dialog was ended";
      DestroyWindow(answer.docksDialog);
    }
    if (c.what == EnableAnswer::ShowsAnAboutOfItsOwn) {
      EXPECT_TRUE(answer.docksAboutClosedByTheDock) << "the dock's own About was ended";
      EXPECT_EQ(answer.docksAboutResult, 0);
    }
    ExpectFreedAndUntouched(item);
  }
}

// The chooser's modal call disables its owner too. A dock that enabled its window again
// while the configuration dialog is open may answer the chooser's disabling with a
// dialog of its own, which it keeps, or with OnDestroy before the chooser exists; either
// way the chooser ends with the item.
void CALLBACK CancelAChooserThatOutlives(HWND, UINT, UINT_PTR, DWORD) {
  Outlives* o = Current<Outlives>::Get();
  if (!o || ++o->ticks < 60 || o->outlived) return;
  o->outlived = true;
  PressOnThreadDialogs(GetCurrentThreadId(), IDCANCEL);
}

TEST_F(Destroy, TheChooserEndsWithItsItemWhateverTheDockDoesWhileItOpens) {
  const struct {
    EnableAnswer::What what;
    const char* name;
  } cases[] = {
      {EnableAnswer::MakesItsOwnDialog, "the dock makes a dialog, then the item is destroyed"},
      {EnableAnswer::DestroysTheItem, "destroyed before the chooser exists"},
  };
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    EnableAnswer answer;
    answer.what = c.what;
    answer.item = item;
    answer.destroy = destroy_;
    answer.answered = true;  // not yet: the configuration dialog's own disabling passes
    AnsweringEnable answering(window_.get(), &answer);
    ASSERT_NE(answer.previous, nullptr);
    ChooserDestroy watch;
    watch.item = item;
    watch.owner = window_.get();
    watch.destroy = destroy_;
    watch.seen = c.what == EnableAnswer::DestroysTheItem;  // destroyed already: no second time
    std::unique_ptr<Current<ChooserDestroy>> watching(new Current<ChooserDestroy>(&watch));
    Outlives outlives;
    std::unique_ptr<Current<Outlives>> cancelling(new Current<Outlives>(&outlives));
    UINT_PTR destroyTimer = 0, cancelTimer = 0;
    bool docksDialogShownAfter = false;
    DialogScript script(ConfigureCaption, {[&](HWND d) {
                          EnableWindow(window_.get(), TRUE);  // the dock's own doing
                          answer.answered = false;
                          destroyTimer = SetTimer(nullptr, 0, 30, DestroyWhenChooserShows);
                          cancelTimer = SetTimer(nullptr, 0, 25, CancelAChooserThatOutlives);
                          Press(d, IDC_CHOOSE_COLOR);
                          docksDialogShownAfter = IsWindowVisible(answer.docksDialog) != 0;
                        }});
    EXPECT_EQ(configure(item), 0);
    KillTimer(nullptr, destroyTimer);
    KillTimer(nullptr, cancelTimer);
    watching.reset();
    cancelling.reset();
    EXPECT_TRUE(answer.answered) << "the chooser's call never disabled the dock's window";
    EXPECT_TRUE(watch.seen) << "the chooser never showed";
    EXPECT_FALSE(outlives.outlived) << "the chooser stayed open after its item was destroyed";
    if (c.what == EnableAnswer::MakesItsOwnDialog) {
      ASSERT_NE(answer.docksDialog, nullptr);
      EXPECT_TRUE(docksDialogShownAfter) << "the destruction ended the dock's own dialog";
      DestroyWindow(answer.docksDialog);
    }
    ExpectFreedAndUntouched(item);
  }
}

// ---- ended on their own thread ----

// The platform ends only the calling thread's menu, and a dialog ended from another
// thread leaves its owner inactive (a leniency of Wine's hides both). So OnDestroy from
// another thread (here the worker's, inside its own dock call) asks the menu's and the
// dialog's thread to end them, and only that thread calls EndMenu and EndDialog.
// Both go on to the test program's own imports, which no patch changes.
struct EndCalls {
  DWORD uiThread = GetCurrentThreadId();
  std::mutex mutex;
  std::vector<std::string> wrongThread;
  int endMenus = 0;
};
BOOL WINAPI RecordingEndMenu() {
  if (EndCalls* e = Current<EndCalls>::Get()) {
    std::lock_guard<std::mutex> hold(e->mutex);
    ++e->endMenus;
    if (GetCurrentThreadId() != e->uiThread) e->wrongThread.push_back("EndMenu");
  }
  return EndMenu();
}
BOOL WINAPI RecordingEndDialog(HWND dialog, INT_PTR result) {
  if (EndCalls* e = Current<EndCalls>::Get()) {
    std::lock_guard<std::mutex> hold(e->mutex);
    if (GetWindowThreadProcessId(dialog, nullptr) != GetCurrentThreadId())
      e->wrongThread.push_back("EndDialog");
  }
  return EndDialog(dialog, result);
}

void CALLBACK EndAMenuThatOutlives(HWND, UINT, UINT_PTR, DWORD) {
  MenuDestroy* m = Current<MenuDestroy>::Get();
  if (m && ++m->ticks == 100 && !m->outlived) {
    m->outlived = true;
    EndMenu();
  }
}

// A tick from the menu's or dialog's loop, once, whose worker destroys the item.
struct OneTick {
  DockletInstance* item;
  HWND window;
  OnProcessMessageFn message;
};
void CALLBACK TickOnce(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (OneTick* t = Current<OneTick>::Get()) t->message(t->item, t->window, WM_TIMER, UpdateTimerId, 0);
}

TEST_F(Destroy, FromAnotherThreadTheMenuAndDialogsAreEndedOnTheirOwn) {
  enum Ui { Menu, About, Configuration };
  const struct {
    Ui ui;
    const char* what;
  } cases[] = {{Menu, "the menu"}, {About, "About"}, {Configuration, "the configuration dialog"}};
  auto click = DockletExport<OnClickFn>("OnRightButtonClick");
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  auto about = DockletExport<OnDialogFn>("OnAbout");
  ImportPatch endMenu(Docklet(), "user32.dll", "EndMenu",
                      reinterpret_cast<const void*>(&RecordingEndMenu));
  ImportPatch endDialog(Docklet(), "user32.dll", "EndDialog",
                        reinterpret_cast<const void*>(&RecordingEndDialog));
  ASSERT_TRUE(endMenu.active());
  ASSERT_TRUE(endDialog.active());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    ASSERT_TRUE(WaitUntil([&] { return !WorkerRunning(item); }));
    EndCalls ends;
    DestroyInside inside;
    inside.item = item;
    inside.destroy = destroy_;
    OneTick tick = {item, window_.get(), message_};
    {
      const Current<EndCalls> recording(&ends);
      const Current<OneTick> ticking(&tick);
      dockhost::SetHook(
          DestroyingInside(&inside, {"DockletSetLabel", 1, GetCurrentThreadId(), true}));
      if (c.ui == Menu) {
        MenuDestroy menuWatch;  // its timer ends a menu that outlives the item
        const Current<MenuDestroy> watching(&menuWatch);
        SetForegroundWindow(window_.get());
        SetTimer(nullptr, 0, 30, TickOnce);
        UINT_PTR watchdog = SetTimer(nullptr, 0, 30, EndAMenuThatOutlives);
        POINT cursor = {10, 10};
        SIZE size = {128, 128};
        EXPECT_EQ(click(item, &cursor, &size), TRUE);
        KillTimer(nullptr, watchdog);
        EXPECT_FALSE(menuWatch.outlived) << "the menu stayed open after its item was destroyed";
      } else {
        DialogScript script(c.ui == About ? AboutCaption : ConfigureCaption,
                            {[&](HWND) { SetTimer(nullptr, 0, 10, TickOnce); }});
        EXPECT_EQ(c.ui == About ? about(item) : configure(item), 0);
        EXPECT_FALSE(script.timedOut()) << "the dialog stayed open after its item was destroyed";
      }
      dockhost::SetHook(nullptr);
    }
    EXPECT_TRUE(inside.done) << "the worker was never asked for its label";
    {
      std::lock_guard<std::mutex> hold(ends.mutex);
      std::string wrong;
      for (const std::string& w : ends.wrongThread) wrong += w + " ";
      EXPECT_TRUE(ends.wrongThread.empty()) << "ended from another thread: " << wrong;
    }
    ExpectFreedAndUntouched(item);
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
  }
}

// A menu of the item opened from inside its own menu's loop (a dock that forwards a
// right click from there) and closed again: OnDestroy still ends the outer one.
struct MenuInMenu {
  DockletInstance* item = nullptr;
  OnDestroyFn destroy = nullptr;
  OnClickFn click = nullptr;
  EndCalls ends;
  int depth = 0;
  int endMenusAtDestroy = -1;
};
BOOL WINAPI OpensAnotherMenuThenDestroys(HMENU, UINT, int, int, int, HWND window, const RECT*) {
  MenuInMenu* m = Current<MenuInMenu>::Get();
  if (++m->depth == 1) {
    POINT cursor = {0, 0};
    SIZE size = {128, 128};
    m->click(m->item, &cursor, &size);
    const int before = m->ends.endMenus;
    m->destroy(m->item, window);
    m->endMenusAtDestroy = m->ends.endMenus - before;
  }
  --m->depth;
  return 0;
}

TEST_F(Destroy, AMenuInsideTheMenuLeavesTheOuterOneToBeEnded) {
  auto click = DockletExport<OnClickFn>("OnRightButtonClick");
  ImportPatch track(Docklet(), "user32.dll", "TrackPopupMenu",
                    reinterpret_cast<const void*>(&OpensAnotherMenuThenDestroys));
  ImportPatch endMenu(Docklet(), "user32.dll", "EndMenu",
                      reinterpret_cast<const void*>(&RecordingEndMenu));
  ASSERT_TRUE(track.active());
  ASSERT_TRUE(endMenu.active());
  DockletInstance* item = Create();
  ASSERT_NE(item, nullptr);
  MenuInMenu menus;
  menus.item = item;
  menus.destroy = destroy_;
  menus.click = click;
  {
    const Current<MenuInMenu> current(&menus);
    const Current<EndCalls> recording(&menus.ends);
    POINT cursor = {0, 0};
    SIZE size = {128, 128};
    EXPECT_EQ(click(item, &cursor, &size), TRUE);
  }
  EXPECT_EQ(menus.endMenusAtDestroy, 1) << "OnDestroy did not end the outer menu";
  ExpectFreedAndUntouched(item);
  EXPECT_TRUE(MouseLocksInPairs()) << "the mouse effect was left locked";
}

// ---- a docklet window that is a child window ----

// The platform makes a child window's top-level ancestor the owner of the dialogs shown
// over it, an owner the dock and its other items share. OnDestroy must still end this
// item's dialogs, and only those: the dock's own dialog, from which it destroys the item,
// stays open until the dock closes it.
struct DockDialog {
  DockletInstance* item = nullptr;
  HWND docklet = nullptr;
  OnDestroyFn destroy = nullptr;
};
const INT_PTR DockDialogAnswer = 7;
INT_PTR CALLBACK DestroyingDockDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetTimer(dialog, 1, 30, nullptr);
      return TRUE;
    case WM_TIMER: {
      KillTimer(dialog, wParam);
      auto d = reinterpret_cast<DockDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (wParam == 1) {
        d->destroy(d->item, d->docklet);
        SetTimer(dialog, 2, 100, nullptr);  // the dock closes its dialog in its own time
      } else {
        EndDialog(dialog, DockDialogAnswer);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

TEST_F(Destroy, ForAChildDockletWindowTheItemsDialogsEndAndNoOtherWindow) {
  enum Dialog { Configuration, About, Chooser, FromTheDocksOwnDialog };
  struct Case {
    Dialog dialog;
    const char* what;
  };
  const Case cases[] = {
      {Configuration, "the configuration dialog"},
      {About, "About"},
      {Chooser, "the real colour chooser over the configuration dialog"},
      {FromTheDocksOwnDialog, "destroyed from the dock's own dialog over the configuration dialog"},
  };
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  auto about = DockletExport<OnDialogFn>("OnAbout");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND child = CreateWindowExW(0, L"STATIC", L"docklet", WS_CHILD | WS_VISIBLE, 0, 0, 128, 128,
                                 window_.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    DockletInstance* item = Create(child);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, child));
    ChooserDestroy watch;
    watch.item = item;
    watch.owner = window_.get();  // the chooser's owner, as the platform makes it
    watch.destroy = destroy_;
    std::unique_ptr<Current<ChooserDestroy>> watching(new Current<ChooserDestroy>(&watch));
    UINT_PTR chooserTimer = 0;
    DockDialog dock;
    dock.item = item;
    dock.docklet = child;
    dock.destroy = destroy_;
    INT_PTR dockAnswer = 0;
    const bool isAbout = c.dialog == About;
    DialogScript script(isAbout ? AboutCaption : ConfigureCaption, {[&](HWND d) {
                          switch (c.dialog) {
                            case Configuration:
                            case About:
                              destroy_(item, child);
                              break;
                            case Chooser:
                              chooserTimer = SetTimer(nullptr, 0, 30, DestroyWhenChooserShows);
                              Press(d, IDC_CHOOSE_COLOR);
                              break;
                            case FromTheDocksOwnDialog:
                              dockAnswer = ShowDockDialog(window_.get(), DestroyingDockDialogProc,
                                                        reinterpret_cast<LPARAM>(&dock));
                              break;
                          }
                        }});
    EXPECT_EQ(isAbout ? about(item) : configure(item), 0);
    if (chooserTimer) KillTimer(nullptr, chooserTimer);
    watching.reset();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut()) << "the item's dialog stayed open after its destruction";
    if (c.dialog == Chooser) {
      EXPECT_TRUE(watch.seen) << "the chooser never showed";
    }
    if (c.dialog == FromTheDocksOwnDialog) {
      EXPECT_EQ(dockAnswer, DockDialogAnswer) << "the dock's own dialog was ended too";
    }
    ExpectFreedAndUntouched(item, child);  // the update timer is the child's
    DestroyWindow(child);
  }
}

}  // namespace
