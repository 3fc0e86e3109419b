// A dock may unload the DLL the moment OnDestroy returns. Each test loads its own copy of
// Kestrune.dll (under another name, so that nothing else in the program holds it), holds
// a worker up at a chosen step, destroys the item, calls FreeLibrary and watches the
// worker: it must end normally, with the module unloaded only after its last
// instruction. A worker still running in an unmapped module would fault and take the
// test program down. Patches of the copy's imports are never undone: the copy is gone by
// the time they could be.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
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

using CloseHandleFn = BOOL(WINAPI*)(HANDLE);
using StartupFn = int(WINAPI*)(ULONG_PTR*, const void*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);
using CreateThreadFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                       LPVOID, DWORD, LPDWORD);

// Patches an import of the copy for good.
void* PatchForGood(HMODULE module, const char* dll, const char* function, const void* to) {
  auto patch = new ImportPatch(module, dll, function, to);  // kept: see the top
  return patch->active() ? patch->original<void*>() : nullptr;
}

// ---- GDI+ startups and shutdowns of the copy, with their tokens ----
std::mutex g_gdiplusMutex;
std::vector<ULONG_PTR> g_started, g_shut;
StartupFn g_realStartup = nullptr;
ShutdownFn g_realShutdown = nullptr;
int WINAPI RecordStartup(ULONG_PTR* token, const void* input, void* output) {
  int status = g_realStartup(token, input, output);
  std::lock_guard<std::mutex> hold(g_gdiplusMutex);
  if (status == 0) g_started.push_back(*token);
  return status;
}
void WINAPI RecordShutdown(ULONG_PTR token) {
  {
    std::lock_guard<std::mutex> hold(g_gdiplusMutex);
    g_shut.push_back(token);
  }
  g_realShutdown(token);
}

// ---- a worker's last steps made slow ----
// A worker's last touch of the record is closing its own handle under a lock; the lock's
// release after that is made slow, so that the return into the DLL's code comes long
// after OnDestroy and FreeLibrary.
using LeaveFn = void(WINAPI*)(LPCRITICAL_SECTION);
DWORD g_dockThread = 0;
CloseHandleFn g_realClose = nullptr;
LeaveFn g_realLeave = nullptr;
std::atomic<DWORD> g_closingWorker{0};
std::atomic<bool> g_heldUp{false};
HANDLE g_workerHeldUp = nullptr;
BOOL WINAPI NoteCloseOnWorkers(HANDLE handle) {
  DWORD none = 0;
  if (GetCurrentThreadId() != g_dockThread) g_closingWorker.compare_exchange_strong(none, GetCurrentThreadId());
  return g_realClose(handle);
}
void WINAPI SlowLeaveAfterClose(LPCRITICAL_SECTION section) {
  g_realLeave(section);
  if (GetCurrentThreadId() == g_closingWorker && !g_heldUp.exchange(true)) {
    SetEvent(g_workerHeldUp);
    Sleep(500);
  }
}

