// Which open dialog or menu OnDestroy ends, through the real Kestrune.dll: a dock may make
// dialogs of its own with the docklet's dialog procedures, for this item or another, while
// the item's dialog waits for its window or after it is shown; only the item's own dialog
// ends with the item. A configuration dialog the dock makes itself for the item is the
// item's too: OnDestroy ends it, and its record lasts as long as its window. And the
// menu's ending window: message-only, and when it cannot be made the menu still ends on
// its own thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/instance.h"
#include "dockhost/dialog_script.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "dockhost/load_cycle.h"
#include "resources/resource.h"
#include "tests/wine/support.h"

using namespace dockhost;
using namespace testing_support;

namespace {

const wchar_t ConfigureCaption[] = L"Configure Kestrune";
const wchar_t AboutCaption[] = L"About Kestrune v0.1a";

// A dialog the dock makes itself from the DLL's template and with the DLL's own procedure
// (the exported one), modeless and without an owner, for `item` (none: About's), and shown.
HWND MakeDocksDialog(bool about, DockletInstance* item) {
  const DLGPROC procedure = DockletExport<DLGPROC>(about ? "AboutDocklet" : "ConfigureDocklet");
  HWND made = CreateDialogParamW(Docklet(), MAKEINTRESOURCEW(about ? IDD_ABOUT : IDD_CONFIGURE),
                                 nullptr, procedure, reinterpret_cast<LPARAM>(item));
  if (made) ShowWindow(made, SW_SHOWNA);
  return made;
}

// The dock's window, told it is disabled by the item's modal call, makes its dialog there.
// Wine disables the owner before the item's dialog exists, so the item's dialog is still
// waiting for its window then (each such row checks that it did not exist yet).
struct EnableAnswer {
  bool about = false;
  DockletInstance* item = nullptr;
  WNDPROC previous = nullptr;
  HWND made = nullptr;
  bool oursExistedThen = false;
  const wchar_t* oursCaption = nullptr;
};
EnableAnswer* g_enable = nullptr;

LRESULT CALLBACK MakeDialogWhenDisabled(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EnableAnswer* e = g_enable;
  if (e && message == WM_ENABLE && !wParam && !e->made) {
    e->oursExistedThen = FindOwnWindow(L"#32770", e->oursCaption) != nullptr;
    e->made = MakeDocksDialog(e->about, e->item);
  }
  return CallWindowProcW(e ? e->previous : DefWindowProcW, window, message, wParam, lParam);
}

// Closes the item's dialog if it is still open when the modal loop next looks: it should
// have ended inside OnDestroy already, so a still-open one is the fault being looked for.
struct Outlives {
  HWND dialog = nullptr;
  UINT_PTR timer = 0;
  bool outlived = false;
};
Outlives* g_outlives = nullptr;
void CALLBACK CloseAnOutlivingDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  Outlives* o = g_outlives;
  if (!o || !IsWindow(o->dialog)) return;
  o->outlived = true;
  Press(o->dialog, IDCANCEL);
  Press(o->dialog, IDOK);
}

class OpenUi : public DockletItemTest {
 protected:
  TestWindow window_;
};

