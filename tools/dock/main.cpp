// A small dock of our own that loads a docklet folder the way ObjectDock does: it exports
// the seven host functions (dockhost/dock_host), gives each item a window with its INI group,
// forwards that window's messages, shows face over background with the label under it,
// and saves the items on exit.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "dockhost/common_controls.h"
#include "dockhost/dialog_script.h"
#include "dockhost/dock_host.h"
#include "dockhost/docklet_exports.h"
#include "dockhost/docklet_folder.h"
#include "dockhost/face_png.h"
#include "dockhost/options.h"
#include "dockhost/perf_answer.h"
#include "dockhost/perf_block.h"
#include "dockhost/png_file.h"
#include "dockhost/program.h"
#include "platform/gdiplus_session.h"
#include "dockhost/text_convert.h"
#include "platform/gdiplus_objects.h"
#include "platform/msvc_image.h"
#include "platform/win32_objects.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

const dockhost::OptionSpec OptionTable[] = {
#include "tools/dock/options.def"
};

std::string Usage() {
  return std::string(
             "usage: dock [options]\n"
             "  --folder DIR        docklet folder holding Kestrune.dll and its image sets\n"
             "                      (default: the folder of this program)\n"
             "  --instances N       items to create, 1 to 16 (default 1)\n"
             "  --seconds N         quit after N seconds, a dialog or menu opened with --open\n"
             "                      included (default 0: run until a window is closed)\n"
             "  --print-labels      print each item's label whenever the docklet sets it\n"
             "  --png FILE          write the newest face over its background to FILE (item 1;\n"
             "                      items 2.. get FILE with -2, -3 before the extension)\n"
             "  --ini FILE          the INI file the items keep their settings in\n"
             "                      (default: dock.ini in the docklet folder)\n"
             "  --open WHAT         after a second, open 'configure', 'about' or 'menu' on\n"
             "                      item 1 (with --seconds, at least 2)\n"
             "  --shot FILE         before quitting, save a picture of the dock's windows to FILE\n") +
         dockhost::CommonOptionsUsage +
         "\n"
         "Exit status: 0 after the run, 2 for a command line that cannot be followed or a\n"
         "docklet folder that cannot be loaded (the reason on stderr), 1 when the dock could\n"
         "not run.\n"
         "Wine has no System performance object, so this dock answers the docklet's\n"
         "performance-data query itself with a System object holding the machine's real\n"
         "uptime (from /proc/uptime, or the tick count when that cannot be read).\n";
}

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
const UINT ClockTickMs = 100;
const int ClosingTicksAtMost = 100;  // ten seconds to close, then the run ends anyway

struct Options {
  std::string folder, png, open, shot, ini;
  int instances = 1, seconds = 0;
  bool printLabels = false;
};

// The run's clock: started once the items are up, with its end (none when 0).
struct RunClock {
  ULONGLONG start = 0, limitMs = 0;
  ULONGLONG Elapsed() const { return GetTickCount64() - start; }
  bool Over() const { return limitMs && Elapsed() >= limitMs; }
};

// Everything one run of the dock holds.
struct Dock {
  Options options;  // the ini file made full once the folder is known
  dockhost::DockletExports docklet;
  dockhost::DockletFolder<char> folder;  // root and relative, as the dock answers them
  std::vector<Item> items;
  OwnedImage background;  // shared by the items: one image set path per run is enough
  std::string backgroundPath;
  // How deep this thread is in calls to the docklet: a message loop that runs while it
  // is above 0 is one of the docklet's (a dialog's or a menu's), not ours.
  int inDocklet = 0;
  RunClock clock;
  PerfDataAnswer* perf = nullptr;
  uint32_t servedUptime = UINT32_MAX;  // none yet
  int closingTicks = 0;
};

// The run, for the item windows' procedure and the thread's timer, which carry no
// pointer of ours.
Dock* g_dock = nullptr;

Item* ItemOf(Dock& dock, HWND window) {
  for (Item& item : dock.items)
    if (item.window == window) return &item;
  return nullptr;
}

// ---- the System performance object, answered from the machine's uptime ----

