// kestrune_screenshot about|configure|menu PICTURE.png [DOCKLET_FOLDER]
// kestrune_screenshot dock PICTURE.png DOCKLET_FOLDER INI_FILE ITEMS
//
// Loads Kestrune.dll from beside this program, opens one of its windows over a
// stand-in docklet window, copies the window from the screen once it has painted,
// saves it as PNG and closes it again. Run it under an X display (scripts/screenshot.sh
// starts Xvfb). The folder (with a trailing backslash) is what this program reports as
// the dock's root folder, so the configuration dialog lists its image sets.
// `dock` draws items side by side on a dock's strip instead (tools/screenshot/dock_strip.h).
//
// Once saved, it prints what the picture must show, one line per part, for
// tools/screenshot/check_picture.py to look for:
//   emblem NAME LEFT TOP WIDTH HEIGHT    the About emblem's green on its near-white ground
//   text NAME LEFT TOP WIDTH HEIGHT N    N lines of text (a list's entries, a field's text)
// in the picture's pixels.
#include <windows.h>

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "core/instance.h"
#include "core/settings.h"
#include "dockhost/common_controls.h"
#include "dockhost/dialog_script.h"
#include "dockhost/dock_host.h"
#include "dockhost/docklet_exports.h"
#include "dockhost/error_text.h"
#include "dockhost/options.h"
#include "dockhost/png_file.h"
#include "dockhost/program.h"
#include "platform/gdiplus_session.h"
#include "dockhost/text_convert.h"
#include "dockhost/top_down_dib.h"
#include "platform/gdiplus_objects.h"
#include "platform/win32_objects.h"
#include "resources/resource.h"
#include "tools/screenshot/dock_strip.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

const UINT TickMs = 20;
const int SettleTicks = 15;      // after the window appears, time to paint everything
const int FlushTicks = 5;        // after the repaint, before the first copy is trusted
const int SteadyTicks = 100;     // two seconds for the copies to stop changing
const int GiveUpTicks = 500;     // ten seconds for a window that does not close


HMODULE g_docklet;

template <typename Fn>
Fn Export(const char* name) {
  return dockhost::ExportOf<Fn>(g_docklet, name);
}

void OpenAbout(DockletInstance* instance) {
  if (auto onAbout = Export<OnDialogFn>("OnAbout")) onAbout(instance);
}
void OpenConfigure(DockletInstance* instance) {
  if (auto onConfigure = Export<OnDialogFn>("OnConfigure")) onConfigure(instance);
}
void OpenMenu(DockletInstance* instance) {
  // The menu opens at the cursor: put it where the whole menu fits on the screen.
  SetCursorPos(60, 60);
  if (auto click = Export<OnClickFn>("OnRightButtonClick")) click(instance, nullptr, nullptr);
}

// Closing as a user would: a dialog's button, or Esc for the menu.
void PressOk(HWND window) {
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
}
void PressCancel(HWND window) {
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
}
void DismissMenu(HWND) { EndMenu(); }

// A part of the picture of `window`, given in screen coordinates, as a line of what
// must show there.
void PrintPart(const char* kind, const char* name, const RECT& r, HWND window, int lines = -1) {
  RECT whole;
  if (!GetWindowRect(window, &whole)) return;
  const int left = r.left - whole.left, top = r.top - whole.top;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (lines >= 0) printf("%s %s %d %d %d %d %d\n", kind, name, left, top, width, height, lines);
  else printf("%s %s %d %d %d %d\n", kind, name, left, top, width, height);
}

RECT ScreenRect(HWND control) {
  RECT r = {};
  GetWindowRect(control, &r);
  return r;
}

// Where a drop-down list shows its selected entry, in screen coordinates.
RECT ListEntryRect(HWND list) {
  COMBOBOXINFO info = {};
  info.cbSize = sizeof info;
  if (!GetComboBoxInfo(list, &info)) return RECT{};
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&info.rcItem), 2);
  return info.rcItem;
}

