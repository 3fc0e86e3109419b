#include "dockhost/dock_host.h"

#include <map>
#include <mutex>
#include <set>
#include <string.h>

#include "dockhost/text_convert.h"
#include "platform/gdiplus_flat.h"
#include "platform/msvc_image.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace dockhost {
namespace {

struct Folders {
  std::string root, relative;
};

struct State {
  std::mutex mutex;
  std::vector<Call> calls;
  uint64_t clock = 0;
  std::vector<PictureEvent> pictureEvents;
  Folders defaults;
  std::map<HWND, Folders> folders;
  std::map<std::string, DWORD> delays;
  std::function<void(const Call&)> hook;
  std::mutex overlayMutex;  // held while a face is replaced, deleted or drawn by the dock
  std::map<HWND, MsvcImage*> overlays;
  std::map<HWND, std::string> labels;
  std::map<HWND, std::string> imageFiles;
  std::map<HWND, std::string> imageFilesTaken;
  std::set<const MsvcImage*> liveImages;
  std::set<const MsvcImage*> deadImages;
  ImageStats stats;
  bool recording = true;
};

State& S() {
  static State* state = new State;  // never destroyed: docklet threads may outlive main
  return *state;
}

// The caller holds the mutex.
void NotePicture(const MsvcImage* image, bool deleted) {
  if (!S().recording) return;
  PictureEvent event;
  event.image = image;
  event.deleted = deleted;
  event.thread = GetCurrentThreadId();
  event.at = ++S().clock;
  S().pictureEvents.push_back(event);
}

void Record(Call call) {
  call.thread = GetCurrentThreadId();
  DWORD delay = 0;
  std::function<void(const Call&)> hook;
  {
    std::lock_guard<std::mutex> g(S().mutex);
    call.at = ++S().clock;
    if (S().recording) S().calls.push_back(call);
    auto it = S().delays.find(call.function);
    if (it != S().delays.end()) delay = it->second;
    hook = S().hook;
  }
  if (hook) hook(call);
  if (delay) Sleep(delay);
}

Folders FoldersOf(HWND window) {
  std::lock_guard<std::mutex> g(S().mutex);
  auto it = S().folders.find(window);
  return it != S().folders.end() ? it->second : S().defaults;
}

// A call that hands text over for a window: kept as the window's latest, and recorded.
void RecordText(const char* function, HWND window, const char* text,
                std::map<HWND, std::string> State::*latest) {
  Call c;
  c.function = function;
  c.window = window;
  c.text = text ? text : "";
  {
    std::lock_guard<std::mutex> g(S().mutex);
    (S().*latest)[window] = c.text;
  }
  Record(c);
}

// A folder question: the answer written whole into the docklet's buffer, as a real host
// writes all it has, and recorded.
void AnswerFolder(const char* function, HWND window, char* buffer, std::string Folders::*which) {
  const std::string answer = FoldersOf(window).*which;
  if (buffer) memcpy(buffer, answer.c_str(), answer.size() + 1);
  Call c;
  c.function = function;
  c.window = window;
  c.text = answer;
  Record(c);
}

// The host's own Gdiplus::Image objects: same layout as the docklet's, but their
// destructor also keeps count, so tests see how the docklet deletes them.
MsvcImage* __attribute__((thiscall)) HostImageDestroy(MsvcImage* self, unsigned flags) {
  bool free = false;
  {
    std::lock_guard<std::mutex> g(S().mutex);
    if (S().deadImages.count(self) || !S().liveImages.count(self)) {
      S().stats.deletedTwice++;
      return self;
    }
    S().liveImages.erase(self);
    NotePicture(self, true);
    if (flags & 1) {
      free = !S().recording;
      if (!free) S().deadImages.insert(self);
      S().stats.deletedWithFree++;
    } else {
      S().stats.deletedWithoutFree++;
    }
  }
  if (self->nativeImage) GdipDisposeImage(static_cast<GpImage*>(self->nativeImage));
  self->nativeImage = nullptr;
  // While recording, the memory is kept (not GdipFree'd) so that a second delete is
  // seen, not a crash.
  if (free) GdipFree(self);
  return self;
}

MsvcImage* __attribute__((thiscall)) HostImageClone(MsvcImage* self) {
  GpImage* copy = nullptr;
  if (!self->nativeImage || GdipCloneImage(static_cast<GpImage*>(self->nativeImage), &copy) != Ok)
    return nullptr;
  return NewMsvcImage(copy);
}

const MsvcImageVtable HostImageTable = {HostImageDestroy, HostImageClone};

}  // namespace