// ---- threads that cannot be made ----
CreateThreadFn g_realCreateThread = nullptr;
std::atomic<int> g_threadsToRefuse{0}, g_threadsRefused{0};
HANDLE WINAPI RefusingCreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack,
                                   LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                   LPDWORD id) {
  if (g_threadsToRefuse > 0) {
    --g_threadsToRefuse;
    ++g_threadsRefused;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return g_realCreateThread(sa, stack, start, parameter, flags, id);
}

class Unload : public ::testing::Test {
 protected:
  void SetUp() override {
    dockhost::Reset();
    ASSERT_TRUE(WriteDockletFolder(dir_));
    copy_ = dir_ / "KestruneCopy.dll";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "Kestrune.dll").c_str(), copy_.c_str(), FALSE));
    module_ = LoadLibraryA(copy_.c_str());
    ASSERT_NE(module_, nullptr);
    create_ = reinterpret_cast<OnCreateFn>(GetProcAddress(module_, "OnCreate"));
    destroy_ = reinterpret_cast<OnDestroyFn>(GetProcAddress(module_, "OnDestroy"));
    ASSERT_TRUE(create_ && destroy_);
    g_dockThread = GetCurrentThreadId();
    std::lock_guard<std::mutex> hold(g_gdiplusMutex);
    g_started.clear();
    g_shut.clear();
  }
  void TearDown() override {
    if (module_ && Loaded()) FreeLibrary(module_);
    dockhost::Reset();
  }

  bool Loaded() const { return GetModuleHandleA(copy_.c_str()) != nullptr; }

  void RecordGdiplus() {
    g_realStartup = reinterpret_cast<StartupFn>(
        PatchForGood(module_, "gdiplus.dll", "GdiplusStartup", reinterpret_cast<const void*>(&RecordStartup)));
    g_realShutdown = reinterpret_cast<ShutdownFn>(PatchForGood(
        module_, "gdiplus.dll", "GdiplusShutdown", reinterpret_cast<const void*>(&RecordShutdown)));
    ASSERT_TRUE(g_realStartup && g_realShutdown);
  }

  // Waits for the worker thread `id` to end; its exit code, or -1 when it did not.
  static long WaitForThreadEnd(DWORD id, DWORD timeoutMs) {
    const OwnedHandle thread(OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id));
    if (!thread.valid()) return 0;  // gone already
    if (WaitForSingleObject(thread.get(), timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 1;
    GetExitCodeThread(thread.get(), &code);
    return static_cast<long>(code);
  }

  void ExpectEachStartupShutDownOnce() {
    std::lock_guard<std::mutex> hold(g_gdiplusMutex);
    ASSERT_EQ(g_started.size(), 1u);
    ASSERT_EQ(g_shut.size(), 1u);
    EXPECT_EQ(g_shut[0], g_started[0]);
  }

  TempDir dir_;
  TestWindow window_;
  std::string copy_;
  HMODULE module_ = nullptr;
  OnCreateFn create_ = nullptr;
  OnDestroyFn destroy_ = nullptr;
};

