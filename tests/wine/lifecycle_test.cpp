// The life of an item through the real Kestrune.dll: creation, updates, export, destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/instance.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "platform/win32_objects.h"
#include "tests/wine/support.h"
#include "update/timer.h"

using namespace testing_support;

namespace {

using OnGetInformationFn = void(WINAPI*)(char*, char*, int*, char*);

// The fixture drives items through the docklet's own exports, while the test host records what
// they ask of the dock. Updates run on a worker thread, so tests wait for recorded calls before
// they judge them, and each item is destroyed before its test ends.
class Lifecycle : public DockletItemTest {
 protected:
  // An item whose INI group holds `ini` (key=value lines); none at all when empty.
  DockletInstance* Create(HWND window, const std::string& ini = "") {
    // The group is named after the window's handle, so items with different windows read different
    // groups. The name written to the file and the one passed to the docklet have to be the same.
    std::string path = dir_ / "dock.ini";
    std::string group = "Item" + std::to_string(reinterpret_cast<uintptr_t>(window));
    // `ini` is appended as it stands, so each of its lines brings its own line end.
    if (!ini.empty()) WriteBytes(path, "[" + group + "]\r\n" + ini);
    // Without settings both pointers are null, and the item falls back on its defaults.
    return create_(window, Docklet(), ini.empty() ? nullptr : const_cast<char*>(path.c_str()),
                   ini.empty() ? nullptr : const_cast<char*>(group.c_str()));
  }
  void Tick(DockletInstance* item, HWND window) {
    // The message goes straight to the docklet, so a test decides when an update is asked for and
    // need not wait for the real timer.
    message_(item, window, WM_TIMER, UpdateTimerId, 0);
  }
};

TEST(Information, FillsTheTableWithOrWithoutItems) {
  // No item is created first: the dock can ask for this information on its own.
  auto info = DockletExport<OnGetInformationFn>("OnGetInformation");
  ASSERT_NE(info, nullptr);
  char name[256], author[256], notes[2048];
  int version = 0;
  info(name, author, &version, notes);
  EXPECT_STREQ(name, "Kestrune");
  EXPECT_STREQ(author, "Aldervane");
  EXPECT_EQ(version, 100);
  EXPECT_STREQ(notes, "A Simple Kestrune for ObjectDock");
}

TEST(Clicks, ThreeNamesOneFunctionThatDoesNothing) {
  const char* names[] = {"OnLeftButtonClick", "OnDoubleClick", "OnLeftButtonHeld"};
  dockhost::Reset();
  for (const char* name : names) {
    auto click = DockletExport<OnClickFn>(name);
    ASSERT_NE(click, nullptr) << name;
    // The addresses are compared, not just the behaviour: the three names have to lead to the same
    // function.
    EXPECT_EQ(reinterpret_cast<void*>(click),
              reinterpret_cast<void*>(DockletExport<OnClickFn>("OnLeftButtonClick")));
    POINT pt = {1, 2};
    SIZE size = {3, 4};
    // A null item has to be accepted, and the answer is 0 for each name.
    EXPECT_EQ(click(nullptr, &pt, &size), 0);
  }
  EXPECT_TRUE(dockhost::Calls().empty());
}

// SetTimer as the DLL calls it, recorded.
struct TimerCall {
  HWND window;
  UINT_PTR id;
  UINT period;
  TIMERPROC proc;
};
std::vector<TimerCall> g_timers;
// No real timer is set, so no tick arrives by itself. Returning the nonzero id tells the docklet
// that SetTimer succeeded.
UINT_PTR WINAPI RecordSetTimer(HWND w, UINT_PTR id, UINT period, TIMERPROC proc) {
  g_timers.push_back({w, id, period, proc});
  return id;
}

TEST_F(Lifecycle, CreationHandsOverBackgroundStartsAWorkerAndArmsTheTimer) {
  ImportPatch timer(Docklet(), "user32.dll", "SetTimer", reinterpret_cast<void*>(RecordSetTimer));
  // Without the patch in place nothing would be recorded, and the checks on g_timers would say
  // nothing about the docklet.
  ASSERT_TRUE(timer.active());
  g_timers.clear();
  TestWindow window;
  DockletInstance* item = Create(window.get());
  ASSERT_NE(item, nullptr);
  auto files = dockhost::CallsOf("DockletSetImageFile", window.get());
  // There is no wait before this check: the background has to be handed over by the time creation
  // returns.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].text, "Docklets\\Kestrune\\icons\\background.png");
  ASSERT_EQ(g_timers.size(), 1u);
  EXPECT_EQ(g_timers[0].window, window.get());
  EXPECT_EQ(g_timers[0].id, UpdateTimerId);
  EXPECT_EQ(g_timers[0].period, 1000u);
  // With no callback the timer arrives as a WM_TIMER message to the window, which is the way the
  // docklet receives its ticks.
  EXPECT_EQ(g_timers[0].proc, nullptr);
  // No tick is delivered here, so the first label and face come from creation itself.
  EXPECT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window.get()));
  EXPECT_TRUE(dockhost::WaitForCalls("DockletSetLabel", 1, 5000, window.get()));
  auto overlay = dockhost::CallsOf("DockletSetImageOverlay", window.get());
  EXPECT_EQ(overlay[0].flag, 1);
  EXPECT_NE(overlay[0].image, nullptr);
  EXPECT_EQ(dockhost::Images().made, 10);
  // The deletions can be counted only after this, because the item holds its pictures until it is
  // destroyed.
  destroy_(item, window.get());
  // Every picture the host made was deleted once, the way C++ delete does it.
  dockhost::ImageStats images = dockhost::Images();
  EXPECT_EQ(images.deletedWithFree, 10);
  EXPECT_EQ(images.deletedWithoutFree, 0);
  EXPECT_EQ(images.deletedTwice, 0);
}