MsvcImage* LoadHostImage(const char* path) {
  if (!path || !*path) return nullptr;
  const std::wstring wide = Widen(path);
  GpImage* native = nullptr;
  if (wide.empty() || GdipLoadImageFromFile(wide.c_str(), &native) != Ok || !native)
    return nullptr;
  auto image = static_cast<MsvcImage*>(GdipAlloc(sizeof(MsvcImage)));
  if (!image) {
    GdipDisposeImage(native);
    return nullptr;
  }
  image->vtable = &HostImageTable;
  image->nativeImage = native;
  image->lastResult = Ok;
  image->loadStatus = Ok;
  std::lock_guard<std::mutex> g(S().mutex);
  S().liveImages.insert(image);
  S().stats.made++;
  return image;
}

bool IsLiveHostImage(const MsvcImage* image) {
  std::lock_guard<std::mutex> g(S().mutex);
  return S().liveImages.count(image) != 0;
}

ImageStats Images() {
  std::lock_guard<std::mutex> g(S().mutex);
  return S().stats;
}

std::vector<PictureEvent> PictureEvents() {
  std::lock_guard<std::mutex> g(S().mutex);
  return S().pictureEvents;
}

uint64_t Now() {
  std::lock_guard<std::mutex> g(S().mutex);
  return S().clock;
}

void Reset() {
  std::lock_guard<std::mutex> faces(S().overlayMutex);
  std::map<HWND, MsvcImage*> overlays;
  {
    std::lock_guard<std::mutex> g(S().mutex);
    S().calls.clear();
    S().pictureEvents.clear();
    S().defaults = Folders();
    S().folders.clear();
    S().delays.clear();
    S().hook = nullptr;
    S().labels.clear();
    S().imageFiles.clear();
    S().imageFilesTaken.clear();
    overlays.swap(S().overlays);
    S().stats = ImageStats();
    S().recording = true;
  }
  for (auto& entry : overlays) DeleteMsvcImage(entry.second);
}

std::vector<Call> Calls() {
  std::lock_guard<std::mutex> g(S().mutex);
  return S().calls;
}

std::vector<Call> CallsOf(const std::string& function, HWND window) {
  std::vector<Call> out;
  for (const Call& c : Calls())
    if (c.function == function && (!window || c.window == window)) out.push_back(c);
  return out;
}

size_t CountOf(const std::string& function, HWND window) {
  return CallsOf(function, window).size();
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // lets sent messages through
    Sleep(2);
  }
}

bool WaitForCalls(const std::string& function, size_t count, DWORD timeoutMs, HWND window) {
  return WaitUntil([&] { return CountOf(function, window) >= count; }, timeoutMs);
}

void SetDefaultFolders(const std::string& root, const std::string& relative) {
  std::lock_guard<std::mutex> g(S().mutex);
  S().defaults = Folders{root, relative};
}

void SetFolders(HWND window, const std::string& root, const std::string& relative) {
  std::lock_guard<std::mutex> g(S().mutex);
  S().folders[window] = Folders{root, relative};
}

void SetRecording(bool on) {
  std::lock_guard<std::mutex> g(S().mutex);
  S().recording = on;
}