TEST_F(OpenUi, ADialogTheDockMakesWithOurProcedureIsNeverTakenForTheItemsOwn) {
  enum When { WhileOursWaits, AfterOursIsShown };
  enum Whose { NoItem, AnotherItem, ThisItem };
  struct Case {
    const char* what;
    bool oursIsAbout;
    bool docksIsAbout;
    Whose whose;
    When when;
    // Left open across the destruction, the dock's dialog is checked to be left alone. One of
    // this item's is closed first: what it may do once its item is gone is another question.
    bool keptOpen;
  } cases[] = {
      {"an About while the configuration dialog waits for its window", false, true, NoItem,
       WhileOursWaits, true},
      {"another item's configuration dialog while this one's waits", false, false, AnotherItem,
       WhileOursWaits, true},
      {"a second configuration dialog of the item, after the first was matched", false, false,
       ThisItem, AfterOursIsShown, false},
      {"a second About, after the item's was matched", true, true, NoItem, AfterOursIsShown, true},
  };
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  auto about = DockletExport<OnDialogFn>("OnAbout");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = create_(window_.get(), Docklet(), nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    TestWindow otherWindow;
    DockletInstance* other = nullptr;
    if (c.whose == AnotherItem) {
      other = create_(otherWindow.get(), Docklet(), nullptr, nullptr);
      ASSERT_NE(other, nullptr);
    }
    DockletInstance* const docksFor = c.whose == AnotherItem ? other
                                      : c.whose == ThisItem  ? item
                                                             : nullptr;
    const wchar_t* const oursCaption = c.oursIsAbout ? AboutCaption : ConfigureCaption;

    EnableAnswer answer;
    answer.about = c.docksIsAbout;
    answer.item = docksFor;
    answer.oursCaption = oursCaption;
    if (c.when == WhileOursWaits) {
      answer.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          window_.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MakeDialogWhenDisabled)));
      ASSERT_NE(answer.previous, nullptr);
      g_enable = &answer;
    }
    Outlives watch;
    g_outlives = &watch;
    bool docksShownAtEnd = false;
    // The item's own dialog is the one its docklet window owns; the dock's have no owner.
    DialogScript script(oursCaption,
                        std::vector<DialogScript::OwnedStep>{
                            {window_.get(), [&](HWND ours) {
                               watch.dialog = ours;
                               if (c.when == AfterOursIsShown)
                                 answer.made = MakeDocksDialog(c.docksIsAbout, docksFor);
                               if (!c.keptOpen) DestroyWindow(answer.made);
                               destroy_(item, window_.get());
                               docksShownAtEnd = IsWindowVisible(answer.made) != 0;
                               watch.timer = SetTimer(nullptr, 0, 200, CloseAnOutlivingDialog);
                             }}});
    EXPECT_EQ(c.oursIsAbout ? about(item) : configure(item), 0);
    if (watch.timer) KillTimer(nullptr, watch.timer);
    g_outlives = nullptr;
    if (c.when == WhileOursWaits) {
      g_enable = nullptr;
      SetWindowLongPtrW(window_.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(answer.previous));
      EXPECT_FALSE(answer.oursExistedThen)
          << "the item's dialog existed before it disabled the dock";
    }
    EXPECT_TRUE(script.finished()) << "the item's dialog never showed";
    ASSERT_NE(answer.made, nullptr) << "the dock's dialog was never made";
    EXPECT_FALSE(watch.outlived) << "the item's dialog stayed open after its destruction";
    if (c.keptOpen) {
      EXPECT_TRUE(docksShownAtEnd) << "the destruction ended the dock's dialog";
      DestroyWindow(answer.made);
    }
    if (other) destroy_(other, otherWindow.get());
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
  }
}

// ---- a configuration dialog the dock makes itself for the item ----

// The DLL's frees of the records it was given to watch, seen at its HeapFree import and
// passed on. Workers free records too, so it is shared under a lock.
struct RecordFrees {
  std::mutex mutex;
  std::vector<const void*> watched, freed;
};
RecordFrees g_frees;

bool Contains(const std::vector<const void*>& blocks, const void* block) {
  return std::find(blocks.begin(), blocks.end(), block) != blocks.end();
}

BOOL WINAPI RecordingHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  {
    std::lock_guard<std::mutex> hold(g_frees.mutex);
    if (Contains(g_frees.watched, block)) g_frees.freed.push_back(block);
  }
  return HeapFree(heap, flags, block);  // the test program's own import, not patched
}

// A touch of a freed record or list entry says so and ends the program at once, rather
// than waiting for a debugger to attach.
LONG WINAPI EndAtAFault(EXCEPTION_POINTERS* fault) {
  const EXCEPTION_RECORD* r = fault->ExceptionRecord;
  fprintf(stderr, "FAILED: fault %08lx at %p, touching %p (something freed?)\n", r->ExceptionCode,
          r->ExceptionAddress,
          r->NumberParameters > 1 ? reinterpret_cast<void*>(r->ExceptionInformation[1]) : nullptr);
  fflush(stderr);
  ExitProcess(3);
}

// A dock that shows the item's configuration dialog itself, as its own modeless window
// over the docklet window, with the DLL's exported procedure and the item as lParam. A
// modeless dialog that has been ended stays a window until the dock destroys it, so what
// the DLL leaves on it and when it lets go of the record can both be seen.
class DocksConfigDialog : public DockletItemTest {
 protected:
  void SetUp() override {
    DockletItemTest::SetUp();
    if (HasFatalFailure()) return;
    static const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(EndAtAFault);
    (void)previous;
    ASSERT_TRUE(frees_.active()) << "no HeapFree among the DLL's imports";
    ASSERT_TRUE(WriteDockletFolder(dir_, "Docklets\\Kestrune\\", "Big"));
    ASSERT_TRUE(WriteDockletFolder(dir_));
  }
  void TearDown() override {
    dockhost::SetHook(nullptr);
    std::lock_guard<std::mutex> hold(g_frees.mutex);
    g_frees.watched.clear();
    g_frees.freed.clear();
    DockletItemTest::TearDown();
  }