// A thread timer would outlive the item: KillTimer cannot find it by the item's id.
TEST_F(Lifecycle, AnItemWithoutAWindowArmsNoTimer) {
  ImportPatch timer(Docklet(), "user32.dll", "SetTimer", reinterpret_cast<void*>(RecordSetTimer));
  ASSERT_TRUE(timer.active());
  g_timers.clear();
  // Given a null window, SetTimer ignores the id passed to it and makes up one of its own.
  DockletInstance* item = Create(nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(g_timers.empty()) << "a timer armed for an item without a window";
  destroy_(item, nullptr);
}

TEST_F(Lifecycle, LabelFollowsLabelData) {
  struct Case {
    const char* ini;
    // False means that the docklet never calls DockletSetLabel, which is not the same as setting
    // an empty text.
    bool labelSet;
    // Compared only when a label is set. For LabelData=7 the empty string is the expected text
    // itself; 8 lies past the values that set a label and acts like 0.
    const char* label;  // null: any uptime text
  } cases[] = {
      {"LabelData=0\r\nTitle=Box\r\n", false, ""},
      {"LabelData=3\r\nTitle=Box\r\n", true, "Box"},
      {"LabelData=7\r\nTitle=Box\r\n", true, ""},
      {"LabelData=2\r\nTitle=Box\r\n", true, "Box"},
      {"LabelData=1\r\nTitle=Box\r\n", true, nullptr},
      {"LabelData=8\r\nTitle=Box\r\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // Calls recorded for the previous case would spoil the counts. The host's folders are given
    // again after each reset.
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
    TestWindow window;
    DockletInstance* item = Create(window.get(), c.ini);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window.get()));
    Tick(item, window.get());
    // An update hands over its label before its face, so once the second face is in, both labels
    // are as well.
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 2, 5000, window.get()));
    auto labels = dockhost::CallsOf("DockletSetLabel", window.get());
    if (!c.labelSet) {
      EXPECT_TRUE(labels.empty());
    } else {
      // One label from creation and one from the tick.
      ASSERT_EQ(labels.size(), 2u);
      for (auto& l : labels) {
        if (c.label)
          EXPECT_EQ(l.text, c.label);
        else
          EXPECT_NE(l.text.find(" days "), std::string::npos) << l.text;
      }
    }
    destroy_(item, window.get());
  }
}

