// The right-click menu, linked in: what it appends, where it opens, the mouse-effect
// lock around it, and what each choice does. The platform's menu is answered through
// the test program's own import table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/label_bits.h"
#include "core/settings.h"
#include "dockhost/dialog_script.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "resources/resource.h"
#include "tests/wine/support.h"
#include "ui/about.h"
#include "ui/config_dialog.h"
#include "ui/context_menu.h"
#include "ui/menu_model.h"
#include "update/worker.h"

using namespace testing_support;

namespace {

// Drives the right-click menu without a user and checks what it did. The replacements installed in
// the import tables write every call into shared globals, and the one for TrackPopupMenu returns
// g_choice as if the user had picked that id. Most tests call ShowContextMenu directly through a
// fixture that clears the globals, installs the replacements and stores the real functions they
// forward to; this has to happen before the first click. The last two tests go through the DLL's
// own export and patch the DLL's table instead, the second of them changing the item while its
// menu is still open.
struct Appended {
  HMENU menu;
  UINT flags;
  UINT_PTR id;
  std::wstring text;
};

// Arguments of one TrackPopupMenu call. The rectangle is kept as a bare pointer, so it may only be
// compared with null, not read after the call.
struct Tracked {
  HMENU menu;
  UINT flags;
  int x, y, reserved;
  HWND owner;
  const RECT* rect;
};

// Arguments of one DialogBoxParamW call. The template name is stored as an integer because
// resource ids travel in that pointer, which lets a test compare it with IDD_CONFIGURE or
// IDD_ABOUT.
struct DialogShown {
  HINSTANCE module;
  UINT_PTR templateId;
  HWND owner;
  DLGPROC proc;
  LPARAM parameter;
};

// Everything the menu did, in order, from the patched platform calls and the host.
std::vector<std::string> g_events;
std::vector<Appended> g_appended;
std::vector<Tracked> g_tracked;
std::vector<DialogShown> g_dialogs;
// Handle given out by the real CreatePopupMenu. Tests compare it with the handles appended to,
// tracked and destroyed, to show that a single menu goes through all the steps.
HMENU g_createdMenu = nullptr;
HMENU g_destroyedMenu = nullptr;
// Id that ChooseFromMenu hands back; 0 is what TrackPopupMenu returns under TPM_RETURNCMD when
// nothing was picked.
int g_choice = 0;
int g_threadsStarted = 0;

using CreatePopupMenuFn = HMENU(WINAPI*)();
using AppendMenuWFn = BOOL(WINAPI*)(HMENU, UINT, UINT_PTR, LPCWSTR);
using DestroyMenuFn = BOOL(WINAPI*)(HMENU);
// The real functions behind the recorders. They stay null until a test reads them from its
// patches, so a recorder that forwards must not run before that.
CreatePopupMenuFn g_realCreate;
AppendMenuWFn g_realAppend;
DestroyMenuFn g_realDestroy;

// A real menu is made, so that the forwarded append and destroy calls work on a valid handle.
HMENU WINAPI RecordCreatePopupMenu() {
  g_createdMenu = g_realCreate();
  g_events.push_back("CreatePopupMenu");
  return g_createdMenu;
}
BOOL WINAPI RecordAppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  g_events.push_back("AppendMenuW");
  // A null text is recorded as "(null)", both because a wstring cannot be built from null and so
  // that it differs from the empty text expected of separators.
  g_appended.push_back({menu, flags, id, text ? text : L"(null)"});
  return g_realAppend(menu, flags, id, text);
}
// A fixed position gives the tests exact numbers to find again in the TrackPopupMenu arguments,
// wherever the real pointer is.
BOOL WINAPI FixedCursorPos(POINT* point) {
  g_events.push_back("GetCursorPos");
  point->x = 321;
  point->y = 654;
  return TRUE;
}
BOOL WINAPI ChooseFromMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                           const RECT* rect) {
  g_events.push_back("TrackPopupMenu");
  g_tracked.push_back({menu, flags, x, y, reserved, owner, rect});
  // The BOOL carries a menu id here, as it does with TPM_RETURNCMD. No menu loop runs, so the
  // click goes on at once.
  return g_choice;
}
BOOL WINAPI RecordDestroyMenu(HMENU menu) {
  g_events.push_back("DestroyMenu");
  g_destroyedMenu = menu;
  return g_realDestroy(menu);
}
// Returns at once without opening anything; a real modal dialog would hold the test until someone
// closed it.
INT_PTR WINAPI RecordDialog(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc,
                            LPARAM parameter) {
  g_events.push_back("DialogBoxParamW");
  g_dialogs.push_back({module, reinterpret_cast<UINT_PTR>(name), owner, proc, parameter});
  return 0;
}
// An update is a worker thread; none is made, so the count is all that happens. Threads
// of anything else (the test framework's own) are made as asked.
using CreateThreadFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                       LPVOID, DWORD, LPDWORD);
CreateThreadFn g_realCreateThread;
// Null makes CountThread treat every thread started through the patched import as an update.
LPTHREAD_START_ROUTINE g_updateWorker;  // the worker's start address in the patched module
HANDLE WINAPI CountThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                          LPVOID parameter, DWORD flags, LPDWORD id) {
  // With g_updateWorker set, a thread with any other start address is passed to the real function
  // and is not counted. With it null, the first test fails and every start falls through to the
  // counter.
  if (g_updateWorker && start != g_updateWorker) return g_realCreateThread(sa, stack, start, parameter, flags, id);
  g_events.push_back("CreateThread");
  ++g_threadsStarted;
  // Null is CreateThread's failure value: the caller gets no handle, and no worker runs that could
  // still use the item when the test frees it.
  return nullptr;
}

class ContextMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    dockhost::Reset();
    g_events.clear();
    g_appended.clear();
    g_tracked.clear();
    g_dialogs.clear();
    g_createdMenu = g_destroyedMenu = nullptr;
    g_choice = 0;
    g_threadsStarted = 0;
    // Fatal, because with a patch not in place the real menu or dialog could open and block the
    // run, and the originals read below would be of no use.
    ASSERT_TRUE(create_.active() && append_.active() && cursor_.active() && track_.active() &&
                destroy_.active() && dialog_.active() && thread_.active());
    g_realCreate = create_.original<CreatePopupMenuFn>();
    g_realAppend = append_.original<AppendMenuWFn>();
    g_realDestroy = destroy_.original<DestroyMenuFn>();
    g_realCreateThread = thread_.original<CreateThreadFn>();
    // Limits the count to threads that begin at the update worker linked into this program.
    g_updateWorker = UpdateWorker;
    // Adds the lock and unlock to the same list as the platform calls, so their order relative to
    // the menu's steps can be checked. Other host calls are left out of the list.
    dockhost::SetHook([](const dockhost::Call& call) {
      if (call.function == "DockletLockMouseEffect")
        g_events.push_back(call.flag ? "Lock" : "Unlock");
    });
    item_ = NewInstanceRecord();
    ASSERT_NE(item_, nullptr);
    item_->dockletWindow = window_.get();
    item_->moduleInstance = GetModuleHandleW(nullptr);
    SetDefaultSettings(item_);
  }
  void TearDown() override {
    dockhost::Reset();
    FreeInstanceRecord(item_);
  }

  // Opens the menu with the user choosing `id` (0: dismissed).
  void Click(int id) {
    // Set first, because ChooseFromMenu reads it from inside ShowContextMenu.
    g_choice = id;
    ShowContextMenu(item_, {ConfigDialogProc, AboutDialogProc});
  }

  // Declared before the patches because members are initialised in declaration order and each
  // patch needs this handle. The patches are thus made before SetUp asks whether they are active.
  HMODULE self_ = GetModuleHandleW(nullptr);
  ImportPatch create_{self_, "user32.dll", "CreatePopupMenu",
                      reinterpret_cast<void*>(RecordCreatePopupMenu)};
  ImportPatch append_{self_, "user32.dll", "AppendMenuW", reinterpret_cast<void*>(RecordAppendMenuW)};
  ImportPatch cursor_{self_, "user32.dll", "GetCursorPos", reinterpret_cast<void*>(FixedCursorPos)};
  ImportPatch track_{self_, "user32.dll", "TrackPopupMenu", reinterpret_cast<void*>(ChooseFromMenu)};
  ImportPatch destroy_{self_, "user32.dll", "DestroyMenu", reinterpret_cast<void*>(RecordDestroyMenu)};
  ImportPatch dialog_{self_, "user32.dll", "DialogBoxParamW", reinterpret_cast<void*>(RecordDialog)};
  ImportPatch thread_{self_, "kernel32.dll", "CreateThread", reinterpret_cast<void*>(CountThread)};
  TestWindow window_;
  DockletInstance* item_ = nullptr;
};

