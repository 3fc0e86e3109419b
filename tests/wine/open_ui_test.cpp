// Which open dialog or menu OnDestroy ends, through the real Kestrune.dll: a dock may make
// dialogs of its own with the docklet's dialog procedures, for this item or another, while
// the item's dialog waits for its window or after it is shown; only the item's own dialog
// ends with the item. And the menu's ending window: message-only, and when it cannot be
// made the menu still ends on its own thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/instance.h"
#include "dockhost/dialog_script.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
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