TEST_F(Lifecycle, OnlyTheUpdateTimerStartsAnUpdate) {
  TestWindow window;
  DockletInstance* item = Create(window.get());
  ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window.get()));
  // The right message with the wrong id, then wrong messages with the right id: the docklet has to
  // check both.
  message_(item, window.get(), WM_TIMER, UpdateTimerId + 1, 0);
  message_(item, window.get(), WM_USER, UpdateTimerId, 0);
  message_(item, window.get(), WM_PAINT, UpdateTimerId, 0);
  // That nothing happens can be seen only by waiting. An update started by mistake would reach the
  // dock within this time.
  Sleep(300);
  EXPECT_EQ(dockhost::CountOf("DockletSetImageOverlay", window.get()), 1u);
  // A proper tick still works, so the silence before it was not that of a dead item.
  Tick(item, window.get());
  EXPECT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 2, 5000, window.get()));
  destroy_(item, window.get());
}

TEST_F(Lifecycle, TicksWhileAWorkerRunsQueueOneMoreUpdate) {
  // The delay holds the worker inside the dock's call long enough for all five ticks to arrive
  // while it is busy.
  dockhost::SetDelay("DockletSetImageOverlay", 400);
  TestWindow window;
  DockletInstance* item = Create(window.get());
  // The first worker is now inside the slow host call.
  ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window.get()));
  // The five ticks leave a single request behind, not five: two faces in all, one from creation
  // and one for the whole group.
  for (int i = 0; i < 5; ++i) Tick(item, window.get());
  ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 2, 5000, window.get()));
  // Longer than two of the 400 ms calls, so a third update would have shown itself by now.
  Sleep(1000);
  EXPECT_EQ(dockhost::CountOf("DockletSetImageOverlay", window.get()), 2u);
  destroy_(item, window.get());
}

TEST_F(Lifecycle, DestroyWhileAWorkerIsInsideAHostCall) {
  // The worker is held in its label call, with the face still to be handed over, when the item is
  // destroyed.
  dockhost::SetDelay("DockletSetLabel", 500);
  TestWindow window;
  DockletInstance* item = Create(window.get());
  ASSERT_TRUE(dockhost::WaitForCalls("DockletSetLabel", 1, 5000, window.get()));
  destroy_(item, window.get());
  // Counted right after the return: calls made while OnDestroy waits are allowed, later ones are
  // not.
  size_t atReturn = dockhost::Calls().size();
  // Outlasts the 500 ms delay, so a worker that went on after its label would be noticed.
  Sleep(800);
  EXPECT_EQ(dockhost::Calls().size(), atReturn) << "a host call followed OnDestroy's return";
}

// OnDestroy from inside the worker's own call to the dock, its label or its face handed
// over: the worker ends the item once it is back, and nothing of the worker stays, its
// thread handle included. Measured from a first such life on, so that what a first
// use keeps is not counted; a handle kept by each destruction shows in every one.
struct DestroyOnTheWorker {
  std::string function;
  // The thread that creates the item. Its own calls to the dock are let through, since only one
  // made by the worker may trigger the destruction.
  DWORD dockThread = 0;
  // Written by the dock's thread once creation returns and read by the worker, hence atomic. Null
  // means that the dock has no record yet.
  std::atomic<DockletInstance*> item{nullptr};
  OnDestroyFn destroy = nullptr;
  OwnedHandle worker;  // ours, to see the worker's thread end
  // Set as the hook's last act. It also keeps later calls from destroying the item a second time.
  std::atomic<bool> done{false};
};
// The hook reads this from the worker's thread, so it is set before the hook is installed and
// cleared after the hook is removed.
DestroyOnTheWorker* g_onTheWorker = nullptr;
void DestroyInsideTheWorkersCall(const dockhost::Call& call) {
  DestroyOnTheWorker* d = g_onTheWorker;
  if (!d || d->done || call.function != d->function || call.thread == d->dockThread) return;
  // Opened while the thread is surely alive, as it is the one running this code. Once a thread has
  // ended, its id may be given to another.
  d->worker.reset(OpenThread(SYNCHRONIZE, FALSE, call.thread));
  // The worker starts inside OnCreate and may reach the dock before OnCreate has returned
  // the record to the dock's thread; the dock can destroy only a record it has.
  while (!d->item.load()) Sleep(1);
  d->destroy(d->item, call.window);
  // Nothing may touch `d` after this line: the test is then free to let the object go.
  d->done = true;
}