// The thread's message-only windows (the menu keeps one while it is open).
int MessageOnlyWindowsOfThisThread() {
  int n = 0;
  // Passing the last window found continues the search after it, until null ends the list.
  // Message-only windows of other threads turn up as well, hence the comparison of thread ids.
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
    n += GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId();
  return n;
}

TEST_F(ContextMenu, BuildsTheTenEntriesShowsThemAtTheCursorAndCleansUpFirst) {
  item_->showTitle = 1;
  item_->showLeadingZeros = 0;
  item_->labelData = LabelHidden;
  // Taken as a baseline, since the thread may own message-only windows that have nothing to do
  // with the menu.
  const int windowsBefore = MessageOnlyWindowsOfThisThread();
  Click(0);
  EXPECT_EQ(MessageOnlyWindowsOfThisThread(), windowsBefore) << "the menu left a window behind";

  // The whole list is compared, so an extra, absent or misplaced step fails. The position is read
  // before the lock, the unlock comes before the menu is destroyed, and a dismissed menu is
  // followed by neither a dialog nor a thread.
  const std::vector<std::string> order = {
      "CreatePopupMenu", "AppendMenuW", "AppendMenuW", "AppendMenuW", "AppendMenuW",
      "AppendMenuW",     "AppendMenuW", "AppendMenuW", "AppendMenuW", "AppendMenuW",
      "AppendMenuW",     "GetCursorPos", "Lock",       "TrackPopupMenu", "Unlock",
      "DestroyMenu"};
  EXPECT_EQ(g_events, order);

  // Separators use up ids too, so the ids run from 1 to 10 and an entry's index is its id less
  // one. MF_STRING is 0, so an unmarked entry has no flag bits and a marked one has just
  // MF_CHECKED.
  struct Entry {
    UINT flags;
    UINT_PTR id;
    const wchar_t* text;
  } expected[] = {
      {MF_STRING, 1, L"Kestrune Settings..."},
      {MF_STRING, 2, L"Update Now"},
      {MF_STRING, 3, L"About Kestrune"},
      {MF_SEPARATOR, 4, L""},
      {MF_CHECKED, 5, L"Show Title"},
      {MF_STRING, 6, L"Show Leading Zeros"},
      {MF_SEPARATOR, 7, L""},
      {MF_STRING, 8, L"Show Title at Docklet Label"},
      {MF_STRING, 9, L"Show Uptime at Docklet Label"},
      {MF_CHECKED, 10, L"Hide Docklet Label"},
  };
  // Fatal, since the loop below indexes ten elements.
  ASSERT_EQ(g_appended.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_appended[i].menu, g_createdMenu);
    EXPECT_EQ(g_appended[i].flags, expected[i].flags);
    EXPECT_EQ(g_appended[i].id, expected[i].id);
    EXPECT_EQ(g_appended[i].text, expected[i].text);
  }

  ASSERT_EQ(g_tracked.size(), 1u);
  EXPECT_EQ(g_tracked[0].menu, g_createdMenu);
  // TPM_RETURNCMD alone: the chosen id comes back as the return value, which is what the code acts
  // on.
  EXPECT_EQ(g_tracked[0].flags, UINT(TPM_RETURNCMD));
  EXPECT_EQ(g_tracked[0].x, 321);
  EXPECT_EQ(g_tracked[0].y, 654);
  EXPECT_EQ(g_tracked[0].reserved, 0);
  EXPECT_EQ(g_tracked[0].owner, window_.get());
  EXPECT_EQ(g_tracked[0].rect, nullptr);
  EXPECT_EQ(g_destroyedMenu, g_createdMenu);
  for (const dockhost::Call& call : dockhost::CallsOf("DockletLockMouseEffect"))
    EXPECT_EQ(call.window, window_.get());
}