  // A new item whose first face has been handed over, its record watched.
  DockletInstance* Create() {
    DockletInstance* item = create_(window_.get(), Docklet(), nullptr, nullptr);
    if (!item) return nullptr;
    {
      // A new record may be where an earlier case's was freed.
      std::lock_guard<std::mutex> hold(g_frees.mutex);
      g_frees.freed.erase(std::remove(g_frees.freed.begin(), g_frees.freed.end(), item),
                          g_frees.freed.end());
      g_frees.watched.push_back(item);
    }
    EXPECT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
    return item;
  }

  static bool Freed(const DockletInstance* item) {
    std::lock_guard<std::mutex> hold(g_frees.mutex);
    return Contains(g_frees.freed, item);
  }

  HWND MakeDialog(DockletInstance* item) {
    HWND made = CreateDialogParamW(Docklet(), MAKEINTRESOURCEW(IDD_CONFIGURE), window_.get(),
                                   DockletExport<DLGPROC>("ConfigureDocklet"),
                                   reinterpret_cast<LPARAM>(item));
    if (made) ShowWindow(made, SW_SHOWNA);
    return made;
  }

  TestWindow window_;
  ImportPatch frees_{Docklet(), "kernel32.dll", "HeapFree",
                     reinterpret_cast<const void*>(&RecordingHeapFree)};
};

// The calls recorded after the first `from`, by name.
std::string CallNamesAfter(size_t from) {
  const std::vector<dockhost::Call> all = dockhost::Calls();
  std::string names;
  for (size_t i = from; i < all.size(); ++i) names += all[i].function + " ";
  return names;
}

// The dock runs its messages inside its answers, so OnDestroy can come from inside one
// of them while the dialog's handler is under way below: in the folder answers of its
// WM_INITDIALOG, or in OK's switch to another set. The handler reads the record after
// the answer returns, and the dock may still send the window messages until it destroys
// it: the record is freed only once the window is gone, and the dock is asked nothing
// more from the moment OnDestroy returned.
TEST_F(DocksConfigDialog, DestroyedInsideADockAnswerTheRecordLastsUntilTheWindowGoes) {
  enum Moment { Opening, OkWithAnotherSet };
  struct Case {
    const char* function;  // destroyed inside its first call once the moment has come
    Moment moment;
    const char* what;
  } cases[] = {
      {"DockletGetRootFolder", Opening, "its WM_INITDIALOG, at the root folder"},
      {"DockletGetRelativeFolder", Opening, "its WM_INITDIALOG, at the relative folder"},
      {"DockletSetImageFile", OkWithAnotherSet, "OK with another set, at its background"},
      {"DockletLoadGDIPlusImage", OkWithAnotherSet, "OK with another set, at its first picture"},
  };
  const DWORD self = GetCurrentThreadId();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    bool armed = false, destroyed = false, freedInsideOnDestroy = false;
    size_t callsAtReturn = 0;
    // Workers call the dock too; only this thread's calls are the dialog's.
    dockhost::SetHook([&](const dockhost::Call& call) {
      if (call.thread != self || !armed || destroyed || call.function != c.function) return;
      destroyed = true;
      destroy_(item, window_.get());
      freedInsideOnDestroy = Freed(item);
      callsAtReturn = dockhost::Calls().size();
    });
    armed = c.moment == Opening;
    HWND dialog = MakeDialog(item);
    ASSERT_NE(dialog, nullptr);
    if (c.moment == OkWithAnotherSet) {
      armed = true;
      Pick(dialog, IDC_IMAGE_SET, L"Big");
      Press(dialog, IDOK);
    }
    ASSERT_TRUE(destroyed) << "the dock was never asked " << c.function;
    EXPECT_FALSE(freedInsideOnDestroy) << "freed under the dialog's handler";
    EXPECT_FALSE(Freed(item)) << "freed after the handler, while the dialog is still a window";
    EXPECT_TRUE(IsWindow(dialog));
    DestroyWindow(dialog);
    EXPECT_TRUE(WaitUntil([&] { return Freed(item); })) << "not freed once the dialog went";
    dockhost::SetHook(nullptr);
    EXPECT_EQ(CallNamesAfter(callsAtReturn), "") << "asked after OnDestroy returned";
    // The picture loaded just before the destruction is given back with the rest.
    const dockhost::ImageStats images = dockhost::Images();
    EXPECT_EQ(images.deletedWithFree, images.made);
    EXPECT_EQ(images.deletedTwice, 0);
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
  }
}

