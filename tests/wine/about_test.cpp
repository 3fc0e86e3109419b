// The About dialog for real: OnAbout from the built DLL over a docklet window, driven
// step by step from a thread timer that the dialog's own modal loop dispatches.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "core/instance.h"
#include "dockhost/dialog_script.h"
#include "platform/win32_objects.h"
#include "resources/resource.h"
#include "tests/wine/support.h"

namespace {

using OnAboutFn = int(WINAPI*)(DockletInstance*);

const wchar_t AboutCaption[] = L"About Kestrune v0.1a";

struct Record {
  DockletInstance* p = NewInstanceRecord();
  ~Record() { FreeInstanceRecord(p); }
};

// One step runs per tick (dockhost/dialog_script.h).
using Step = dockhost::DialogScript::Step;

struct Shown {
  int result;
  bool allStepsRan;
  bool watchdogFired;
  HWND dialog;
};

// Calls the DLL's OnAbout with the steps armed; returns once the dialog has ended.
Shown ShowAbout(DockletInstance* instance, std::vector<Step> steps) {
  dockhost::DialogScript script(AboutCaption, std::move(steps));
  auto onAbout = testing_support::DockletExport<OnAboutFn>("OnAbout");
  int result = onAbout ? onAbout(instance) : -2;
  return {result, script.finished(), script.timedOut(), script.dialog()};
}

// Where the keyboard goes: the focused control, or OK when nothing in the dialog has
// the focus (no window manager activates anything under Xvfb).
HWND KeyTarget(HWND dialog) {
  HWND focus = GetFocus();
  if (focus && (focus == dialog || IsChild(dialog, focus))) return focus;
  return GetDlgItem(dialog, IDOK);
}

void PressKey(HWND dialog, WPARAM key) {
  HWND target = KeyTarget(dialog);
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

void ClickOk(HWND dialog) { dockhost::Press(dialog, IDOK); }

// The bitmap's pixels, read back as a bottom-up 24-bit DIB, against the resource's.
bool SamePixelsAsEmblemResource(HBITMAP bitmap) {
  HMODULE module = testing_support::Docklet();
  HRSRC found = FindResourceExW(module, RT_BITMAP, MAKEINTRESOURCEW(IDB_EMBLEM),
                                MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MEXICAN));
  if (!found || SizeofResource(module, found) != 40 + 27648) return false;
  auto resource = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  if (!resource) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 96;
  info.bmiHeader.biHeight = 96;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<BYTE> pixels(27648);
  const WindowDc screen = GetDcOf(nullptr);
  int rows = GetDIBits(screen.get(), bitmap, 0, 96, pixels.data(), &info, DIB_RGB_COLORS);
  return rows == 96 && memcmp(pixels.data(), resource + 40, pixels.size()) == 0;
}

void ExpectStillOpen(HWND dialog, const char* after) {
  EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << "closed by " << after;
}

TEST(AboutDialog, ShowsTheEmblemOverTheDockletWindowAndClosesOnOk) {
  testing_support::TestWindow owner;
  Record r;
  r.p->moduleInstance = testing_support::Docklet();
  r.p->dockletWindow = owner.get();
  ASSERT_NE(r.p->moduleInstance, nullptr);

  std::vector<Step> steps = {
      [&](HWND dialog) {
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner.get());
        EXPECT_FALSE(IsWindowEnabled(owner.get())) << "modal over the docklet window";
        HWND picture = GetDlgItem(dialog, IDC_ABOUT_EMBLEM);
        ASSERT_NE(picture, nullptr);
        auto bitmap =
            reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
        ASSERT_NE(bitmap, nullptr) << "the picture control holds no bitmap";
        BITMAP info = {};
        ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, 96);
        EXPECT_EQ(info.bmHeight, 96);
        EXPECT_TRUE(SamePixelsAsEmblemResource(bitmap)) << "not the library's emblem bitmap";
        EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID))
            << "OK is the default button";
      },
      ClickOk,
  };
  Shown shown = ShowAbout(r.p, steps);
  EXPECT_FALSE(shown.watchdogFired);
  EXPECT_TRUE(shown.allStepsRan) << "the dialog ended before every step had run";
  EXPECT_EQ(shown.result, 0);
  EXPECT_FALSE(IsWindow(shown.dialog)) << "the dialog is gone once OnAbout returns";
  EXPECT_TRUE(IsWindowEnabled(owner.get()));
}