TEST_F(ContextMenu, EachChoiceChangesTheSettingsAndStartsOneUpdate) {
  // Settings before the click, the id chosen, and the settings expected after it. The title and
  // zeros switches turn any nonzero value into 0 and 0 into 1, so 5 becomes 0 and 3 becomes 0.
  // Choosing title or uptime replaces the other one and keeps LabelHidden: LabelHidden with
  // MenuLabelUptime gives LabelUptime | LabelHidden. Hiding flips the LabelHidden bit and leaves
  // the rest.
  struct Case {
    int showTitle, leadingZeros, labelData;
    int id;
    int afterTitle, afterZeros, afterLabel;
    bool update;
  } cases[] = {
      {1, 0, LabelUptime, 0, 1, 0, LabelUptime, false},                   // dismissed
      {1, 0, LabelUptime, MenuUpdateNow, 1, 0, LabelUptime, true},        // Update Now
      {1, 0, LabelUptime, MenuFirstSeparator, 1, 0, LabelUptime, false},  // separators
      {1, 0, LabelUptime, MenuSecondSeparator, 1, 0, LabelUptime, false},
      {1, 0, LabelUptime, 11, 1, 0, LabelUptime, false},  // an id the menu never had
      {5, 0, LabelUptime, MenuShowTitle, 0, 0, LabelUptime, true},
      {0, 0, LabelUptime, MenuShowTitle, 1, 0, LabelUptime, true},
      {1, 0, LabelUptime, MenuShowLeadingZeros, 1, 1, LabelUptime, true},
      {1, 3, LabelUptime, MenuShowLeadingZeros, 1, 0, LabelUptime, true},
      {1, 0, LabelHidden, MenuLabelTitle, 1, 0, LabelTitle | LabelHidden, true},
      {1, 0, LabelHidden, MenuLabelUptime, 1, 0, LabelUptime | LabelHidden, true},
      {1, 0, LabelHidden, MenuHideLabel, 1, 0, 0, true},
      {1, 0, LabelTitle | LabelUptime, MenuLabelTitle, 1, 0, LabelTitle, true},
      {1, 0, LabelTitle | LabelUptime, MenuLabelUptime, 1, 0, LabelUptime, true},
      {1, 0, LabelTitle, MenuHideLabel, 1, 0, LabelTitle | LabelHidden, true},
      {1, 0, LabelTitle | LabelHidden, MenuHideLabel, 1, 0, LabelTitle, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " from " + std::to_string(c.showTitle) + "/" +
                 std::to_string(c.leadingZeros) + "/" + std::to_string(c.labelData));
    item_->showTitle = c.showTitle;
    item_->showLeadingZeros = c.leadingZeros;
    item_->labelData = c.labelData;
    // Cleared for each case so that the last event below belongs to this click.
    g_events.clear();
    g_threadsStarted = 0;
    Click(c.id);
    EXPECT_EQ(item_->showTitle, c.afterTitle);
    EXPECT_EQ(item_->showLeadingZeros, c.afterZeros);
    EXPECT_EQ(item_->labelData, c.afterLabel);
    EXPECT_EQ(g_threadsStarted, c.update ? 1 : 0);
    if (c.update) {
      EXPECT_EQ(g_events.back(), "CreateThread");  // after the menu is gone
    }
    // The dialog list is not cleared between cases, so this covers all clicks made so far.
    EXPECT_TRUE(g_dialogs.empty());
  }
}