struct Destruction {
  OnDestroyFn destroy;
  DockletInstance* item;
  HWND window;
};
DWORD WINAPI DestroyOnItsThread(LPVOID parameter) {
  auto d = static_cast<Destruction*>(parameter);
  d->destroy(d->item, d->window);
  return 0;
}

// The dialog's window outlives its end until the dock destroys it, and the dock (or a
// docklet of its own) may look up the instance under the property the dialog was given:
// once OnDestroy has ended the dialog, "lpData" no longer names a record that will be
// freed. From another thread the end is posted, and comes when the dialog's thread next
// looks at its messages.
TEST_F(DocksConfigDialog, OnceOnDestroyHasEndedItItsWindowNamesNoInstance) {
  enum From { DialogsThread, AnotherThread };
  struct Case {
    From from;
    const char* what;
  } cases[] = {
      {DialogsThread, "OnDestroy on the dialog's thread"},
      {AnotherThread, "OnDestroy on another thread"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    HWND dialog = MakeDialog(item);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(GetPropW(dialog, L"lpData"), item);
    if (c.from == DialogsThread) {
      destroy_(item, window_.get());
    } else {
      Destruction d = {destroy_, item, window_.get()};
      const OwnedHandle thread(CreateThread(nullptr, 0, DestroyOnItsThread, &d, 0, nullptr));
      ASSERT_TRUE(thread.valid());
      ASSERT_TRUE(
          WaitUntil([&] { return WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0; }));
      // What OnDestroy posted is in the queue by now.
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog)) << "OnDestroy did not end the dialog";
    EXPECT_EQ(GetPropW(dialog, L"lpData"), nullptr) << "the ended dialog still names the instance";
    DestroyWindow(dialog);
    EXPECT_TRUE(WaitUntil([&] { return Freed(item); })) << "not freed once the dialog went";
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
  }
}

// A dock may send WM_INITDIALOG again (to show the dialog afresh, for the item or for
// none): the dialog then starts over with a record of its own, and the first one's, with
// its place on the item's list and its hold on the item, goes. Counted by an exact walk
// of the process's heaps in rounds, the round that grew least judged (the platform takes
// some kilobytes once, at a moment of its own choosing); then the item still goes with
// its OnDestroy.
TEST_F(DocksConfigDialog, ASecondInitDialogThenItsCloseKeepNothingAndTheItemStillGoes) {
  struct Case {
    bool secondForTheItem;  // or for none
    const char* what;
  } cases[] = {
      {true, "the second WM_INITDIALOG for the item"},
      {false, "the second WM_INITDIALOG for no item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockletInstance* item = Create();
    ASSERT_NE(item, nullptr);
    const LPARAM second = c.secondForTheItem ? reinterpret_cast<LPARAM>(item) : 0;
    auto open = [&](int times) {
      for (int i = 0; i < times; ++i) {
        HWND dialog = MakeDialog(item);
        if (!dialog) return false;
        SendMessageW(dialog, WM_INITDIALOG, 0, second);
        DestroyWindow(dialog);
      }
      return true;
    };
    const int Openings = 15;
    const HeapGrowth heap = LeastHeapGrowth(open, 3, 4, Openings);
    ASSERT_TRUE(heap.ran);
    EXPECT_LE(heap.least, 128) << "heap bytes kept by each round of " << Openings
                               << " dialogs: " << heap.grown;
    destroy_(item, window_.get());
    EXPECT_TRUE(WaitUntil([&] { return Freed(item); })) << "the item was never freed";
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
  }
}

// ---- the menu's ending window ----

// Top-level windows of class STATIC of this thread, and those that are message-only.
struct StaticWindows {
  int topLevel = 0, messageOnly = 0;
};
BOOL CALLBACK CountTopLevelStatic(HWND window, LPARAM count) {
  wchar_t name[16] = L"";
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
      GetClassNameW(window, name, 16) && lstrcmpiW(name, L"STATIC") == 0)
    ++*reinterpret_cast<int*>(count);
  return TRUE;
}
StaticWindows CountStaticWindows() {
  StaticWindows n;
  EnumWindows(CountTopLevelStatic, reinterpret_cast<LPARAM>(&n.topLevel));
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, L"STATIC", nullptr); w;
       w = FindWindowExW(HWND_MESSAGE, w, L"STATIC", nullptr))
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) ++n.messageOnly;
  return n;
}