// Esc and the caption's close box ask for IDCANCEL, which the dialog leaves alone:
// only OK closes it. Each way is tried on a dialog of its own, so each is shown to
// reach the dialog procedure (one that ended on IDCANCEL fails every case).
TEST(AboutDialog, CancelCloseBoxAndEscLeaveItOpen) {
  struct Attempt {
    const char* name;
    void (*act)(HWND dialog);
  } attempts[] = {
      {"WM_COMMAND IDCANCEL",
       [](HWND d) { SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
      {"WM_CLOSE", [](HWND d) { SendMessageW(d, WM_CLOSE, 0, 0); }},
      {"the close box (SC_CLOSE)", [](HWND d) { SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Esc", [](HWND d) { PressKey(d, VK_ESCAPE); }},
  };
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(a.name);
    testing_support::TestWindow owner;
    Record r;
    r.p->moduleInstance = testing_support::Docklet();
    r.p->dockletWindow = owner.get();
    Shown shown = ShowAbout(
        r.p, {a.act, [name = a.name](HWND d) { ExpectStillOpen(d, name); }, ClickOk});
    EXPECT_FALSE(shown.watchdogFired);
    EXPECT_TRUE(shown.allStepsRan) << "the dialog ended before every step had run";
    EXPECT_EQ(shown.result, 0);
  }
}

// OK as the button sends it, as an accelerator would (high word 1), and as Enter
// reaches it through the default button.
TEST(AboutDialog, EveryFormOfOkEndsItWithZero) {
  struct Case {
    const char* name;
    void (*act)(HWND dialog);
  } cases[] = {
      {"BN_CLICKED", ClickOk},
      {"high word 1",
       [](HWND d) { SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, 1), 0); }},
      {"Enter", [](HWND d) { PressKey(d, VK_RETURN); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestWindow owner;
    Record r;
    r.p->moduleInstance = testing_support::Docklet();
    r.p->dockletWindow = owner.get();
    Shown shown = ShowAbout(r.p, {c.act});
    EXPECT_FALSE(shown.watchdogFired);
    EXPECT_EQ(shown.result, 0);
  }
}

// Through the DLL's own dialog procedure, as a dock that shows the dialog itself would:
// the library's template, its emblem, and OK ends it with 0.
TEST(AboutDialog, TheAboutDockletExportRunsTheDialogFromTheTemplate) {
  auto procedure = testing_support::DockletExport<DLGPROC>("AboutDocklet");
  ASSERT_NE(procedure, nullptr);
  testing_support::TestWindow owner;
  HWND seen = nullptr;
  bool emblem = false;
  dockhost::DialogScript script(AboutCaption, {[&](HWND dialog) {
                                  seen = dialog;
                                  emblem = SendDlgItemMessageW(dialog, IDC_ABOUT_EMBLEM,
                                                               STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
                                  ClickOk(dialog);
                                }});
  INT_PTR result = DialogBoxParamW(testing_support::Docklet(), MAKEINTRESOURCEW(IDD_ABOUT),
                                   owner.get(), procedure, 0);
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(script.timedOut());
  EXPECT_EQ(result, 0);
  EXPECT_NE(seen, nullptr);
  EXPECT_TRUE(emblem) << "the picture control holds no bitmap";
  EXPECT_FALSE(IsWindow(seen));
}

// Nothing to show it from: the platform's failure value, and no dialog.
TEST(AboutDialog, WithoutInstanceOrTemplateReturnsMinusOne) {
  testing_support::TestWindow owner;
  Record withoutTemplate;
  withoutTemplate.p->moduleInstance = GetModuleHandleW(nullptr);  // the test has no dialogs
  withoutTemplate.p->dockletWindow = owner.get();
  struct Case {
    const char* name;
    DockletInstance* instance;
  } cases[] = {
      {"null instance", nullptr},
      {"module without the About template", withoutTemplate.p},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown = ShowAbout(c.instance, {});
    EXPECT_EQ(shown.result, -1);
    EXPECT_EQ(shown.dialog, nullptr);
  }
}

}  // namespace