void AboutParts(HWND dialog) {
  PrintPart("emblem", "emblem", ScreenRect(GetDlgItem(dialog, IDC_ABOUT_EMBLEM)), dialog);
}
void ConfigureParts(HWND dialog) {
  // The lists' entries and the title field's text, each one line.
  PrintPart("text", "image-set-list", ListEntryRect(GetDlgItem(dialog, IDC_IMAGE_SET)), dialog, 1);
  PrintPart("text", "font-list", ListEntryRect(GetDlgItem(dialog, IDC_FONT)), dialog, 1);
  PrintPart("text", "title-field", ScreenRect(GetDlgItem(dialog, IDC_TITLE)), dialog, 1);
}
void MenuParts(HWND menuWindow) {
  // One line of text per entry; separators draw a line, not a line of text.
  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
  int lines = 0;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE;
    if (GetMenuItemInfoW(menu, i, TRUE, &item) && !(item.fType & MFT_SEPARATOR)) ++lines;
  }
  PrintPart("text", "menu-entries", ScreenRect(menuWindow), menuWindow, lines);
}

// What can be pictured: its name on the command line, the class and caption of its
// window, how it is opened (a call that returns once the window has been closed) and
// closed, and which of its parts the picture must show.
struct Subject {
  const char* name;
  const wchar_t* windowClass;
  const wchar_t* caption;
  void (*open)(DockletInstance* instance);
  void (*close)(HWND window);
  void (*parts)(HWND window);
};

const Subject Subjects[] = {
    {"about", nullptr, L"About Kestrune v0.1a", OpenAbout, PressOk, AboutParts},
    {"configure", L"#32770", L"Configure Kestrune", OpenConfigure, PressCancel, ConfigureParts},
    {"menu", L"#32768", nullptr, OpenMenu, DismissMenu, MenuParts},
};

// The window's pixels as copied from the screen, top row first.
struct Capture {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  bool operator==(const Capture& o) const {
    return width == o.width && height == o.height && pixels == o.pixels;
  }
};

struct Shot {
  const Subject* subject;
  const wchar_t* path;
  HWND window = nullptr;
  int ticks = 0;
  int seenAt = 0;
  int redrawnAt = -1;  // the tick of the forced repaint
  Capture last;        // the previous copy, to see the screen settle
  bool taken = false;  // the picture was tried (and OK pressed)
  bool saved = false;
};
Shot* g_shot;

// The window as it stands on the screen, frame included.
bool CopyWindow(HWND window, Capture* out) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  const WindowDc screen = GetDcOf(nullptr);
  MemoryCanvas canvas = CompatibleCanvas(screen.get(), w, h);
  if (!screen.get() || !canvas.ok()) return false;
  BOOL copied = BitBlt(canvas.dc.get(), 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY);
  canvas.deselect();
  if (!copied) return false;
  BITMAPINFO header = dockhost::TopDownDib(w, h);
  out->width = w;
  out->height = h;
  out->pixels.assign(static_cast<size_t>(w) * h, 0);
  return GetDIBits(canvas.dc.get(), canvas.bitmap.get(), 0, h, out->pixels.data(), &header,
                   DIB_RGB_COLORS) == h;
}

bool SavePng(const Capture& capture, const wchar_t* path) {
  OwnedBitmap image;
  return GdipCreateBitmapFromScan0(capture.width, capture.height, capture.width * 4,
                                   PixelFormat32bppRGB,
                                   reinterpret_cast<BYTE*>(const_cast<DWORD*>(capture.pixels.data())),
                                   image.out()) == Ok &&
         dockhost::SavePng(image.get(), std::wstring(path));
}