TEST_F(ContextMenu, MarksFollowTheSettingsAtEveryClick) {
  // The five marks expected for each set of settings. Any nonzero switch counts as on, so 5 and -1
  // are both checked, and the three label bits are marked independently, even all at once.
  struct Case {
    int showTitle, leadingZeros, labelData;
    UINT title, zeros, labelTitle, labelUptime, hidden;
  } cases[] = {
      {0, 0, 0, MF_STRING, MF_STRING, MF_STRING, MF_STRING, MF_STRING},
      {5, -1, LabelTitle | LabelUptime, MF_CHECKED, MF_CHECKED, MF_CHECKED, MF_CHECKED, MF_STRING},
      {0, 1, LabelHidden, MF_STRING, MF_CHECKED, MF_STRING, MF_STRING, MF_CHECKED},
      {1, 0, LabelTitle | LabelUptime | LabelHidden, MF_CHECKED, MF_STRING, MF_CHECKED, MF_CHECKED,
       MF_CHECKED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labelData);
    item_->showTitle = c.showTitle;
    item_->showLeadingZeros = c.leadingZeros;
    item_->labelData = c.labelData;
    // Without this the indices below would still point at the entries of the first click.
    g_appended.clear();
    Click(0);
    ASSERT_EQ(g_appended.size(), 10u);
    // Index is id less one: 4 and 5 are the two switches, 7 to 9 the label entries; 3 and 6 are
    // separators.
    EXPECT_EQ(g_appended[4].flags, c.title);
    EXPECT_EQ(g_appended[5].flags, c.zeros);
    EXPECT_EQ(g_appended[7].flags, c.labelTitle);
    EXPECT_EQ(g_appended[8].flags, c.labelUptime);
    EXPECT_EQ(g_appended[9].flags, c.hidden);
  }
}

TEST_F(ContextMenu, TwiceInARowTogglesBackAndForth) {
  item_->labelData = LabelTitle;
  Click(MenuHideLabel);
  EXPECT_EQ(item_->labelData, LabelTitle | LabelHidden);
  Click(MenuHideLabel);
  EXPECT_EQ(item_->labelData, LabelTitle);
  // An odd nonzero start shows that toggling does not restore the old value: 5 goes to 0, then to
  // 1.
  item_->showTitle = 5;
  Click(MenuShowTitle);
  EXPECT_EQ(item_->showTitle, 0);
  Click(MenuShowTitle);
  EXPECT_EQ(item_->showTitle, 1);
}