// Acts from a thread timer, which only the menu's own loop dispatches here; a menu still
// open long after is closed from it and counts as a fault.
struct InsideMenu {
  enum What { Destroys, CountsWindows } what = Destroys;
  DockletInstance* item = nullptr;
  HWND window = nullptr;
  OnDestroyFn destroy = nullptr;
  int ticks = 0;
  bool acted = false, outlived = false;
  StaticWindows during;
};
InsideMenu* g_inside = nullptr;
void CALLBACK ActInsideTheMenu(HWND, UINT, UINT_PTR, DWORD) {
  InsideMenu& m = *g_inside;
  ++m.ticks;
  if (!m.acted) {
    m.acted = true;
    if (m.what == InsideMenu::Destroys) {
      m.destroy(m.item, m.window);
    } else {
      m.during = CountStaticWindows();
      EndMenu();
    }
  } else if (m.ticks == 20 && !m.outlived) {
    m.outlived = true;
    EndMenu();
  }
}

// Opens the item's menu with `inside` acting in its loop; the click's answer.
BOOL ClickWithInsideMenu(DockletInstance* item, HWND window, InsideMenu* inside) {
  auto click = DockletExport<OnClickFn>("OnRightButtonClick");
  inside->item = item;
  inside->window = window;
  g_inside = inside;
  SetForegroundWindow(window);
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, ActInsideTheMenu);
  POINT cursor = {10, 10};
  SIZE size = {128, 128};
  const BOOL answer = click(item, &cursor, &size);
  KillTimer(nullptr, timer);
  g_inside = nullptr;
  return answer;
}

int g_windowsRefused = 0;
HWND WINAPI RefuseWindow(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU,
                         HINSTANCE, LPVOID) {
  ++g_windowsRefused;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

TEST_F(OpenUi, WithoutItsEndingWindowTheMenuIsStillEndedOnItsOwnThread) {
  DockletInstance* item = create_(window_.get(), Docklet(), nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
  ImportPatch refuse(Docklet(), "user32.dll", "CreateWindowExW",
                     reinterpret_cast<const void*>(&RefuseWindow));
  ASSERT_TRUE(refuse.active());
  g_windowsRefused = 0;
  InsideMenu inside;
  inside.what = InsideMenu::Destroys;
  inside.destroy = destroy_;
  EXPECT_EQ(ClickWithInsideMenu(item, window_.get(), &inside), TRUE);
  EXPECT_EQ(g_windowsRefused, 1) << "the menu did not ask for its ending window";
  ASSERT_TRUE(inside.acted) << "the menu's loop never ran the timer";
  EXPECT_FALSE(inside.outlived) << "the menu stayed open after its item was destroyed";
  int locks = 0;
  for (const dockhost::Call& call : dockhost::CallsOf("DockletLockMouseEffect"))
    locks += call.flag ? 1 : -1;
  EXPECT_EQ(locks, 0) << "the mouse effect was left locked";
}

TEST_F(OpenUi, TheMenusEndingWindowIsMessageOnly) {
  DockletInstance* item = create_(window_.get(), Docklet(), nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  const StaticWindows before = CountStaticWindows();
  InsideMenu inside;
  inside.what = InsideMenu::CountsWindows;
  EXPECT_EQ(ClickWithInsideMenu(item, window_.get(), &inside), TRUE);
  ASSERT_TRUE(inside.acted) << "the menu's loop never ran the timer";
  EXPECT_FALSE(inside.outlived);
  EXPECT_EQ(inside.during.topLevel, before.topLevel)
      << "a top-level window of ours during the menu";
  EXPECT_EQ(inside.during.messageOnly, before.messageOnly + 1) << "no message-only ending window";
  const StaticWindows after = CountStaticWindows();
  EXPECT_EQ(after.topLevel, before.topLevel);
  EXPECT_EQ(after.messageOnly, before.messageOnly) << "the ending window outlived the menu";
  destroy_(item, window_.get());
}

}  // namespace