// True while a window of this thread still waits for WM_PAINT.
bool PaintPending() { return HIWORD(GetQueueStatus(QS_PAINT)) != 0; }

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_shot) return;
  Shot& s = *g_shot;
  ++s.ticks;
  if (!s.window) {
    s.window = dockhost::FindOwnWindow(s.subject->windowClass, s.subject->caption);
    s.seenAt = s.ticks;
    return;
  }
  if (s.taken) {
    // It should have closed; end it rather than wait for ever.
    if (s.ticks - s.seenAt > GiveUpTicks) {
      EndMenu();
      EndDialog(s.window, 0);
    }
    return;
  }
  if (s.ticks - s.seenAt < SettleTicks) return;
  if (s.redrawnAt < 0) {
    // Everything painted afresh, the children included, before any copy is taken.
    RedrawWindow(s.window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    s.redrawnAt = s.ticks;
    return;
  }
  // Painting and the screen lag behind: a control repaints at its own WM_PAINT, and
  // Wine copies a window's drawing to the X screen some time after. The picture is
  // the first copy, after no paint is left to do, that matches the one before it.
  if (s.ticks - s.redrawnAt < FlushTicks || PaintPending()) return;
  Capture now;
  if (!CopyWindow(s.window, &now)) now = Capture();
  bool steady = !now.pixels.empty() && now == s.last;
  s.last = std::move(now);
  if (!steady && s.ticks - s.redrawnAt < SteadyTicks) return;
  if (!steady)
    fprintf(stderr, "kestrune_screenshot: the window kept changing; saving the last copy\n");
  s.taken = true;
  s.saved = !s.last.pixels.empty() && SavePng(s.last, s.path);
  if (s.saved) s.subject->parts(s.window);
  s.subject->close(s.window);
}

std::string Usage() {
  return std::string(
             "usage: kestrune_screenshot about|configure|menu PICTURE.png [DOCKLET_FOLDER]\n"
             "       kestrune_screenshot dock PICTURE.png DOCKLET_FOLDER INI_FILE ITEMS\n"
             "  about|configure|menu  the window to picture, opened from Kestrune.dll beside\n"
             "                        this program\n"
             "  dock                  ITEMS items (1 to 8) side by side on a dock's strip, at\n"
             "                        a fixed uptime, drawn by Kestrune.dll beside this program\n"
             "  PICTURE.png           where the picture goes (its folder must exist)\n"
             "  DOCKLET_FOLDER        the dock's root folder as this program reports it, so\n"
             "                        the configuration dialog lists its image sets; for dock,\n"
             "                        the docklet's folder holding its image sets\n"
             "  INI_FILE              the file whose groups Kestrune1, Kestrune2, ... hold\n"
             "                        the dock's items' settings\n") +
         dockhost::CommonOptionsUsage +
         "Exit status: 0 when the picture was saved, 2 for a command line that cannot be\n"
         "followed or an input that is not there, 1 when no picture was saved.\n";
}

const long long MostDockItems = 8;

struct Command {
  const Subject* subject = nullptr;  // none for the dock's strip
  bool dock = false;
  std::wstring picture, root, ini;
  int items = 0;
};

bool IsDock(const std::wstring& subject) { return lstrcmpiW(subject.c_str(), L"dock") == 0; }

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// -1 to take the picture; otherwise the exit status, after the usage or the reason.
int ParseOptions(Command* c) {
  dockhost::OptionReader<wchar_t> options("kestrune_screenshot", dockhost::ProgramArguments());
  std::vector<std::wstring> given;
  while (options.Next()) {
    // A window's picture takes up to three arguments, the dock's strip five.
    const size_t most = !given.empty() && IsDock(given[0]) ? 5 : 3;
    if (options.IsOption() || given.size() == most) options.Unknown();
    else given.push_back(options.current());
  }
  if (options.complete() && given.size() < 2)
    options.Fail("a subject (about, configure, menu or dock) and a picture file are needed");
  if (options.complete()) {
    c->dock = IsDock(given[0]);
    for (const Subject& s : Subjects)
      if (lstrcmpiW(dockhost::Widen(s.name).c_str(), given[0].c_str()) == 0) c->subject = &s;
    c->picture = given[1];
    if (given.size() >= 3) c->root = given[2];
    long long items = 0;
    if (!c->dock && !c->subject)
      options.Fail("\"" + options.Ascii(given[0]) + "\" is not about, configure, menu or dock");
    else if (c->dock && given.size() < 5)
      options.Fail("dock needs a picture file, a docklet folder, an INI file and the number of "
                   "items");
    else if (c->dock && !dockhost::ParseWholeNumber(given[4], 1, MostDockItems, &items))
      options.Fail("the number of items needs a valid value: a whole number from 1 to " +
                   std::to_string(MostDockItems) + ", not \"" + options.Ascii(given[4]) + "\"");
    else if (dockhost::Narrow(c->root).size() >= MAX_PATH)
      options.Fail("the docklet folder's path is longer than " + std::to_string(MAX_PATH - 1) +
                   " characters");
    if (c->dock && given.size() == 5) c->ini = given[3];
    c->items = static_cast<int>(items);
  }
  const int status = options.Finish(Usage());
  if (status >= 0) return status;
  const std::wstring folder = dockhost::FolderOfFile(c->picture);
  std::string missing;
  if (folder.empty() || !dockhost::IsFolder(folder))
    missing = "cannot write " + dockhost::Narrow(c->picture) + ": the folder " +
              dockhost::Narrow(folder) + " does not exist";
  else if (!c->root.empty() && !dockhost::IsFolder(c->root))
    missing = "the docklet folder " + dockhost::Narrow(c->root) + " does not exist";
  else if (c->dock && !IsFile(c->ini))
    missing = "the INI file " + dockhost::Narrow(c->ini) + " does not exist";
  if (missing.empty()) return -1;
  fprintf(stderr, "kestrune_screenshot: %s\n", missing.c_str());
  return 2;
}