TEST_F(ContextMenu, SettingsAndAboutOpenTheirDialogsAfterTheMenuAndStartNoUpdate) {
  // About has withInstance false, so its parameter and procedure are not compared; template,
  // module and owner are checked for both dialogs.
  struct Case {
    int id;
    UINT_PTR templateId;
    bool withInstance;
  } cases[] = {{MenuConfigure, IDD_CONFIGURE, true}, {MenuAbout, IDD_ABOUT, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    g_events.clear();
    g_dialogs.clear();
    g_threadsStarted = 0;
    item_->labelData = LabelUptime;
    Click(c.id);
    ASSERT_EQ(g_dialogs.size(), 1u);
    EXPECT_EQ(g_dialogs[0].templateId, c.templateId);
    EXPECT_EQ(g_dialogs[0].module, item_->moduleInstance);
    EXPECT_EQ(g_dialogs[0].owner, window_.get());
    if (c.withInstance) {
      EXPECT_EQ(g_dialogs[0].parameter, reinterpret_cast<LPARAM>(item_));
      EXPECT_EQ(reinterpret_cast<void*>(g_dialogs[0].proc),
                reinterpret_cast<void*>(ConfigDialogProc));
    }
    // The menu is destroyed and the mouse effect unlocked before the dialog opens.
    ASSERT_GE(g_events.size(), 3u);
    // Counted from the end, so the check does not depend on how many entries were appended before.
    EXPECT_EQ(g_events[g_events.size() - 3], "Unlock");
    EXPECT_EQ(g_events[g_events.size() - 2], "DestroyMenu");
    EXPECT_EQ(g_events.back(), "DialogBoxParamW");
    EXPECT_EQ(g_threadsStarted, 0);
    EXPECT_EQ(item_->labelData, LabelUptime);
  }
}

TEST_F(ContextMenu, NoInstanceShowsNoMenuAndStillAnswersTrue) {
  ShowContextMenu(nullptr, {ConfigDialogProc, AboutDialogProc});
  EXPECT_TRUE(g_events.empty());
  // This call runs in the DLL, whose imports are not patched here, so the check after it looks at
  // the host's record of calls instead of g_events.
  EXPECT_EQ(DockletExport<OnClickFn>("OnRightButtonClick")(nullptr, nullptr, nullptr), TRUE);
  EXPECT_TRUE(dockhost::Calls().empty());
}

// Through the real DLL's export: the same menu, answered through its own import table.
TEST(ContextMenuExport, TheDllsEntryPointIsTheSameMenu) {
  ASSERT_NE(Docklet(), nullptr);
  auto click = DockletExport<OnClickFn>("OnRightButtonClick");
  ASSERT_NE(click, nullptr);
  dockhost::Reset();
  g_appended.clear();
  g_tracked.clear();
  g_events.clear();
  // The DLL resolves its calls through its own table, so patches on the test program's table would
  // not reach it. Creating the menu, reading the cursor and destroying the menu stay real here.
  ImportPatch append(Docklet(), "user32.dll", "AppendMenuW",
                     reinterpret_cast<void*>(RecordAppendMenuW));
  ImportPatch track(Docklet(), "user32.dll", "TrackPopupMenu",
                    reinterpret_cast<void*>(ChooseFromMenu));
  // Counting the update instead of starting it also means no worker holds the record when it is
  // freed below.
  ImportPatch thread(Docklet(), "kernel32.dll", "CreateThread", reinterpret_cast<void*>(CountThread));
  ASSERT_TRUE(append.active() && track.active() && thread.active());
  // The recorders are shared with the fixture, so the originals they forward to must now be the
  // ones taken from the DLL's patches.
  g_realAppend = append.original<AppendMenuWFn>();
  g_realCreateThread = thread.original<CreateThreadFn>();
  // Any thread the DLL starts is an update.
  g_updateWorker = nullptr;
  DockletInstance* item = NewInstanceRecord();
  TestWindow window;
  item->dockletWindow = window.get();
  SetDefaultSettings(item);
  g_choice = MenuLabelUptime;
  g_threadsStarted = 0;
  // Uptime should replace the title bit while the hidden bit stays, giving LabelUptime |
  // LabelHidden.
  item->labelData = LabelTitle | LabelHidden;
  EXPECT_EQ(click(item, nullptr, nullptr), TRUE);
  EXPECT_EQ(g_appended.size(), 10u);
  EXPECT_EQ(g_tracked.size(), 1u);
  EXPECT_EQ(item->labelData, LabelUptime | LabelHidden);
  EXPECT_EQ(g_threadsStarted, 1);
  // Filtered by window, so both the lock and the unlock must have named the item's own window.
  auto locks = dockhost::CallsOf("DockletLockMouseEffect", window.get());
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].flag, 1);
  EXPECT_EQ(locks[1].flag, 0);
  FreeInstanceRecord(item);
  dockhost::Reset();
}

// The dock runs its own messages inside the menu's loop, and one of them may change the
// item meanwhile: OK in the item's settings dialog, or a choice in a second menu of the
// item's. The menu's own choice then applies to the settings as they are once its loop
// is over, and the change made meanwhile stays. Seen from the dock: the settings the item
// saves afterwards.
struct WhileTheMenuIsOpen {
  // Menus tracked so far. It is not lowered when a menu returns, so it ends at 2 when a second
  // menu was opened and at 1 otherwise.
  int depth = 0;
  std::function<void()> change;  // run inside the first menu's loop
  int outerChoice = 0, innerChoice = 0;
};
// TrackPopupMenu has no parameter for a test's own data, so its replacement finds the current case
// here. It is set only around the click.
WhileTheMenuIsOpen* g_whileOpen = nullptr;
BOOL WINAPI ChangeWhileTheMenuIsOpen(HMENU, UINT, int, int, int, HWND, const RECT*) {
  WhileTheMenuIsOpen& w = *g_whileOpen;
  // The first call sees 0 and goes on to make the change; a call nested inside that change sees 1
  // and returns the second menu's choice without making it again.
  if (w.depth++ > 0) return w.innerChoice;
  // Must finish before the outer choice is returned, since the test is about a change that comes
  // before that choice is applied.
  w.change();
  return w.outerChoice;
}