TEST_F(Lifecycle, DestroyedInsideTheWorkersOwnDockCallItLeavesNoHandle) {
  const char* const functions[] = {"DockletSetLabel", "DockletSetImageOverlay"};
  // Lives 0 to 3 are measured and life -1 only warms up. Two functions make 8 destructions, so a
  // single handle kept by each would add 8, well beyond the slack of 2.
  const int Lives = 4;  // of each
  const int HandleSlack = 2;  // Wine's own threads open one now and then
  TestWindow window;
  int before = 0;
  for (int life = -1; life < Lives; ++life) {
    for (const char* function : functions) {
      SCOPED_TRACE(std::string(function) + ", life " + std::to_string(life));
      // Taken once both functions have had their warming-up life, just before the first measured
      // one.
      if (life == 0 && function == functions[0]) before = CountKernelHandles();
      DestroyOnTheWorker d;
      d.function = function;
      d.dockThread = GetCurrentThreadId();
      d.destroy = destroy_;
      g_onTheWorker = &d;
      dockhost::SetHook(DestroyInsideTheWorkersCall);
      // This store releases the hook, which may already be waiting on the worker's thread for the
      // record.
      d.item = Create(window.get());
      ASSERT_NE(d.item, nullptr);
      const bool destroyed = WaitUntil([&] { return d.done.load(); });
      dockhost::SetHook(nullptr);
      g_onTheWorker = nullptr;
      ASSERT_TRUE(destroyed) << "the worker never called " << function;
      ASSERT_TRUE(d.worker.valid());
      // The worker must have ended before handles are counted, or those it still holds would look
      // like a leak.
      EXPECT_EQ(WaitForSingleObject(d.worker.get(), 5000), WAIT_OBJECT_0)
          << "the worker never ended";
      // The test's own handle to the thread must not be part of the count either.
      d.worker.reset();
      dockhost::Reset();
      ASSERT_TRUE(WriteDockletFolder(dir_));
    }
  }
  EXPECT_LE(CountKernelHandles() - before, HandleSlack)
      << "handles kept by " << 2 * Lives << " destructions on the worker's thread";
}

// A dock that answers DockletSetLabel on its own thread, with sent messages: OnDestroy's
// wait for the worker has to let them through, or the two threads deadlock; and a dock
// that keeps sending must still have its thread back within the wait's bound.
const UINT SentToHost = WM_APP + 7;
LRESULT CALLBACK AnsweringProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // DefWindowProc answers a message it does not know with 0, so 42 proves that this procedure was
  // reached.
  if (m == SentToHost) return 42;
  return DefWindowProcW(w, m, wp, lp);
}

