// A small dock of our own that loads a docklet folder the way ObjectDock does: it exports
// the seven host functions (dockhost/dock_host), gives each item a window with its INI group,
// forwards that window's messages, shows face over background with the label under it,
// and saves the items on exit.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "dockhost/dock_host.h"
#include "dockhost/docklet_exports.h"
#include "dockhost/face_png.h"
#include "dockhost/perf_answer.h"
#include "dockhost/perf_block.h"
#include "render/gdiplus_flat.h"
#include "render/msvc_image.h"

namespace {

const char Help[] =
    "usage: dock [options]\n"
    "  --folder DIR      docklet folder holding Kestrune.dll and its image sets\n"
    "                    (default: the folder of this program)\n"
    "  --instances N     items to create (default 1)\n"
    "  --seconds N       quit after N seconds (default: run until the windows close)\n"
    "  --print-labels    print each item's label whenever it changes\n"
    "  --png FILE        write the newest face over its background to FILE (item 1;\n"
    "                    items 2.. get FILE with -2, -3 before the extension)\n"
    "  --ini FILE        the INI file the items keep their settings in\n"
    "                    (default: dock.ini in the docklet folder)\n"
    "  --open WHAT       after a second, open 'configure', 'about' or 'menu' on item 1\n"
    "  --shot FILE       before quitting, save a picture of the dock's windows to FILE\n"
    "\n"
    "Wine has no System performance object, so this dock answers the docklet's\n"
    "performance-data query itself with a System object holding the machine's real\n"
    "uptime (from /proc/uptime, or the tick count when that cannot be read).\n";

using dockhost::Instance;


struct Item {
  HWND window = nullptr;
  Instance instance = nullptr;
  std::string group;
  std::string png;
  std::string lastLabel;
};

// Wider than the face, so that the uptime written out fits under it.
const int FaceSize = 128, ItemWidth = 184, LabelHeight = 24, FaceLeft = (ItemWidth - FaceSize) / 2;
const UINT FaceChanged = WM_APP + 1, LabelChanged = WM_APP + 2;

dockhost::DockletExports g_docklet;
std::vector<Item> g_items;
std::string g_root, g_relative, g_ini;
bool g_printLabels = false;

Item* ItemOf(HWND window) {
  for (Item& item : g_items)
    if (item.window == window) return &item;
  return nullptr;
}

// ---- the System performance object, answered from the machine's uptime ----

uint32_t MachineUptimeSeconds() {
  HANDLE f = CreateFileA("Z:\\proc\\uptime", GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    char text[64] = {};
    DWORD got = 0;
    ReadFile(f, text, sizeof text - 1, &got, nullptr);
    CloseHandle(f);
    if (got) return static_cast<uint32_t>(strtoul(text, nullptr, 10));
  }
  return static_cast<uint32_t>(GetTickCount64() / 1000);
}

// ---- drawing an item: background, face, label ----

GpImage* g_background = nullptr;  // shared by the items: one image set path per run is enough
std::string g_backgroundPath;

void LoadBackground(const std::string& relativePath) {
  std::string full = g_root + relativePath;
  if (full == g_backgroundPath) return;
  g_backgroundPath = full;
  if (g_background) GdipDisposeImage(g_background);
  g_background = nullptr;
  wchar_t wide[1024];
  if (MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, wide, 1024))
    GdipLoadImageFromFile(wide, &g_background);
}

