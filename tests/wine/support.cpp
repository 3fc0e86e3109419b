#include "tests/wine/support.h"

#include "core/instance.h"
#include "dockhost/load_cycle.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <string.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "dockhost/common_controls.h"
#include "dockhost/dock_host.h"
#include "dockhost/docklet_waits.h"
#include "dockhost/iat_patch.h"
#include "dockhost/png_file.h"
#include "platform/gdiplus_session.h"
#include "dockhost/text_convert.h"
#include "dockhost/top_down_dib.h"
#include "platform/win32_objects.h"
#include "update/timer.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace testing_support {
namespace {

class GdiplusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { gdiplus_.reset(new ScopedGdiplus); }
  void TearDown() override { gdiplus_.reset(); }

 private:
  std::unique_ptr<ScopedGdiplus> gdiplus_;
};

const ::testing::Environment* const gdiplus_env =
    ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

// The dock's part: the window classes it provides to docklets.
class DockControls : public ::testing::Environment {
 public:
  void SetUp() override { dockhost::RegisterDockControls(); }
};
const ::testing::Environment* const dock_controls =
    ::testing::AddGlobalTestEnvironment(new DockControls);

// Paths past MAX_PATH (tests of over-long folders make them) need the "\\?\" form.
std::wstring LongPath(const std::string& path) {
  std::wstring wide = dockhost::Widen(path);
  if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
  return wide;
}

bool RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAW fd;
  // Closed before the folder is removed.
  if (const FindHandle search(FindFirstFileW(LongPath(dir + "*").c_str(), &fd)); search.valid()) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::string full = dir + dockhost::Narrow(name);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full + "\\");
      else
        DeleteFileW(LongPath(full).c_str());
    } while (FindNextFileW(search.get(), &fd));
  }
  return RemoveDirectoryW(LongPath(dir).c_str());
}

}  // namespace

TempDir::TempDir() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  static LONG counter = 0;
  char name[MAX_PATH];
  wsprintfA(name, "%skestrune-%lu-%ld\\", base, GetCurrentProcessId(),
            InterlockedIncrement(&counter));
  path_ = name;
  MakeDir(path_);
}

TempDir::~TempDir() { RemoveTree(path_); }

bool MakeDir(const std::string& path) {
  for (size_t i = 3; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '\\')
      CreateDirectoryW(LongPath(path.substr(0, i)).c_str(), nullptr);
  DWORD attr = GetFileAttributesW(LongPath(path).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  const OwnedFile file(
      CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file.valid()) return false;
  DWORD written = 0;
  BOOL ok =
      WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return ok && written == bytes.size();
}

std::string ReadBytes(const std::string& path) {
  const OwnedFile file(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return std::string();
  std::string out;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got) out.append(chunk, got);
  return out;
}

bool SaveImagePng(GpImage* image, const std::string& path) {
  return dockhost::SavePng(image, LongPath(path));
}

bool WriteSolidPng(const std::string& path, int w, int h, uint32_t argb) {
  // Filled through locked bits rather than pixel by pixel, so that large pictures
  // (thousands of pixels a side) are made in a moment.
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Ok)
    return false;
  const GpRect all = {0, 0, w, h};
  BitmapData data = {};
  bool filled = GdipBitmapLockBits(bitmap, &all, ImageLockModeWrite, PixelFormat32bppARGB,
                                   &data) == Ok;
  if (filled) {
    for (int y = 0; y < h; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
      for (int x = 0; x < w; ++x) row[x] = argb;
    }
    filled = GdipBitmapUnlockBits(bitmap, &data) == Ok;
  }
  bool ok = filled && SaveImagePng(bitmap, path);
  GdipDisposeImage(bitmap);
  return ok;
}

bool WriteSolidDigits(const std::string& folder, int w, int h, uint32_t argb) {
  if (!MakeDir(folder)) return false;
  for (int d = 0; d < 10; ++d)
    if (!WriteSolidPng(folder + std::to_string(d) + ".png", w, h, argb)) return false;
  return true;
}

bool WriteDockletFolder(const TempDir& dir, const std::string& relative, const std::string& set,
                        int w, int h) {
  dockhost::SetDefaultFolders(dir.path(), relative);
  return WriteSolidDigits(dir / (relative + set + "\\"), w, h);
}