TEST(ContextMenuExport, AChangeMadeWhileTheMenuIsOpenSurvivesItsChoice) {
  enum Change { SecondMenu, SettingsDialog };
  // In the first case the item starts at title 1, zeros 0. The second menu sets zeros to 1, then
  // the first menu turns the title to 0, so 0 and 1 are saved. Settings copied before the menu
  // opened and written back afterwards would save zeros as 0 and fail.
  struct Case {
    Change change;
    int inner, outer;  // the second menu's choice, the first menu's
    int showTitle, leadingZeros, labelData;  // saved afterwards
    const char* what;
  } cases[] = {
      {SecondMenu, MenuShowLeadingZeros, MenuShowTitle, 0, 1, LabelUptime,
       "leading zeros from a second menu, then Show Title"},
      {SecondMenu, MenuHideLabel, MenuLabelTitle, 1, 0, LabelTitle | LabelHidden,
       "the label hidden from a second menu, then the title at the label"},
      {SettingsDialog, 0, MenuShowTitle, 0, 1, LabelUptime,
       "leading zeros by the settings dialog's OK, then Show Title"},
  };
  ASSERT_NE(Docklet(), nullptr);
  auto configure = DockletExport<OnDialogFn>("OnConfigure");
  ASSERT_NE(configure, nullptr);
  ImportPatch track(Docklet(), "user32.dll", "TrackPopupMenu",
                    reinterpret_cast<void*>(ChangeWhileTheMenuIsOpen));
  ASSERT_TRUE(track.active());
  TempDir dir;
  TestWindow window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir));
    const std::string ini = dir / "dock.ini";
    DeleteFileA(ini.c_str());  // a new item: title shown, no leading zeros, the uptime
    DockletItem item(window.get());
    ASSERT_NE(item.get(), nullptr);
    WhileTheMenuIsOpen w;
    w.outerChoice = c.outer;
    w.innerChoice = c.inner;
    // Captures by reference, which holds because the item, the case and w all outlive the click
    // that runs it.
    w.change = [&] {
      if (c.change == SecondMenu) {
        // Enters the DLL again from inside its first menu call, and so reaches the TrackPopupMenu
        // replacement a second time.
        item.RightClick();
        return;
      }
      // Created before the dialog is opened, because configure returns only after the dialog has
      // ended and the steps have to run while it is open.
      dockhost::DialogScript script(L"Configure Kestrune", {[](HWND d) {
                                      dockhost::ClickButton(d, IDC_LEADING_ZEROS);
                                      dockhost::Press(d, IDOK);
                                    }});
      EXPECT_EQ(configure(item.get()), 0);
      EXPECT_TRUE(script.finished());
    };
    g_whileOpen = &w;
    EXPECT_EQ(item.RightClick(), TRUE);
    g_whileOpen = nullptr;
    // Shows that the second menu really was tracked, or that the settings dialog opened none.
    EXPECT_EQ(w.depth, c.change == SecondMenu ? 2 : 1);
    item.Save(ini.c_str(), "Kestrune1");
    // The default of -1 is not an expected value, so a key that was not written fails instead of
    // passing as 0.
    EXPECT_EQ(GetPrivateProfileIntA("Kestrune1", "ShowTitle", -1, ini.c_str()), c.showTitle);
    EXPECT_EQ(GetPrivateProfileIntA("Kestrune1", "ShowLeadingZeros", -1, ini.c_str()),
              c.leadingZeros);
    EXPECT_EQ(GetPrivateProfileIntA("Kestrune1", "LabelData", -1, ini.c_str()), c.labelData);
  }
  dockhost::Reset();
}

}  // namespace