void SetDelay(const std::string& function, DWORD ms) {
  std::lock_guard<std::mutex> g(S().mutex);
  S().delays[function] = ms;
}

void SetHook(std::function<void(const Call&)> hook) {
  std::lock_guard<std::mutex> g(S().mutex);
  S().hook = std::move(hook);
}

MsvcImage* LatestOverlay(HWND window) {
  std::lock_guard<std::mutex> g(S().mutex);
  auto it = S().overlays.find(window);
  return it == S().overlays.end() ? nullptr : it->second;
}

void WithLatestOverlay(HWND window, const std::function<void(MsvcImage*)>& use) {
  std::lock_guard<std::mutex> faces(S().overlayMutex);
  use(LatestOverlay(window));
}

std::string LatestImageFile(HWND window) {
  std::lock_guard<std::mutex> g(S().mutex);
  auto it = S().imageFiles.find(window);
  return it == S().imageFiles.end() ? std::string() : it->second;
}

std::string ImageFileTakenLast(HWND window) {
  std::lock_guard<std::mutex> g(S().mutex);
  auto it = S().imageFilesTaken.find(window);
  return it == S().imageFilesTaken.end() ? std::string() : it->second;
}

std::string LatestLabel(HWND window) {
  std::lock_guard<std::mutex> g(S().mutex);
  auto it = S().labels.find(window);
  return it == S().labels.end() ? std::string() : it->second;
}

}  // namespace dockhost

using dockhost::Call;
using dockhost::S;

// The exports, by the names and with the calling convention a docklet expects.
extern "C" {

void WINAPI DockletSetLabel(HWND window, char* text) {
  dockhost::RecordText("DockletSetLabel", window, text, &dockhost::State::labels);
}

void WINAPI DockletSetImageOverlay(HWND window, MsvcImage* image, BOOL autoRelease) {
  Call c;
  c.function = "DockletSetImageOverlay";
  c.window = window;
  c.image = image;
  c.flag = autoRelease;
  {
    std::lock_guard<std::mutex> faces(S().overlayMutex);
    MsvcImage* previous = nullptr;
    {
      std::lock_guard<std::mutex> g(S().mutex);
      MsvcImage*& slot = S().overlays[window];
      previous = slot;
      slot = autoRelease ? image : nullptr;
    }
    // The host owns an auto-released image and deletes the one it replaces, the way the
    // MSVC-built dock does with `delete`.
    if (previous && previous != image) DeleteMsvcImage(previous);
  }
  dockhost::Record(c);
}

void WINAPI DockletSetImageFile(HWND window, char* path) {
  dockhost::RecordText("DockletSetImageFile", window, path, &dockhost::State::imageFiles);
  std::lock_guard<std::mutex> g(S().mutex);
  S().imageFilesTaken[window] = path ? path : "";
}

MsvcImage* WINAPI DockletLoadGDIPlusImage(char* path) {
  Call c;
  c.function = "DockletLoadGDIPlusImage";
  c.text = path ? path : "";
  MsvcImage* image = dockhost::LoadHostImage(path);
  c.image = image;
  dockhost::Record(c);
  // Handed over as the call returns, after whatever the dock ran inside it.
  if (image) {
    std::lock_guard<std::mutex> g(S().mutex);
    dockhost::NotePicture(image, false);
  }
  return image;
}

void WINAPI DockletLockMouseEffect(HWND window, BOOL lock) {
  Call c;
  c.function = "DockletLockMouseEffect";
  c.window = window;
  c.flag = lock;
  dockhost::Record(c);
}

void WINAPI DockletGetRootFolder(HWND window, char* buffer) {
  dockhost::AnswerFolder("DockletGetRootFolder", window, buffer, &dockhost::Folders::root);
}

void WINAPI DockletGetRelativeFolder(HWND window, char* buffer) {
  dockhost::AnswerFolder("DockletGetRelativeFolder", window, buffer,
                         &dockhost::Folders::relative);
}

}  // extern "C"
