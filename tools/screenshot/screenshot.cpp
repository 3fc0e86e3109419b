// kestrune_screenshot <subject> <picture.png> [docklet folder]
//
// Loads Kestrune.dll from beside this program, opens one of its windows over a
// stand-in docklet window, copies the window from the screen once it has painted,
// saves it as PNG and closes it again. Run it under an X display (scripts/screenshot.sh
// starts Xvfb). The docklet folder (with a trailing backslash) is what this program
// reports as the dock's root folder, so the configuration dialog lists its image sets.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "core/instance.h"
#include "core/settings.h"
#include "dockhost/common_controls.h"
#include "dockhost/dialog_script.h"
#include "dockhost/docklet_exports.h"
#include "dockhost/png_file.h"
#include "dockhost/scoped_gdiplus.h"
#include "dockhost/scoped_win.h"
#include "dockhost/text_convert.h"
#include "render/gdiplus_objects.h"

namespace {

const UINT TickMs = 20;
const int SettleTicks = 15;      // after the window appears, time to paint everything
const int GiveUpTicks = 500;     // ten seconds for a window that does not close

using DialogFn = int(WINAPI*)(DockletInstance*);
using ClickFn = BOOL(WINAPI*)(DockletInstance*, POINT*, SIZE*);

HMODULE g_docklet;
char g_root[MAX_PATH] = "";

template <typename Fn>
Fn Export(const char* name) {
  return dockhost::ExportOf<Fn>(g_docklet, name);
}

void OpenAbout(DockletInstance* instance) {
  if (auto onAbout = Export<DialogFn>("OnAbout")) onAbout(instance);
}
void OpenConfigure(DockletInstance* instance) {
  if (auto onConfigure = Export<DialogFn>("OnConfigure")) onConfigure(instance);
}
void OpenMenu(DockletInstance* instance) {
  // The menu opens at the cursor: put it where the whole menu fits on the screen.
  SetCursorPos(60, 60);
  if (auto click = Export<ClickFn>("OnRightButtonClick")) click(instance, nullptr, nullptr);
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

// What can be pictured: its name on the command line, the class and caption of its
// window, how it is opened (a call that returns once the window has been closed) and
// how it is closed.
struct Subject {
  const char* name;
  const wchar_t* windowClass;
  const wchar_t* caption;
  void (*open)(DockletInstance* instance);
  void (*close)(HWND window);
};

const Subject Subjects[] = {
    {"about", nullptr, L"About Kestrune v0.1a", OpenAbout, PressOk},
    {"configure", L"#32770", L"Configure Kestrune", OpenConfigure, PressCancel},
    {"menu", L"#32768", nullptr, OpenMenu, DismissMenu},
};

struct Shot {
  const Subject* subject;
  const wchar_t* path;
  HWND window = nullptr;
  int ticks = 0;
  int seenAt = 0;
  bool taken = false;  // the picture was tried (and OK pressed)
  bool saved = false;
};
Shot* g_shot;

// The window as it stands on the screen, frame included.
bool SaveWindow(HWND window, const wchar_t* path) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  dockhost::ScreenDc screen;
  dockhost::MemoryCanvas canvas(screen.get(), w, h);
  if (!screen.get() || !canvas.ok()) return false;
  BOOL copied = BitBlt(canvas.dc(), 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY);
  canvas.deselect();
  if (!copied) return false;

  OwnedBitmap image;
  return GdipCreateBitmapFromHBITMAP(canvas.bitmap(), nullptr, image.out()) == Ok &&
         dockhost::SavePng(image.get(), std::wstring(path));
}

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
  RedrawWindow(s.window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GdiFlush();
  s.taken = true;
  s.saved = SaveWindow(s.window, s.path);
  s.subject->close(s.window);
}

}  // namespace

// The two dock functions the configuration dialog asks for its image-set folder; the
// others are left out, so the docklet skips them.
extern "C" void WINAPI DockletGetRootFolder(HWND, char* buffer) {
  if (buffer) lstrcpyA(buffer, g_root);
}
extern "C" void WINAPI DockletGetRelativeFolder(HWND, char* buffer) {
  if (buffer) buffer[0] = 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: kestrune_screenshot about|configure|menu <picture.png> [folder]\n");
    return 2;
  }
  const std::string root = argc == 4 ? dockhost::Narrow(argv[3]) : std::string();
  if (root.size() >= sizeof g_root) {
    fprintf(stderr, "screenshot: folder too long\n");
    return 2;
  }
  lstrcpyA(g_root, root.c_str());
  const Subject* subject = nullptr;
  for (const Subject& s : Subjects) {
    if (lstrcmpiW(dockhost::Widen(s.name).c_str(), argv[1]) == 0) subject = &s;
  }
  if (!subject) {
    fprintf(stderr, "screenshot: unknown subject\n");
    return 2;
  }

  wchar_t dll[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, dll, MAX_PATH);
  while (n && dll[n - 1] != L'\\') --n;
  if (n + lstrlenW(L"Kestrune.dll") >= MAX_PATH) return 1;
  lstrcpyW(dll + n, L"Kestrune.dll");
  g_docklet = LoadLibraryW(dll);
  if (!g_docklet) {
    fprintf(stderr, "screenshot: Kestrune.dll not loaded\n");
    return 1;
  }

  dockhost::RegisterDockControls();
  dockhost::ScopedGdiplus gdiplus;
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
  shot.path = argv[2];
  g_shot = &shot;
  UINT_PTR timer = SetTimer(nullptr, 0, TickMs, Tick);
  subject->open(instance);
  KillTimer(nullptr, timer);
  g_shot = nullptr;

  FreeInstanceRecord(instance);
  DestroyWindow(owner);
  if (!shot.saved) fprintf(stderr, "screenshot: nothing saved\n");
  return shot.saved ? 0 : 1;
}