TEST_F(Lifecycle, DestroyKeepsAnsweringMessagesSentByTheWorker) {
  struct Case {
    const char* what;
    // 0 sends one message and lets the label return. The other case outlasts the docklet's wait
    // threefold, so OnDestroy has to give up by itself.
    DWORD sendingMs;  // how long the dock goes on sending, one message every 50 ms
  } cases[] = {
      {"one message, then the label returns", 0},
      {"messages sent for longer than the wait", 3 * DestroyWaitMs},
  };
  WNDCLASSW wc = {};
  wc.lpfnWndProc = AnsweringProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KestruneAnswering";
  RegisterClassW(&wc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
    // The window belongs to this thread, so a message sent by the worker is delivered only while
    // this thread lets sent messages in. During destroy_ that is up to OnDestroy.
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // The hook uses these by reference from the worker's thread, so they have to be atomic and to
    // outlive its last call.
    std::atomic<int> answered{0}, unanswered{0}, inside{0};
    std::atomic<bool> returned{false};
    dockhost::SetHook([&](const dockhost::Call& call) {
      if (call.function != "DockletSetLabel" || call.window != window) return;
      ++inside;
      Sleep(200);  // long enough for OnDestroy to be waiting
      // The difference of two tick counts is unsigned and stays right when the counter wraps. With
      // sendingMs at 0 it can never be smaller, so the loop runs exactly once.
      const DWORD start = GetTickCount();
      do {
        DWORD_PTR result = 0;
        // The timeout lets the worker go on when the dock's thread has stopped taking messages; a
        // plain SendMessage could then hang for good.
        if (SendMessageTimeoutW(window, SentToHost, 0, 0, SMTO_NORMAL, 3000, &result) &&
            result == 42)
          answered++;
        else
          unanswered++;
        Sleep(50);
      } while (!returned && GetTickCount() - start < c.sendingMs);
      --inside;
    });
    DockletInstance* item = Create(window);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetLabel", 1, 5000, window));
    const DWORD start = GetTickCount();
    destroy_(item, window);
    const DWORD took = GetTickCount() - start;
    // Ends the sending, which would otherwise go on for the rest of sendingMs.
    returned = true;
    EXPECT_LT(took, DestroyReturnBoundMs) << "messages kept the dock's thread in OnDestroy";
    // With a single message OnDestroy has to outwait the worker, so the answer is already counted
    // when it returns.
    if (c.sendingMs == 0) {
      EXPECT_EQ(answered.load(), 1);
      EXPECT_EQ(unanswered.load(), 0);
    } else {
      // More than one answer shows that messages are let in throughout the wait, not just at its
      // start. Some may stay unanswered once OnDestroy has returned.
      EXPECT_GT(answered.load(), 1);
    }
    // The worker may still be in the dock's call (its last message unanswered).
    EXPECT_TRUE(WaitUntil([&] { return inside.load() == 0; }, 10000));
    // The hook is a lambda over this round's locals, so it is removed before they go, and only
    // after the worker has left it.
    dockhost::SetHook(nullptr);
    DestroyWindow(window);
  }
}

// How many of the docklet's next CreateThread calls are to fail. At 0 they all go through to the
// real function.
std::atomic<int> g_failThreads{0};
using CreateThreadFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                       LPVOID, DWORD, LPDWORD);
CreateThreadFn g_realCreateThread = nullptr;
HANDLE WINAPI MaybeFailCreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack,
                                    LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                                    LPDWORD id) {
  if (g_failThreads > 0) {
    g_failThreads--;
    // A caller sees what a real failure looks like: a null handle and a last error.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return g_realCreateThread(sa, stack, start, param, flags, id);
}

TEST_F(Lifecycle, AThreadThatCannotStartSkipsOneUpdate) {
  ImportPatch patch(Docklet(), "kernel32.dll", "CreateThread",
                    reinterpret_cast<void*>(MaybeFailCreateThread));
  ASSERT_TRUE(patch.active());
  // Needed before the item is created, since creation starts a worker and the replacement passes
  // that call on through this pointer.
  g_realCreateThread = patch.original<CreateThreadFn>();
  TestWindow window;
  DockletInstance* item = Create(window.get());
  ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window.get()));
  // The first worker is still on its way out once its face is handed over: a tick then
  // would only queue one more update on it, and no thread would be asked for.
  ASSERT_TRUE(WaitUntil([&] { return !dockhost::WorkerRunning(item); }));
  g_failThreads = 1;
  // This tick uses up the one failure. Its update is lost, neither retried nor made up for.
  Tick(item, window.get());
  Sleep(300);
  EXPECT_EQ(dockhost::CountOf("DockletSetImageOverlay", window.get()), 1u);
  // The failed start must not leave the item marked as having a worker: this tick would then only
  // be queued, and no second face would come.
  Tick(item, window.get());
  EXPECT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 2, 5000, window.get()));
  destroy_(item, window.get());
}