TEST_F(Unload, FreeLibraryDuringAWorkersLastStepsWaitsForItsEnd) {
  const OwnedHandle workerHeldUp(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  g_workerHeldUp = workerHeldUp.get();
  g_closingWorker = 0;
  g_heldUp = false;
  g_realClose = reinterpret_cast<CloseHandleFn>(PatchForGood(
      module_, "kernel32.dll", "CloseHandle", reinterpret_cast<const void*>(&NoteCloseOnWorkers)));
  g_realLeave = reinterpret_cast<LeaveFn>(PatchForGood(module_, "kernel32.dll",
                                                       "LeaveCriticalSection",
                                                       reinterpret_cast<const void*>(&SlowLeaveAfterClose)));
  ASSERT_TRUE(g_realClose && g_realLeave);
  DockletInstance* item = create_(window_.get(), module_, nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  // The first worker has closed its own handle, its update done, and is held up on its
  // way back into the DLL's code.
  ASSERT_EQ(WaitForSingleObject(g_workerHeldUp, 5000), WAIT_OBJECT_0);
  const DWORD worker = g_closingWorker;
  destroy_(item, window_.get());
  // A dock takes the item's face off before unloading: the face's destructor is the DLL's.
  dockhost::Reset();
  FreeLibrary(module_);
  EXPECT_EQ(WaitForThreadEnd(worker, 5000), 0);
  EXPECT_TRUE(WaitUntil([&] { return !Loaded(); })) << "the module stayed loaded";
}

TEST_F(Unload, ADestructionWhileTheHostSitsOnAWorkerIsBounded) {
  for (bool unload : {false, true}) {
    SCOPED_TRACE(unload ? "FreeLibrary right after OnDestroy" : "the module kept loaded");
    if (!Loaded()) {
      module_ = LoadLibraryA(copy_.c_str());
      ASSERT_NE(module_, nullptr);
      create_ = reinterpret_cast<OnCreateFn>(GetProcAddress(module_, "OnCreate"));
      destroy_ = reinterpret_cast<OnDestroyFn>(GetProcAddress(module_, "OnDestroy"));
    }
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
    {
      std::lock_guard<std::mutex> hold(g_gdiplusMutex);
      g_started.clear();
      g_shut.clear();
    }
    RecordGdiplus();
    // A host that takes 6 s over the label and answers nothing meanwhile.
    dockhost::SetDelay("DockletSetLabel", 6000);
    DockletInstance* item = create_(window_.get(), module_, nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(dockhost::WaitForCalls("DockletSetLabel", 1, 5000, window_.get()));
    const DWORD worker = dockhost::CallsOf("DockletSetLabel", window_.get())[0].thread;
    const size_t callsBefore = dockhost::Calls().size();

    const DWORD start = GetTickCount();
    destroy_(item, window_.get());
    EXPECT_LT(GetTickCount() - start, DestroyReturnBoundMs);
    if (unload) FreeLibrary(module_);

    EXPECT_EQ(WaitForThreadEnd(worker, 10000), 0);
    EXPECT_EQ(dockhost::Calls().size(), callsBefore) << "a host call after OnDestroy began";
    ExpectEachStartupShutDownOnce();
    dockhost::ImageStats images = dockhost::Images();
    EXPECT_EQ(images.deletedWithFree, images.made) << "pictures left behind";
    EXPECT_EQ(images.deletedTwice, 0);
    if (!unload) FreeLibrary(module_);  // the next round patches a fresh copy
    EXPECT_TRUE(WaitUntil([&] { return !Loaded(); })) << "the module stayed loaded";
  }
}

// A worker that could not be started leaves no hold on the module behind: the dock's
// FreeLibrary after OnDestroy unloads it.
TEST_F(Unload, AWorkerThatCannotStartLeavesTheModuleFreeToGo) {
  struct Case {
    const char* what;
    bool firstStarts;  // the creation's update runs; a tick's start is refused
  } cases[] = {
      {"the creation's update cannot start", false},
      {"a tick's update cannot start", true},
  };
  bool unpatched = true;  // the copy loaded by SetUp
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!Loaded()) {
      module_ = LoadLibraryA(copy_.c_str());
      ASSERT_NE(module_, nullptr);
      create_ = reinterpret_cast<OnCreateFn>(GetProcAddress(module_, "OnCreate"));
      destroy_ = reinterpret_cast<OnDestroyFn>(GetProcAddress(module_, "OnDestroy"));
      unpatched = true;
    }
    auto message = reinterpret_cast<OnProcessMessageFn>(GetProcAddress(module_, "OnProcessMessage"));
    ASSERT_NE(message, nullptr);
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir_.path(), "Docklets\\Kestrune\\");
    if (unpatched) {  // a copy left loaded by the round before keeps its patch
      g_realCreateThread = reinterpret_cast<CreateThreadFn>(PatchForGood(
          module_, "kernel32.dll", "CreateThread", reinterpret_cast<const void*>(&RefusingCreateThread)));
      ASSERT_NE(g_realCreateThread, nullptr);
      unpatched = false;
    }
    g_threadsRefused = 0;
    g_threadsToRefuse = c.firstStarts ? 0 : 1;
    DockletInstance* item = create_(window_.get(), module_, nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    if (c.firstStarts) {
      ASSERT_TRUE(dockhost::WaitForCalls("DockletSetImageOverlay", 1, 5000, window_.get()));
      const DWORD worker = dockhost::CallsOf("DockletSetImageOverlay", window_.get())[0].thread;
      ASSERT_EQ(WaitForThreadEnd(worker, 5000), 0);  // a tick now starts a worker of its own
      g_threadsToRefuse = 1;
      message(item, window_.get(), WM_TIMER, UpdateTimerId, 0);
    }
    EXPECT_EQ(g_threadsRefused.load(), 1);
    destroy_(item, window_.get());
    dockhost::Reset();  // a dock takes the item's face off before unloading
    FreeLibrary(module_);
    EXPECT_TRUE(WaitUntil([&] { return !Loaded(); })) << "the module stayed loaded";
  }
}

}  // namespace
