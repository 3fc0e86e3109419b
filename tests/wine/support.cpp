#include "tests/wine/support.h"

#include "core/instance.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <shellapi.h>
#include <string.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "host/dock_host.h"
#include "host/iat_patch.h"
#include "update/timer.h"

namespace testing_support {
namespace {

class GdiplusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    GdiplusStartupInput input = {};
    input.GdiplusVersion = 1;
    GdiplusStartup(&token_, &input, nullptr);
  }
  void TearDown() override { GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

const ::testing::Environment* const gdiplus_env =
    ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

// The dock's part: the configuration dialog's spin control is of the up-down class.
class CommonControls : public ::testing::Environment {
 public:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
  }
};
const ::testing::Environment* const common_controls =
    ::testing::AddGlobalTestEnvironment(new CommonControls);

std::wstring Wide(const std::string& s) {
  std::wstring w(s.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], static_cast<int>(w.size()));
  w.resize(n > 0 ? n - 1 : 0);
  return w;
}

// Paths past MAX_PATH (tests of over-long folders make them) need the "\\?\" form.
std::wstring LongPath(const std::string& path) {
  std::wstring wide = Wide(path);
  if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
  return wide;
}

bool RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(LongPath(dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      char narrow[MAX_PATH * 2];
      WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
      std::string full = dir + narrow;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full + "\\");
      else
        DeleteFileW(LongPath(full).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  return RemoveDirectoryW(LongPath(dir).c_str());
}

bool EncoderClsid(const wchar_t* mime, CLSID* clsid) {
  UINT count = 0, size = 0;
  if (GdipGetImageEncodersSize(&count, &size) != Ok || !size) return false;
  std::vector<BYTE> buffer(size);
  auto codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  if (GdipGetImageEncoders(count, size, codecs) != Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (lstrcmpW(codecs[i].MimeType, mime) == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  return false;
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
  HANDLE h =
      CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

std::string ReadBytes(const std::string& path) {
  HANDLE h = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string out;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got) out.append(chunk, got);
  CloseHandle(h);
  return out;
}

bool SaveImagePng(GpImage* image, const std::string& path) {
  CLSID png;
  if (!image || !EncoderClsid(L"image/png", &png)) return false;
  return GdipSaveImageToFile(image, LongPath(path).c_str(), &png, nullptr) == Ok;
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

Settings SettingsOf(const DockletInstance* d) {
  return {d->title,     d->imagesFolder, d->fontName, d->showTitle, d->showLeadingZeros,
          d->labelData, d->fontSize,     d->fontColor};
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

HMODULE Docklet() {
  static HMODULE module = LoadLibraryA((ProgramFolder() + "Kestrune.dll").c_str());
  return module;
}

TestWindow::TestWindow() {
  hwnd_ = CreateWindowExW(0, L"STATIC", L"docklet", WS_POPUP, 0, 0, 128, 128, nullptr, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
}

TestWindow::~TestWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

}  // namespace testing_support

// ---- GDI+ census ----

namespace testing_support {
namespace {

enum Kind { FontFamily, Brush, Pen, Path, StringFormat, Graphics, ImageAttributes, Image };
const char* const KindNames[] = {"font family", "brush", "pen", "path", "string format",
                                 "graphics", "image attributes", "image"};

struct CensusState {
  CRITICAL_SECTION lock;
  std::map<void*, Kind> live;
  std::set<void*> memory;
  int made = 0, madeImages = 0, foreign = 0, mismatched = 0;
  std::vector<std::unique_ptr<ImportPatch>> patches;
};
CensusState* g_census = nullptr;

struct CensusLock {
  CensusLock() { EnterCriticalSection(&g_census->lock); }
  ~CensusLock() { LeaveCriticalSection(&g_census->lock); }
};

void Made(Kind kind, void* object) {
  if (!object) return;
  CensusLock hold;
  g_census->live[object] = kind;
  g_census->made++;
  if (kind == Image) g_census->madeImages++;
}

void Disposed(Kind kind, void* object) {
  if (!object) return;
  CensusLock hold;
  auto it = g_census->live.find(object);
  if (it == g_census->live.end()) {
    g_census->foreign++;
    return;
  }
  if (it->second != kind) g_census->mismatched++;
  g_census->live.erase(it);
}

#define KESTRUNE_ORIGINAL(name) decltype(&name) Original_##name = nullptr
KESTRUNE_ORIGINAL(GdipCreateFontFamilyFromName);
KESTRUNE_ORIGINAL(GdipDeleteFontFamily);
KESTRUNE_ORIGINAL(GdipCreateSolidFill);
KESTRUNE_ORIGINAL(GdipDeleteBrush);
KESTRUNE_ORIGINAL(GdipCreatePen1);
KESTRUNE_ORIGINAL(GdipDeletePen);
KESTRUNE_ORIGINAL(GdipCreatePath);
KESTRUNE_ORIGINAL(GdipDeletePath);
KESTRUNE_ORIGINAL(GdipCreateStringFormat);
KESTRUNE_ORIGINAL(GdipDeleteStringFormat);
KESTRUNE_ORIGINAL(GdipGetImageGraphicsContext);
KESTRUNE_ORIGINAL(GdipDeleteGraphics);
KESTRUNE_ORIGINAL(GdipCreateImageAttributes);
KESTRUNE_ORIGINAL(GdipDisposeImageAttributes);
KESTRUNE_ORIGINAL(GdipCreateBitmapFromScan0);
KESTRUNE_ORIGINAL(GdipLoadImageFromFile);
KESTRUNE_ORIGINAL(GdipCloneImage);
KESTRUNE_ORIGINAL(GdipDisposeImage);
KESTRUNE_ORIGINAL(GdipAlloc);
KESTRUNE_ORIGINAL(GdipFree);
#undef KESTRUNE_ORIGINAL

GpStatus WINGDIPAPI CensusCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* fonts,
                                                   GpFontFamily** out) {
  GpStatus s = Original_GdipCreateFontFamilyFromName(name, fonts, out);
  if (s == Ok && out) Made(FontFamily, *out);
  return s;
}
GpStatus WINGDIPAPI CensusDeleteFontFamily(GpFontFamily* family) {
  Disposed(FontFamily, family);
  return Original_GdipDeleteFontFamily(family);
}
GpStatus WINGDIPAPI CensusCreateSolidFill(ARGB color, GpSolidFill** out) {
  GpStatus s = Original_GdipCreateSolidFill(color, out);
  if (s == Ok && out) Made(Brush, *out);
  return s;
}
GpStatus WINGDIPAPI CensusDeleteBrush(GpBrush* brush) {
  Disposed(Brush, brush);
  return Original_GdipDeleteBrush(brush);
}
GpStatus WINGDIPAPI CensusCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** out) {
  GpStatus s = Original_GdipCreatePen1(color, width, unit, out);
  if (s == Ok && out) Made(Pen, *out);
  return s;
}
GpStatus WINGDIPAPI CensusDeletePen(GpPen* pen) {
  Disposed(Pen, pen);
  return Original_GdipDeletePen(pen);
}
GpStatus WINGDIPAPI CensusCreatePath(GpFillMode mode, GpPath** out) {
  GpStatus s = Original_GdipCreatePath(mode, out);
  if (s == Ok && out) Made(Path, *out);
  return s;
}
GpStatus WINGDIPAPI CensusDeletePath(GpPath* path) {
  Disposed(Path, path);
  return Original_GdipDeletePath(path);
}
GpStatus WINGDIPAPI CensusCreateStringFormat(INT flags, LANGID language, GpStringFormat** out) {
  GpStatus s = Original_GdipCreateStringFormat(flags, language, out);
  if (s == Ok && out) Made(StringFormat, *out);
  return s;
}
GpStatus WINGDIPAPI CensusDeleteStringFormat(GpStringFormat* format) {
  Disposed(StringFormat, format);
  return Original_GdipDeleteStringFormat(format);
}
GpStatus WINGDIPAPI CensusGetImageGraphicsContext(GpImage* image, GpGraphics** out) {
  GpStatus s = Original_GdipGetImageGraphicsContext(image, out);
  if (s == Ok && out) Made(Graphics, *out);
  return s;
}
GpStatus WINGDIPAPI CensusDeleteGraphics(GpGraphics* graphics) {
  Disposed(Graphics, graphics);
  return Original_GdipDeleteGraphics(graphics);
}
GpStatus WINGDIPAPI CensusCreateImageAttributes(GpImageAttributes** out) {
  GpStatus s = Original_GdipCreateImageAttributes(out);
  if (s == Ok && out) Made(ImageAttributes, *out);
  return s;
}
GpStatus WINGDIPAPI CensusDisposeImageAttributes(GpImageAttributes* attributes) {
  Disposed(ImageAttributes, attributes);
  return Original_GdipDisposeImageAttributes(attributes);
}
GpStatus WINGDIPAPI CensusCreateBitmapFromScan0(INT w, INT h, INT stride, PixelFormat format,
                                                BYTE* pixels, GpBitmap** out) {
  GpStatus s = Original_GdipCreateBitmapFromScan0(w, h, stride, format, pixels, out);
  if (s == Ok && out) Made(Image, *out);
  return s;
}
GpStatus WINGDIPAPI CensusLoadImageFromFile(const WCHAR* path, GpImage** out) {
  GpStatus s = Original_GdipLoadImageFromFile(path, out);
  if (s == Ok && out) Made(Image, *out);
  return s;
}
GpStatus WINGDIPAPI CensusCloneImage(GpImage* image, GpImage** out) {
  GpStatus s = Original_GdipCloneImage(image, out);
  if (s == Ok && out) Made(Image, *out);
  return s;
}
GpStatus WINGDIPAPI CensusDisposeImage(GpImage* image) {
  Disposed(Image, image);
  return Original_GdipDisposeImage(image);
}
void* WINGDIPAPI CensusAlloc(size_t size) {
  void* memory = Original_GdipAlloc(size);
  if (memory) {
    CensusLock hold;
    g_census->memory.insert(memory);
  }
  return memory;
}
void WINGDIPAPI CensusFree(void* memory) {
  if (memory) {
    CensusLock hold;
    if (!g_census->memory.erase(memory)) g_census->foreign++;
  }
  Original_GdipFree(memory);
}

struct PatchEntry {
  const char* name;
  const void* replacement;
  void** original;
};

#define KESTRUNE_PATCH(name, replacement) \
  { #name, reinterpret_cast<const void*>(&replacement), reinterpret_cast<void**>(&Original_##name) }
const PatchEntry CensusPatches[] = {
    KESTRUNE_PATCH(GdipCreateFontFamilyFromName, CensusCreateFontFamilyFromName),
    KESTRUNE_PATCH(GdipDeleteFontFamily, CensusDeleteFontFamily),
    KESTRUNE_PATCH(GdipCreateSolidFill, CensusCreateSolidFill),
    KESTRUNE_PATCH(GdipDeleteBrush, CensusDeleteBrush),
    KESTRUNE_PATCH(GdipCreatePen1, CensusCreatePen1),
    KESTRUNE_PATCH(GdipDeletePen, CensusDeletePen),
    KESTRUNE_PATCH(GdipCreatePath, CensusCreatePath),
    KESTRUNE_PATCH(GdipDeletePath, CensusDeletePath),
    KESTRUNE_PATCH(GdipCreateStringFormat, CensusCreateStringFormat),
    KESTRUNE_PATCH(GdipDeleteStringFormat, CensusDeleteStringFormat),
    KESTRUNE_PATCH(GdipGetImageGraphicsContext, CensusGetImageGraphicsContext),
    KESTRUNE_PATCH(GdipDeleteGraphics, CensusDeleteGraphics),
    KESTRUNE_PATCH(GdipCreateImageAttributes, CensusCreateImageAttributes),
    KESTRUNE_PATCH(GdipDisposeImageAttributes, CensusDisposeImageAttributes),
    KESTRUNE_PATCH(GdipCreateBitmapFromScan0, CensusCreateBitmapFromScan0),
    KESTRUNE_PATCH(GdipLoadImageFromFile, CensusLoadImageFromFile),
    KESTRUNE_PATCH(GdipCloneImage, CensusCloneImage),
    KESTRUNE_PATCH(GdipDisposeImage, CensusDisposeImage),
    KESTRUNE_PATCH(GdipAlloc, CensusAlloc),
    KESTRUNE_PATCH(GdipFree, CensusFree),
};
#undef KESTRUNE_PATCH

}  // namespace

GdiplusCensus::GdiplusCensus(HMODULE module) {
  if (g_census) ADD_FAILURE() << "only one GdiplusCensus at a time";
  if (!module) module = GetModuleHandleW(nullptr);
  g_census = new CensusState;
  InitializeCriticalSection(&g_census->lock);
  // Originals first, so a replacement never runs without the function it calls on to.
  for (const PatchEntry& entry : CensusPatches) {
    void** slot = FindImportSlot(module, "gdiplus.dll", entry.name);
    if (slot) *entry.original = *slot;
  }
  for (const PatchEntry& entry : CensusPatches)
    if (*entry.original)
      g_census->patches.emplace_back(
          new ImportPatch(module, "gdiplus.dll", entry.name, entry.replacement));
}

GdiplusCensus::~GdiplusCensus() {
  g_census->patches.clear();
  DeleteCriticalSection(&g_census->lock);
  delete g_census;
  g_census = nullptr;
}

int GdiplusCensus::made() const {
  CensusLock hold;
  return g_census->made;
}
int GdiplusCensus::madeImages() const {
  CensusLock hold;
  return g_census->madeImages;
}
int GdiplusCensus::live() const {
  CensusLock hold;
  return static_cast<int>(g_census->live.size());
}
int GdiplusCensus::liveMemory() const {
  CensusLock hold;
  return static_cast<int>(g_census->memory.size());
}
int GdiplusCensus::foreign() const {
  CensusLock hold;
  return g_census->foreign;
}
int GdiplusCensus::mismatched() const {
  CensusLock hold;
  return g_census->mismatched;
}

std::string GdiplusCensus::describe() const {
  CensusLock hold;
  std::map<std::string, int> byKind;
  for (const auto& entry : g_census->live) byKind[KindNames[entry.second]]++;
  std::ostringstream out;
  out << "made " << g_census->made << ", live:";
  for (const auto& entry : byKind) out << " " << entry.second << " " << entry.first;
  out << "; memory blocks " << g_census->memory.size() << "; foreign disposals "
      << g_census->foreign << "; mismatched " << g_census->mismatched;
  return out.str();
}

int CountKernelHandles() {
  int count = 0;
  for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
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

// ---- an item of the real DLL ----

namespace {
using OnCreateFn = DockletInstance*(WINAPI*)(HWND, HINSTANCE, char*, char*);
using OnDestroyFn = void(WINAPI*)(DockletInstance*, HWND);
using OnProcessMessageFn = void(WINAPI*)(DockletInstance*, HWND, UINT, WPARAM, LPARAM);
using OnSaveFn = void(WINAPI*)(DockletInstance*, char*, char*, BOOL);
using OnExportFilesFn = BOOL(WINAPI*)(DockletInstance*, char*, int);
using OnRightButtonClickFn = BOOL(WINAPI*)(DockletInstance*, POINT*, SIZE*);
}  // namespace

DockletItem::DockletItem(HWND window, const char* iniPath, const char* iniGroup)
    : window_(window), instance_(nullptr) {
  auto create = DockletExport<OnCreateFn>("OnCreate");
  if (!create) {
    ADD_FAILURE() << "no OnCreate in Kestrune.dll";
    return;
  }
  instance_ = create(window, Docklet(), const_cast<char*>(iniPath), const_cast<char*>(iniGroup));
}

DockletItem::~DockletItem() { Destroy(); }

void DockletItem::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  DockletExport<OnDestroyFn>("OnDestroy")(instance_, window_);
}

void DockletItem::Tick() const {
  DockletExport<OnProcessMessageFn>("OnProcessMessage")(instance_, window_, WM_TIMER,
                                                        UpdateTimerId, 0);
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
  DockletExport<OnSaveFn>("OnSave")(instance_, const_cast<char*>(iniPath),
                                    const_cast<char*>(iniGroup), FALSE);
}

BOOL DockletItem::Export(char* buffer, int iteration) const {
  return DockletExport<OnExportFilesFn>("OnExportFiles")(instance_, buffer, iteration);
}

int DockletItem::RightClick() const {
  POINT cursor = {10, 10};
  SIZE size = {128, 128};
  return DockletExport<OnRightButtonClickFn>("OnRightButtonClick")(instance_, &cursor, &size);
}

}  // namespace testing_support