// The status FakeStartup returns in place of starting GDI+; 0 lets the real startup run.
int g_startupStatus = 0;
std::atomic<int> g_startups{0}, g_shutdowns{0};
std::vector<ULONG_PTR> g_tokens, g_shutTokens;
using StartupFn = int(WINAPI*)(ULONG_PTR*, const void*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);
StartupFn g_realStartup = nullptr;
ShutdownFn g_realShutdown = nullptr;
// Only startups passed on to GDI+ are counted and their tokens kept, so the numbers can be set
// against the shutdowns.
int WINAPI FakeStartup(ULONG_PTR* token, const void* input, void* output) {
  if (g_startupStatus) {
    *token = 0;
    return g_startupStatus;
  }
  int status = g_realStartup(token, input, output);
  g_startups++;
  g_tokens.push_back(*token);
  return status;
}
void WINAPI FakeShutdown(ULONG_PTR token) {
  g_shutdowns++;
  g_shutTokens.push_back(token);
  // Passed on, so that GDI+ itself is closed as often as it was opened.
  g_realShutdown(token);
}

TEST_F(Lifecycle, FailingGdiplusStartupShowsTheErrorWhenNoLabelIsChosen) {
  ImportPatch startup(Docklet(), "gdiplus.dll", "GdiplusStartup", reinterpret_cast<void*>(FakeStartup));
  ImportPatch shutdown(Docklet(), "gdiplus.dll", "GdiplusShutdown", reinterpret_cast<void*>(FakeShutdown));
  ASSERT_TRUE(startup.active() && shutdown.active());
  g_realStartup = startup.original<StartupFn>();
  g_realShutdown = shutdown.original<ShutdownFn>();
  g_startupStatus = 3;  // OutOfMemory
  g_shutdowns = 0;
  struct Case {
    const char* ini;
    // Whether the error is the last label. LabelData=0 sets no label that could replace it, while
    // with 1 the uptime text follows.
    bool errorStays;
  } cases[] = {{"LabelData=0\r\n", true}, {"LabelData=1\r\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    TestWindow window;
    DockletInstance* item = Create(window.get(), c.ini);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window.get()));
    auto labels = dockhost::CallsOf("DockletSetLabel", window.get());
    ASSERT_FALSE(labels.empty());
    // The error has to come first and carry the status, here the 3 set above.
    EXPECT_EQ(labels.front().text, "Error: GdiplusStartup, 3");
    if (c.errorStays)
      EXPECT_EQ(labels.size(), 1u);
    else
      EXPECT_NE(dockhost::LatestLabel(window.get()).find(" days "), std::string::npos);
    destroy_(item, window.get());
  }
  EXPECT_EQ(g_shutdowns.load(), 0) << "a failed startup has no shutdown to match";
  // The status is shared by the tests of this file, so it is put back for those that follow.
  g_startupStatus = 0;
}

TEST_F(Lifecycle, ThreeItemsShareGdiplusAndLiveApart) {
  ImportPatch startup(Docklet(), "gdiplus.dll", "GdiplusStartup", reinterpret_cast<void*>(FakeStartup));
  ImportPatch shutdown(Docklet(), "gdiplus.dll", "GdiplusShutdown", reinterpret_cast<void*>(FakeShutdown));
  ASSERT_TRUE(startup.active() && shutdown.active());
  g_realStartup = startup.original<StartupFn>();
  g_realShutdown = shutdown.original<ShutdownFn>();
  g_startupStatus = 0;
  g_startups = 0;
  g_shutdowns = 0;
  g_tokens.clear();
  g_shutTokens.clear();
  TestWindow w[3];
  DockletInstance* items[3];
  for (int i = 0; i < 3; ++i) {
    items[i] = Create(w[i].get());
    ASSERT_NE(items[i], nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, w[i].get()));
  }
  // The middle item goes first, so the tests on its neighbours show that neither GDI+ nor the
  // records depend on the order of creation.
  destroy_(items[1], w[1].get());
  size_t middleCalls = dockhost::Calls().size();
  for (int round = 0; round < 3; ++round) {
    Tick(items[0], w[0].get());
    Tick(items[2], w[2].get());
    // Creation gave each item one face, so round 0 waits for the second, round 1 for the third and
    // round 2 for the fourth.
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 2 + round, 5000, w[0].get()));
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 2 + round, 5000, w[2].get()));
  }
  // Still the one from its creation: the neighbours' ticks bring nothing to a destroyed item.
  EXPECT_EQ(dockhost::CountOf("DockletSetImageOverlay", w[1].get()), 1u);
  EXPECT_GT(dockhost::Calls().size(), middleCalls);
  destroy_(items[2], w[2].get());
  destroy_(items[0], w[0].get());
  EXPECT_EQ(g_startups.load(), 3);
  EXPECT_EQ(g_shutdowns.load(), 3);
  std::vector<ULONG_PTR> a = g_tokens, b = g_shutTokens;
  // The items end in the order 1, 2, 0, so the tokens can be compared only once both lists are
  // sorted.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b) << "each startup's own token is shut down once";
}