void DockletItemTest::SetUp() {
  ASSERT_NE(Docklet(), nullptr);
  dockhost::Reset();
  ASSERT_TRUE(WriteDockletFolder(dir_));
  create_ = DockletExport<OnCreateFn>("OnCreate");
  message_ = DockletExport<OnProcessMessageFn>("OnProcessMessage");
  ASSERT_TRUE(create_ && message_ && DockletExport<OnDestroyFn>("OnDestroy"));
  destroy_ = DestroyAndNote;
}

bool WritePng(const std::string& path, int w, int h, uint32_t (*pixel)(int x, int y)) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Ok)
    return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) GdipBitmapSetPixel(bitmap, x, y, pixel(x, y));
  bool ok = SaveImagePng(bitmap, path);
  GdipDisposeImage(bitmap);
  return ok;
}

uint32_t PixelAt(GpImage* image, int x, int y) {
  ARGB argb = 0;
  if (!image || GdipBitmapGetPixel(static_cast<GpBitmap*>(image), x, y, &argb) != Ok) return 0;
  return argb;
}

int CountOpaque(GpImage* image, int x, int y, int w, int h, uint8_t minAlpha) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (Alpha(PixelAt(image, i, j)) > minAlpha) ++n;
  return n;
}

HMODULE Docklet() {
  static HMODULE module = LoadLibraryA((ProgramFolder() + "Kestrune.dll").c_str());
  return module;
}

TestWindow::TestWindow()
    : window_(CreateWindowExW(0, L"STATIC", L"docklet", WS_POPUP, 0, 0, 128, 128, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr)) {}


GdiplusCensus::GdiplusCensus(HMODULE module)
    : ObjectCensus(module ? module : GetModuleHandleW(nullptr)) {
  if (!active()) ADD_FAILURE() << "only one GdiplusCensus at a time";
}

