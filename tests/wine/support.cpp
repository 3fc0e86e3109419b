#include "tests/wine/support.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <vector>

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

std::wstring Wide(const std::string& s) {
  std::wstring w(s.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], static_cast<int>(w.size()));
  w.resize(n > 0 ? n - 1 : 0);
  return w;
}

bool RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = dir + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full + "\\");
      else
        DeleteFileA(full.c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  return RemoveDirectoryA(dir.c_str());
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
    if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

std::string ReadBytes(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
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
  return GdipSaveImageToFile(image, Wide(path).c_str(), &png, nullptr) == Ok;
}

namespace {
uint32_t g_solid;
uint32_t Solid(int, int) { return g_solid; }
}  // namespace

bool WriteSolidPng(const std::string& path, int w, int h, uint32_t argb) {
  g_solid = argb;
  return WritePng(path, w, h, Solid);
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