TEST_F(Lifecycle, ExportsTheImageSetFolderOnce) {
  auto exportFiles = DockletExport<OnExportFilesFn>("OnExportFiles");
  ASSERT_NE(exportFiles, nullptr);
  struct Case {
    // The host's relative folder, closing backslash included. Its length decides whether the path
    // fits: 254 + 1 + 5 for "icons" makes 260.
    std::string relative;
    std::string ini;
    BOOL result;
    std::string path;
  } cases[] = {
      {"Docklets\\Kestrune\\", "", TRUE, "Docklets\\Kestrune\\icons"},
      {"Docklets\\Kestrune\\", "ImagesFolder=Big\r\n", TRUE, "Docklets\\Kestrune\\Big"},
      // 260 characters and the terminator fill the 261 bytes; one more and nothing is exported
      {std::string(254, 'r') + "\\", "", TRUE, std::string(254, 'r') + "\\icons"},
      {std::string(255, 'r') + "\\", "", FALSE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative.size());
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), c.relative);
    TestWindow window;
    DockletInstance* item = Create(window.get(), c.ini);
    ASSERT_NE(item, nullptr);
    char buffer[600];
    // The filler makes any byte written past the host's buffer visible, while the first byte makes
    // it an empty string to begin with.
    memset(buffer, 'Z', sizeof buffer);
    buffer[0] = 0;
    EXPECT_EQ(exportFiles(item, buffer, 0), c.result);
    // When nothing is exported, the buffer's text is not judged, only that nothing was written
    // beyond its bounds.
    if (c.result) {
      EXPECT_EQ(std::string(buffer), c.path);
    }
    for (size_t i = 261; i < sizeof buffer; ++i)
      ASSERT_EQ(buffer[i], 'Z') << "written past the host's 261 bytes at " << i;
    char copy[600];
    memcpy(copy, buffer, sizeof buffer);
    // Index 1 asks for a second entry. There is just one folder, so the answer is FALSE and all
    // 600 bytes must stay as they were.
    EXPECT_EQ(exportFiles(item, buffer, 1), FALSE);
    EXPECT_EQ(memcmp(copy, buffer, sizeof buffer), 0);
    destroy_(item, window.get());
  }
}

TEST_F(Lifecycle, AnImageSetNameThatIsNotLatin1ExportsTheFolderAlone) {
  auto exportFiles = DockletExport<OnExportFilesFn>("OnExportFiles");
  ASSERT_NE(exportFiles, nullptr);
  TestWindow window;
  DockletInstance* item = Create(window.get());
  ASSERT_NE(item, nullptr);
  {
    // A worker may be reading the record at this moment, so the name is changed under its lock.
    InstanceLock lock(item);
    // U+0100 is the first character past Latin-1, which ends at U+00FF, so the name has no 8-bit
    // form.
    CopyWide(item->imagesFolder, ImagesFolderCapacity, L"\u0100set");
  }
  char buffer[300] = {};
  EXPECT_EQ(exportFiles(item, buffer, 0), TRUE);
  // The export still succeeds: the docklet's own folder is given, with its closing backslash and
  // no set name after it.
  EXPECT_STREQ(buffer, "Docklets\\Kestrune\\");
  destroy_(item, window.get());
}

}  // namespace