Pixels PixelsOf(HBITMAP bitmap) {
  Pixels out;
  BITMAP info = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return out;
  BITMAPINFO header = dockhost::TopDownDib(info.bmWidth, info.bmHeight);
  out.width = info.bmWidth;
  out.height = info.bmHeight;
  out.argb.resize(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  const WindowDc screen = GetDcOf(nullptr);
  int rows =
      GetDIBits(screen.get(), bitmap, 0, info.bmHeight, out.argb.data(), &header, DIB_RGB_COLORS);
  if (rows != info.bmHeight) out = Pixels();
  return out;
}

// ---- an item of the real DLL ----

namespace {
const dockhost::DockletExports& Exports() {
  static dockhost::DockletExports exports;
  static bool loaded = dockhost::LoadDockletExports(Docklet(), &exports);
  (void)loaded;
  return exports;
}
}  // namespace

// ---- acting inside one of the dock's calls ----

const DockCall DialogOpeningCalls[2] = {{"DockletGetRootFolder", 1},
                                        {"DockletGetRelativeFolder", 1}};
const DockCall SetSwitchCalls[6] = {
    {"DockletGetRelativeFolder", 2}, {"DockletSetImageFile", 1},
    {"DockletGetRootFolder", 2},     {"DockletGetRelativeFolder", 3},
    {"DockletLoadGDIPlusImage", 1},  {"DockletLoadGDIPlusImage", 10},
};

InsideCall Inside(const DockCall& call, DWORD thread, bool otherThreads) {
  InsideCall at;
  at.function = call.function;
  at.nth = call.nth;
  at.thread = thread;
  at.otherThreads = otherThreads;
  return at;
}

std::string Named(const InsideCall& at) {
  return at.function + " #" + std::to_string(at.nth) +
         (at.otherThreads ? " of another thread" : "");
}

std::function<void(const dockhost::Call&)> ActInside(
    const InsideCall& at, std::function<void(const dockhost::Call&)> act,
    std::function<void(const dockhost::Call&)> each) {
  // Counted as long as the hook lives, from any thread. `each` also sees the calls made
  // inside `act` (OnDestroy's own), none after it.
  auto seen = std::make_shared<std::atomic<int>>(0);
  auto acting = std::make_shared<std::atomic<bool>>(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  return [=](const dockhost::Call& call) {
    if (*done) return;
    if (each) each(call);
    if (*acting || call.function != at.function) return;
    if (at.thread && (call.thread == at.thread) == at.otherThreads) return;
    if (++*seen != at.nth) return;
    *acting = true;
    act(call);
    *done = true;
  };
}

// ---- the dock's own dialogs ----

DockDialogTemplate::DockDialogTemplate(const wchar_t* caption, DWORD style, short width,
                                       short height) {
  static_assert(sizeof(DLGTEMPLATE) == 18, "the template's header is packed");
  auto header = reinterpret_cast<DLGTEMPLATE*>(words_);
  header->style = style;
  header->cx = width;
  header->cy = height;
  // After the header: no menu, the dialog class, then the caption.
  WORD* at = words_ + sizeof(DLGTEMPLATE) / sizeof(WORD) + 2;
  WORD* const end = words_ + sizeof words_ / sizeof words_[0] - 1;
  for (const wchar_t* c = caption; *c && at < end; ++c) *at++ = static_cast<WORD>(*c);
  *at = 0;
}

// ---- after OnDestroy ----

namespace {
struct DestroyReturns {
  std::mutex mutex;
  std::map<DockletInstance*, DestroyReturn> of;
};
DestroyReturns& Returns() {
  static DestroyReturns* returns = new DestroyReturns;  // docklet threads may outlive main
  return *returns;
}

std::string Described(const dockhost::Call& call) {
  return call.function + (call.text.empty() ? "" : "(" + call.text + ")") + " on thread " +
         std::to_string(call.thread);
}
}  // namespace

void WINAPI DestroyAndNote(DockletInstance* instance, HWND window) {
  const DWORD start = GetTickCount();
  Exports().destroy(instance, window);
  DestroyReturn r;
  r.returned = true;
  r.at = dockhost::Now();
  r.tookMs = GetTickCount() - start;
  r.thread = GetCurrentThreadId();
  r.images = dockhost::Images();
  std::lock_guard<std::mutex> hold(Returns().mutex);
  Returns().of[instance] = r;
}

DestroyReturn DestroyReturnOf(DockletInstance* instance) {
  std::lock_guard<std::mutex> hold(Returns().mutex);
  auto found = Returns().of.find(instance);
  return found == Returns().of.end() ? DestroyReturn() : found->second;
}

::testing::AssertionResult NothingAfterItsDestroy(DockletInstance* item, HWND window,
                                                  bool picturesGoLater) {
  const DestroyReturn r = DestroyReturnOf(item);
  if (!r.returned) return ::testing::AssertionFailure() << "its OnDestroy never returned";
  std::string after;
  for (const dockhost::Call& call : dockhost::Calls()) {
    if (call.at <= r.at) continue;
    if (call.window == window || call.function == "DockletLoadGDIPlusImage")
      after += "\n  called: " + Described(call);
  }
  if (!picturesGoLater) {
    std::set<const MsvcImage*> handedLater;
    std::map<DWORD, int> deletedOn;  // by thread
    for (const dockhost::PictureEvent& e : dockhost::PictureEvents()) {
      if (e.at <= r.at) continue;
      if (!e.deleted)
        handedLater.insert(e.image);
      else if (!handedLater.count(e.image))
        ++deletedOn[e.thread];
    }
    for (const auto& on : deletedOn)
      after += "\n  " + std::to_string(on.second) + " of its pictures deleted on thread " +
               std::to_string(on.first);
  }
  if (after.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "after its OnDestroy returned on thread " << r.thread << ":" << after;
}

::testing::AssertionResult MouseLocksInPairs(HWND window) {
  int held = 0;
  std::string order;
  bool unlockedFirst = false;
  for (const dockhost::Call& call : dockhost::CallsOf("DockletLockMouseEffect", window)) {
    order += call.flag ? "lock " : "unlock ";
    held += call.flag ? 1 : -1;
    unlockedFirst = unlockedFirst || held < 0;
  }
  if (!unlockedFirst && held == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << (unlockedFirst ? "an unlock before its lock" : "left locked") << ": " << order;
}

// ---- OnDestroy from another thread ----

struct DestroyOnItsOwnThread::State {
  DockletInstance* item;
  HWND window;
  OwnedHandle returned{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OwnedHandle waiting{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OwnedHandle go{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

DestroyOnItsOwnThread::DestroyOnItsOwnThread(DockletInstance* item, HWND window)
    : state_(std::make_shared<State>()) {
  state_->item = item;
  state_->window = window;
  thread_.reset(CreateThread(nullptr, 0, Run, this, 0, &threadId_));
  if (!thread_.valid()) {
    ADD_FAILURE() << "no thread for OnDestroy";
    return;
  }
  std::shared_ptr<State> state = state_;
  const DWORD destroying = threadId_;
  waits_.reset(new BeforeDockletWaits(Docklet(), [state, destroying](DWORD thread) {
    if (thread == destroying) SetEvent(state->waiting.get());
  }));
  if (!waits_->active()) ADD_FAILURE() << "the DLL's waits cannot be seen";
  SetEvent(state_->go.get());  // the watch is in place before OnDestroy begins
}

DestroyOnItsOwnThread::~DestroyOnItsOwnThread() {
  if (thread_.valid()) WaitForSingleObject(thread_.get(), INFINITE);
}

DWORD WINAPI DestroyOnItsOwnThread::Run(LPVOID parameter) {
  auto self = static_cast<DestroyOnItsOwnThread*>(parameter);
  std::shared_ptr<State> state = self->state_;
  WaitForSingleObject(state->go.get(), INFINITE);
  DestroyAndNote(state->item, state->window);
  SetEvent(state->returned.get());
  return 0;
}

bool DestroyOnItsOwnThread::WaitReturnedOrWaiting(DWORD boundMs) {
  HANDLE either[] = {state_->returned.get(), state_->waiting.get()};
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= boundMs) break;
    const DWORD r = MsgWaitForMultipleObjects(2, either, FALSE, boundMs - spent, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 2) break;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  return returned();
}

bool DestroyOnItsOwnThread::returned() const {
  return WaitForSingleObject(state_->returned.get(), 0) == WAIT_OBJECT_0;
}

DockletItem::DockletItem(HWND window, const char* iniPath, const char* iniGroup)
    : window_(window), instance_(nullptr) {
  if (!Exports().create || !Exports().destroy || !Exports().message) {
    ADD_FAILURE() << "Kestrune.dll lacks OnCreate, OnDestroy or OnProcessMessage";
    destroyed_ = true;
    return;
  }
  instance_ = static_cast<DockletInstance*>(Exports().create(
      window, Docklet(), const_cast<char*>(iniPath), const_cast<char*>(iniGroup)));
}

DockletItem::~DockletItem() { Destroy(); }

void DockletItem::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  DestroyAndNote(instance_, window_);
}

void DockletItem::Tick() const {
  Exports().message(instance_, window_, WM_TIMER, UpdateTimerId, 0);
}

bool DockletItem::WaitForFaces(size_t count, DWORD timeoutMs) const {
  return dockhost::WaitForCalls("DockletSetImageOverlay", count, timeoutMs, window_);
}

bool DockletItem::TickAndWait(DWORD timeoutMs) const {
  size_t before = dockhost::CountOf("DockletSetImageOverlay", window_);
  Tick();
  return WaitForFaces(before + 1, timeoutMs);
}

void DockletItem::Save(const char* iniPath, const char* iniGroup) const {
  Exports().save(instance_, const_cast<char*>(iniPath), const_cast<char*>(iniGroup), FALSE);
}

BOOL DockletItem::Export(char* buffer, int iteration) const {
  return Exports().exportFiles(instance_, buffer, iteration);
}

int DockletItem::RightClick() const {
  POINT cursor = {10, 10};
  SIZE size = {128, 128};
  return Exports().rightClick(instance_, &cursor, &size);
}

ProgramRun RunProgram(const std::string& program, const std::string& arguments,
                      DWORD timeoutMs) {
  return dockhost::RunProgram(ProgramFolder() + program, arguments, timeoutMs);
}

HeapGrowth LeastHeapGrowth(const std::function<bool(int)>& run, int warmUp, int rounds, int times) {
  HeapGrowth g;
  dockhost::SetRecording(false);
  g.ran = run(warmUp);
  for (int round = 0; g.ran && round < rounds; ++round) {
    const size_t before = dockhost::HeapBytesInUse();
    g.ran = run(times);
    const long long growth =
        static_cast<long long>(dockhost::HeapBytesInUse()) - static_cast<long long>(before);
    g.grown += std::to_string(growth) + " ";
    if (g.least < 0 || growth < g.least) g.least = growth;
  }
  dockhost::SetRecording(true);
  return g;
}

}  // namespace testing_support