uint32_t MachineUptimeSeconds() {
  const OwnedFile f(CreateFileA("Z:\\proc\\uptime", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (f.valid()) {
    char text[64] = {};
    DWORD got = 0;
    ReadFile(f.get(), text, sizeof text - 1, &got, nullptr);
    if (got) return static_cast<uint32_t>(strtoul(text, nullptr, 10));
  }
  return static_cast<uint32_t>(GetTickCount64() / 1000);
}

// ---- drawing an item: background, face, label ----

void LoadBackground(Dock& dock, const std::string& relativePath) {
  std::string full = dock.folder.root + relativePath;
  if (full == dock.backgroundPath) return;
  dock.backgroundPath = full;
  GdipLoadImageFromFile(dockhost::Widen(full).c_str(), dock.background.out());
}

void Paint(const Dock& dock, Item& item) {
  const PaintDc dc = BeginPaintOf(item.window);
  RECT all;
  GetClientRect(item.window, &all);
  MemoryCanvas canvas = CompatibleCanvas(dc.get(), all.right, all.bottom);
  if (!canvas.ok()) return;
  HDC mem = canvas.dc.get();
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  OwnedGraphics g;
  if (GdipCreateFromHDC(mem, g.out()) == Ok) {
    GdipSetInterpolationMode(g.get(), InterpolationModeHighQuality);
    if (dock.background.get())
      GdipDrawImageRectI(g.get(), dock.background.get(), FaceLeft, 0, FaceSize, FaceSize);
    dockhost::WithLatestOverlay(item.window, [&](MsvcImage* face) {
      if (face && face->nativeImage)
        GdipDrawImageRectI(g.get(), static_cast<GpImage*>(face->nativeImage), FaceLeft, 0,
                           FaceSize, FaceSize);
    });
    g.reset();  // GDI+ is done with the DC before GDI writes the label
  }
  RECT label = {0, FaceSize, all.right, all.bottom};
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, RGB(255, 255, 255));
  {
    const Selection font = SelectInto(mem, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(mem, item.lastLabel.c_str(), -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  BitBlt(dc.get(), 0, 0, all.right, all.bottom, mem, 0, 0, SRCCOPY);
}

void WriteFace(const Dock& dock, Item& item) {
  if (item.png.empty()) return;
  dockhost::WithLatestOverlay(item.window, [&](MsvcImage* face) {
    if (face)
      dockhost::WriteDockIconPng(dock.backgroundPath.c_str(),
                                 static_cast<GpImage*>(NativeOf(face)), FaceSize,
                                 item.png.c_str());
  });
}

struct InDocklet {
  explicit InDocklet(Dock& dock) : dock_(dock) { ++dock_.inDocklet; }
  ~InDocklet() { --dock_.inDocklet; }
  Dock& dock_;
};

LRESULT CALLBACK ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_dock) return DefWindowProcW(window, message, wParam, lParam);
  Dock& dock = *g_dock;
  const dockhost::DockletExports& docklet = dock.docklet;
  InDocklet inside(dock);
  Item* item = ItemOf(dock, window);
  // Every message of the item's window goes to the docklet, as the real dock does.
  if (item && item->instance) docklet.message(item->instance, window, message, wParam, lParam);
  if (!item) return DefWindowProcW(window, message, wParam, lParam);
  POINT cursor = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  SIZE size = {FaceSize, FaceSize};
  switch (message) {
    case WM_PAINT:
      Paint(dock, *item);
      return 0;
    case FaceChanged:
      if (wParam == 1) LoadBackground(dock, dockhost::LatestImageFile(window));  // a new set
      WriteFace(dock, *item);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case LabelChanged:
      item->lastLabel = dockhost::LatestLabel(window);
      if (dock.options.printLabels) {
        printf("item %d: %s\n", static_cast<int>(item - &dock.items[0]) + 1,
               item->lastLabel.c_str());
        fflush(stdout);
      }
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP:
      if (docklet.leftClick) docklet.leftClick(item->instance, &cursor, &size);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (docklet.doubleClick) docklet.doubleClick(item->instance, &cursor, &size);
      return 0;
    case WM_RBUTTONUP:
      if (docklet.rightClick) docklet.rightClick(item->instance, &cursor, &size);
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
bool SaveDockShot(const Dock& dock, const std::string& path) {
  RECT all = {};
  for (const Item& item : dock.items) {
    RECT r;
    GetWindowRect(item.window, &r);
    UnionRect(&all, &all, &r);
  }
  int w = all.right - all.left, h = all.bottom - all.top;
  if (w <= 0 || h <= 0) return false;
  const WindowDc screen = GetDcOf(nullptr);
  MemoryCanvas canvas = CompatibleCanvas(screen.get(), w, h);
  if (!canvas.ok() ||
      !BitBlt(canvas.dc.get(), 0, 0, w, h, screen.get(), all.left, all.top, SRCCOPY))
    return false;
  canvas.deselect();
  OwnedBitmap picture;
  return GdipCreateBitmapFromHBITMAP(canvas.bitmap.get(), nullptr, picture.out()) == Ok &&
         dockhost::SavePng(picture.get(), path.c_str());
}

// "" when the folder a file named on the command line goes in is there; else why not.
std::string MissingFolderOf(const std::string& option, const std::string& file) {
  const std::wstring folder = dockhost::FolderOfFile(dockhost::Widen(file));
  if (!folder.empty() && dockhost::IsFolder(folder)) return "";
  return option + " " + file + ": the folder " + dockhost::Narrow(folder) + " does not exist";
}

// -1 to run; otherwise the exit status, after the usage or the reason.
int ParseOptions(int argc, char** argv, Options* o) {
  dockhost::OptionReader<char> options("dock", dockhost::ProgramArguments(argc, argv),
                                       OptionTable);
  while (options.Next()) {
    if (options.Is("--folder")) options.Value(&o->folder, "a folder");
    else if (options.Is("--instances")) options.Number(&o->instances);
    else if (options.Is("--seconds")) options.Number(&o->seconds);
    else if (options.Is("--print-labels")) o->printLabels = true;
    else if (options.Is("--png")) options.Value(&o->png, "a file name");
    else if (options.Is("--ini")) options.Value(&o->ini, "a file name");
    else if (options.Is("--open")) options.Value(&o->open, "configure, about or menu");
    else if (options.Is("--shot")) options.Value(&o->shot, "a file name");
    else options.Unknown();
  }
  const int status = options.Finish(Usage());
  if (status >= 0) return status;
  // What the run needs from the disk, before anything is loaded or created.
  std::string dll, missing;
  if (!dockhost::FindDockletFile(o->folder.empty() ? dockhost::ProgramFolder() : o->folder, &dll,
                                 &missing)) {
    fprintf(stderr, "dock: %s\n", missing.c_str());
    return 2;
  }
  for (const auto& file : {std::make_pair("--png", o->png), std::make_pair("--ini", o->ini),
                           std::make_pair("--shot", o->shot)}) {
    if (file.second.empty()) continue;
    missing = MissingFolderOf(file.first, file.second);
    if (!missing.empty()) {
      fprintf(stderr, "dock: %s\n", missing.c_str());
      return 2;
    }
  }
  return -1;
}

void HookHost(const Dock& dock) {
  dockhost::Reset();
  dockhost::SetRecording(false);  // this dock may run for weeks
  dockhost::SetDefaultFolders(dock.folder.root, dock.folder.relative);
  dockhost::SetHook([](const dockhost::Call& call) {
    // Called on the docklet's threads: the item's own thread does the drawing.
    if (call.function == "DockletSetImageOverlay")
      PostMessageW(call.window, FaceChanged, 0, 0);
    else if (call.function == "DockletSetLabel")
      PostMessageW(call.window, LabelChanged, 0, 0);
    else if (call.function == "DockletSetImageFile")
      PostMessageW(call.window, FaceChanged, 1, 0);
  });
}

// A window per item, side by side, each with its INI group, and OnCreate for each.
void CreateItems(Dock& dock) {
  const Options& o = dock.options;
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ItemProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = L"KestruneDockItem";
  RegisterClassW(&wc);

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  dock.items.resize(o.instances);
  for (int i = 0; i < o.instances; ++i) {
    Item& item = dock.items[i];
    item.group = "Kestrune" + std::to_string(i + 1);
    item.png = o.png.empty() ? "" : Numbered(o.png, i + 1);
    RECT r = {0, 0, ItemWidth, FaceSize + LabelHeight};
    AdjustWindowRect(&r, style, FALSE);
    item.window = CreateWindowExW(0, wc.lpszClassName, L"Kestrune", style,
                                  20 + i * (ItemWidth + 12), 20, r.right - r.left,
                                  r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  }
  for (Item& item : dock.items) {
    item.instance =
        dock.docklet.create(item.window, dock.docklet.module, const_cast<char*>(o.ini.c_str()),
                            const_cast<char*>(item.group.c_str()));
    LoadBackground(dock, dockhost::LatestImageFile(item.window));
    ShowWindow(item.window, SW_SHOWNOACTIVATE);
  }
}

void OpenOnFirstItem(const Dock& dock) {
  const std::string& what = dock.options.open;
  const dockhost::DockletExports& docklet = dock.docklet;
  const Item& first = dock.items[0];
  POINT cursor = {64, 64};
  SIZE size = {FaceSize, FaceSize};
  if (what == "configure" && docklet.configure) docklet.configure(first.instance);
  else if (what == "about" && docklet.about) docklet.about(first.instance);
  else if (what == "menu" && docklet.rightClick)
    docklet.rightClick(first.instance, &cursor, &size);
}

// The machine's uptime for the docklet's query, served anew whenever it has moved on.
void ServeMachineUptime(Dock& dock) {
  const uint32_t uptime = MachineUptimeSeconds();
  if (uptime != dock.servedUptime)
    dock.perf->Serve(dockhost::SystemUptimeBlock(dock.servedUptime = uptime));
}

// While a dialog or menu of the docklet's is up (opened with --open or by a click), its
// modal loop runs instead of ours. This timer of the thread, which any loop dispatches,
// goes on serving the uptime, so the labels move on; and once the time is over it ends
// the menu and closes the dialogs as a person would, without a choice made, so that our
// loop gets back and ends the run.
void CALLBACK ClockTick(HWND, UINT, UINT_PTR, DWORD) {
  Dock& dock = *g_dock;
  ServeMachineUptime(dock);
  if (!dock.clock.Over() || dock.inDocklet == 0) return;
  if (dock.closingTicks++ == 0) {
    printf("dock: time is up; closing the docklet's dialog or menu\n");
    fflush(stdout);
  }
  if (dock.closingTicks > ClosingTicksAtMost) {
    fprintf(stderr, "dock: the dialog or menu did not close; the run ends without saving\n");
    ExitProcess(1);
  }
  EndMenu();
  dockhost::CloseThreadDialogs(GetCurrentThreadId());
}

// The dock's message loop until the time is up or a window is closed.
void Run(Dock& dock) {
  dock.clock.start = GetTickCount64();
  dock.clock.limitMs = static_cast<ULONGLONG>(dock.options.seconds) * 1000;
  const UINT_PTR clock = SetTimer(nullptr, 0, ClockTickMs, ClockTick);
  bool opened = dock.options.open.empty();
  for (;;) {
    if (dock.clock.Over()) break;
    if (!opened && dock.clock.Elapsed() >= 1000) {
      opened = true;
      printf("dock: opening %s on item 1\n", dock.options.open.c_str());
      fflush(stdout);
      InDocklet inside(dock);
      OpenOnFirstItem(dock);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    ServeMachineUptime(dock);
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (quit) break;
  }
  if (clock) KillTimer(nullptr, clock);
}

// As ObjectDock quits: each item saved, destroyed and its window closed.
void CloseItems(Dock& dock) {
  for (Item& item : dock.items) {
    if (dock.docklet.save)
      dock.docklet.save(item.instance, const_cast<char*>(dock.options.ini.c_str()),
                        const_cast<char*>(item.group.c_str()), FALSE);
    dock.docklet.destroy(item.instance, item.window);
    item.instance = nullptr;
    WriteFace(dock, item);  // once more, now that no worker can replace the face
    DestroyWindow(item.window);
  }
  dockhost::Reset();
}

}  // namespace

int main(int argc, char** argv) {
  Dock dock;
  Options& o = dock.options;
  const int parsed = ParseOptions(argc, argv, &o);
  if (parsed >= 0) return parsed;
  const std::string folder = dockhost::FullPath(o.folder.empty() ? dockhost::ProgramFolder() : o.folder);
  dock.folder = dockhost::SplitDockletFolder(folder);
  o.ini = dockhost::FullPath(o.ini.empty() ? dock.folder.root + dock.folder.relative + "dock.ini"
                                           : o.ini);
  if (!o.png.empty()) o.png = dockhost::FullPath(o.png);

  dockhost::RegisterDockControls();
  ScopedGdiplus gdiplus;
  std::string error;
  if (!dockhost::LoadDocklet(folder, &dock.docklet, &error)) {
    fprintf(stderr, "dock: %s\n", error.c_str());
    return 2;
  }
  PerfDataAnswer perf(dock.docklet.module);
  dock.perf = &perf;
  g_dock = &dock;
  ServeMachineUptime(dock);
  HookHost(dock);
  CreateItems(dock);
  Run(dock);
  if (!o.shot.empty()) {
    for (Item& item : dock.items)
      RedrawWindow(item.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (!SaveDockShot(dock, dockhost::FullPath(o.shot)))
      fprintf(stderr, "dock: no picture saved to %s\n", o.shot.c_str());
  }
  CloseItems(dock);
  dock.background.reset();  // before GDI+ ends
  return 0;
}