// Kestrune.dll from beside this program; null, with the reason on stderr, when it is
// not there or does not load.
HMODULE LoadDockletBesideProgram() {
  std::string dll, error;
  if (!dockhost::FindDockletFile(dockhost::ProgramFolder(), &dll, &error)) {
    fprintf(stderr, "kestrune_screenshot: %s\n", error.c_str());
    return nullptr;
  }
  HMODULE docklet = LoadLibraryA(dll.c_str());
  if (!docklet)
    fprintf(stderr, "kestrune_screenshot: cannot load %s: %s\n", dll.c_str(),
            dockhost::ErrorText(GetLastError()).c_str());
  return docklet;
}

int ShootDock(const Command& command) {
  DockStripRequest request;
  request.picture = command.picture;
  request.folder = dockhost::Narrow(command.root);
  request.ini = dockhost::Narrow(command.ini);
  request.items = command.items;
  request.docklet = LoadDockletBesideProgram();
  if (!request.docklet) return 2;
  ScopedGdiplus gdiplus;
  if (!gdiplus.ok()) return 1;
  return ShootDockStrip(request) ? 0 : 1;
}

}  // namespace

int wmain(int, wchar_t**) {
  Command command;
  const int parsed = ParseOptions(&command);
  if (parsed >= 0) return parsed;
  if (command.dock) return ShootDock(command);
  const Subject* subject = command.subject;

  // The dock's folders as the configuration dialog asks for them: the image sets'
  // folder is the root.
  dockhost::SetDefaultFolders(dockhost::Narrow(command.root), "");
  g_docklet = LoadDockletBesideProgram();
  if (!g_docklet) return 2;

  dockhost::RegisterDockControls();
  ScopedGdiplus gdiplus;
  if (!gdiplus.ok()) return 1;

  // The stand-in docklet window, placed so the dialog opens clear of the screen's edge.
  HWND owner = CreateWindowExW(0, L"STATIC", L"docklet", WS_POPUP, 40, 40, 128, 128, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  DockletInstance* instance = NewInstanceRecord();
  if (!owner || !instance) return 1;
  instance->moduleInstance = g_docklet;
  instance->dockletWindow = owner;
  SetDefaultSettings(instance);

  Shot shot;
  shot.subject = subject;
  shot.path = command.picture.c_str();
  g_shot = &shot;
  UINT_PTR timer = SetTimer(nullptr, 0, TickMs, Tick);
  subject->open(instance);
  KillTimer(nullptr, timer);
  g_shot = nullptr;

  FreeInstanceRecord(instance);
  DestroyWindow(owner);
  if (!shot.saved) fprintf(stderr, "kestrune_screenshot: nothing saved\n");
  return shot.saved ? 0 : 1;
}