void Paint(Item& item) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(item.window, &ps);
  RECT all;
  GetClientRect(item.window, &all);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, all.right, all.bottom);
  HGDIOBJ old = SelectObject(mem, bitmap);
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  GpGraphics* g = nullptr;
  if (GdipCreateFromHDC(mem, &g) == Ok) {
    GdipSetInterpolationMode(g, InterpolationModeHighQuality);
    if (g_background) GdipDrawImageRectI(g, g_background, FaceLeft, 0, FaceSize, FaceSize);
    dockhost::WithLatestOverlay(item.window, [&](MsvcImage* face) {
      if (face && face->nativeImage)
        GdipDrawImageRectI(g, static_cast<GpImage*>(face->nativeImage), FaceLeft, 0, FaceSize,
                           FaceSize);
    });
    GdipDeleteGraphics(g);
  }
  RECT label = {0, FaceSize, all.right, all.bottom};
  SetBkMode(mem, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(mem, GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(mem, RGB(255, 255, 255));
  DrawTextA(mem, item.lastLabel.c_str(), -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(mem, oldFont);
  BitBlt(dc, 0, 0, all.right, all.bottom, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  EndPaint(item.window, &ps);
}

void WriteFace(Item& item) {
  if (item.png.empty()) return;
  dockhost::WithLatestOverlay(item.window, [&](MsvcImage* face) {
    if (face)
      dockhost::WriteDockIconPng(g_backgroundPath.c_str(), static_cast<GpImage*>(NativeOf(face)),
                                 FaceSize, item.png.c_str());
  });
}

LRESULT CALLBACK ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Item* item = ItemOf(window);
  // Every message of the item's window goes to the docklet, as the real dock does.
  if (item && item->instance) g_docklet.message(item->instance, window, message, wParam, lParam);
  if (!item) return DefWindowProcW(window, message, wParam, lParam);
  POINT cursor = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  SIZE size = {FaceSize, FaceSize};
  switch (message) {
    case WM_PAINT:
      Paint(*item);
      return 0;
    case FaceChanged:
      if (wParam == 1) LoadBackground(dockhost::LatestImageFile(window));  // a new image set
      WriteFace(*item);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case LabelChanged:
      item->lastLabel = dockhost::LatestLabel(window);
      if (g_printLabels) {
        printf("item %d: %s\n", static_cast<int>(item - &g_items[0]) + 1, item->lastLabel.c_str());
        fflush(stdout);
      }
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP:
      if (g_docklet.leftClick) g_docklet.leftClick(item->instance, &cursor, &size);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (g_docklet.doubleClick) g_docklet.doubleClick(item->instance, &cursor, &size);
      return 0;
    case WM_RBUTTONUP:
      if (g_docklet.rightClick) g_docklet.rightClick(item->instance, &cursor, &size);
      return 0;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::string Numbered(const std::string& path, int n) {
  if (n == 1) return path;
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + "-" + std::to_string(n);
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

// The item windows as they are on the screen, side by side, as one PNG.
bool SaveDockShot(const std::string& path) {
  RECT all = {};
  for (const Item& item : g_items) {
    RECT r;
    GetWindowRect(item.window, &r);
    UnionRect(&all, &all, &r);
  }
  int w = all.right - all.left, h = all.bottom - all.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(mem, 0, 0, w, h, screen, all.left, all.top, SRCCOPY);
  SelectObject(mem, old);
  GpBitmap* picture = nullptr;
  bool saved = GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &picture) == Ok &&
               dockhost::SavePng(picture, path.c_str());
  if (picture) GdipDisposeImage(picture);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return saved;
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return n && n < MAX_PATH ? std::string(full) : path;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, png, open, shot;
  int instances = 1, seconds = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--folder") folder = next();
    else if (a == "--instances") instances = atoi(next().c_str());
    else if (a == "--seconds") seconds = atoi(next().c_str());
    else if (a == "--print-labels") g_printLabels = true;
    else if (a == "--png") png = next();
    else if (a == "--ini") g_ini = next();
    else if (a == "--open") open = next();
    else if (a == "--shot") shot = next();
    else {
      fputs(Help, a == "--help" || a == "-h" ? stdout : stderr);
      return a == "--help" || a == "-h" ? 0 : 2;
    }
  }
  if (instances < 1 || instances > 16) {
    fputs("dock: --instances takes 1 to 16\n", stderr);
    return 2;
  }
  if (folder.empty()) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    folder = self;
    folder = folder.substr(0, folder.find_last_of('\\'));
  }
  folder = FullPath(folder);
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  // The dock's root is the folder above the docklet's; the docklet's own folder is
  // relative to it, each with its trailing backslash as ObjectDock gives them.
  size_t cut = folder.find_last_of("\\/");
  g_root = folder.substr(0, cut + 1);
  g_relative = folder.substr(cut + 1) + "\\";
  if (g_ini.empty()) g_ini = folder + "\\dock.ini";
  g_ini = FullPath(g_ini);
  if (!png.empty()) png = FullPath(png);

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  GdiplusStartupInput input = {};
  input.GdiplusVersion = 1;
  ULONG_PTR token = 0;
  GdiplusStartup(&token, &input, nullptr);

  std::string dll = folder + "\\Kestrune.dll";
  HMODULE module = LoadLibraryA(dll.c_str());
  if (!module) {
    fprintf(stderr, "dock: cannot load %s (error %lu)\n", dll.c_str(), GetLastError());
    return 1;
  }
  if (!dockhost::LoadDockletExports(module, &g_docklet)) {
    fputs("dock: Kestrune.dll lacks OnCreate, OnDestroy or OnProcessMessage\n", stderr);
    return 1;
  }
  PerfDataAnswer perf(g_docklet.module);
  uint32_t served = MachineUptimeSeconds();
  perf.Serve(dockhost::SystemUptimeBlock(served));

  dockhost::Reset();
  dockhost::SetRecording(false);  // this dock may run for weeks
  dockhost::SetDefaultFolders(g_root, g_relative);
  dockhost::SetHook([](const dockhost::Call& call) {
    // Called on the docklet's threads: the item's own thread does the drawing.
    if (call.function == "DockletSetImageOverlay")
      PostMessageW(call.window, FaceChanged, 0, 0);
    else if (call.function == "DockletSetLabel")
      PostMessageW(call.window, LabelChanged, 0, 0);
    else if (call.function == "DockletSetImageFile")
      PostMessageW(call.window, FaceChanged, 1, 0);
  });

  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ItemProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = L"KestruneDockItem";
  RegisterClassW(&wc);

  g_items.resize(instances);
  for (int i = 0; i < instances; ++i) {
    Item& item = g_items[i];
    item.group = "Kestrune" + std::to_string(i + 1);
    item.png = png.empty() ? "" : Numbered(png, i + 1);
    RECT r = {0, 0, ItemWidth, FaceSize + LabelHeight};
    AdjustWindowRect(&r, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE);
    item.window = CreateWindowExW(0, wc.lpszClassName, L"Kestrune", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                  20 + i * (ItemWidth + 12), 20, r.right - r.left, r.bottom - r.top, nullptr,
                                  nullptr, wc.hInstance, nullptr);
  }
  for (Item& item : g_items) {
    item.instance = g_docklet.create(item.window, g_docklet.module, const_cast<char*>(g_ini.c_str()),
                                     const_cast<char*>(item.group.c_str()));
    LoadBackground(dockhost::LatestImageFile(item.window));
    ShowWindow(item.window, SW_SHOWNOACTIVATE);
  }

  DWORD start = GetTickCount();
  bool opened = open.empty();
  MSG msg;
  for (;;) {
    DWORD now = GetTickCount() - start;
    if (seconds > 0 && now >= static_cast<DWORD>(seconds) * 1000) break;
    if (!opened && now >= 1000) {
      opened = true;
      Item& first = g_items[0];
      POINT cursor = {64, 64};
      SIZE size = {FaceSize, FaceSize};
      if (open == "configure" && g_docklet.configure) g_docklet.configure(first.instance);
      else if (open == "about" && g_docklet.about) g_docklet.about(first.instance);
      else if (open == "menu" && g_docklet.rightClick) g_docklet.rightClick(first.instance, &cursor, &size);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    uint32_t uptime = MachineUptimeSeconds();  // the clock moves on
    if (uptime != served) perf.Serve(dockhost::SystemUptimeBlock(served = uptime));
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (quit) break;
  }

  if (!shot.empty()) {
    for (Item& item : g_items) RedrawWindow(item.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (!SaveDockShot(FullPath(shot))) fprintf(stderr, "dock: no picture saved to %s\n", shot.c_str());
  }
  for (Item& item : g_items) {
    if (g_docklet.save)
      g_docklet.save(item.instance, const_cast<char*>(g_ini.c_str()),
                     const_cast<char*>(item.group.c_str()), FALSE);
    g_docklet.destroy(item.instance, item.window);
    item.instance = nullptr;
    WriteFace(item);  // once more, now that no worker can replace the face
    DestroyWindow(item.window);
  }
  dockhost::Reset();
  if (g_background) GdipDisposeImage(g_background);
  GdiplusShutdown(token);
  return 0;
}
