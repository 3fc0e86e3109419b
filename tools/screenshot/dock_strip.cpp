#include "tools/screenshot/dock_strip.h"

#include <stdio.h>

#include <utility>
#include <vector>

#include "dockhost/dock_host.h"
#include "dockhost/docklet_exports.h"
#include "dockhost/docklet_folder.h"
#include "dockhost/face_png.h"
#include "dockhost/perf_answer.h"
#include "dockhost/perf_block.h"
#include "dockhost/png_file.h"
#include "dockhost/top_down_dib.h"
#include "platform/gdiplus_objects.h"
#include "platform/msvc_image.h"
#include "platform/win32_objects.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

const int Face = 128;
const int ItemWidth = 184;  // wider than the face, so the uptime written out fits under it
const int LabelHeight = 22;
const int Margin = 12;
const DWORD WaitMs = 20000;  // Wine's GDI+ is slow; a first face may take a while

struct Strip {
  int width, height;
  DWORD* pixels;  // BGRX, top row first
  MemoryCanvas canvas;
  bool ok() const { return canvas.ok() && pixels; }
};

Strip NewStrip(int w, int h) {
  const BITMAPINFO info = dockhost::TopDownDib(w, h);
  void* bits = nullptr;
  OwnedGdiBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  return {w, h, static_cast<DWORD*>(bits), CanvasOf(std::move(bitmap))};
}

// The dock's shelf: a dark band, lighter at the top, as a dock strip is drawn behind
// its icons.
void PaintShelf(Strip& s) {
  for (int y = 0; y < s.height; ++y) {
    const DWORD shade = 52 - 26 * y / s.height;
    const DWORD c = shade << 16 | (shade + 2) << 8 | (shade + 6);  // 0x00RRGGBB: a cool grey
    for (int x = 0; x < s.width; ++x) s.pixels[y * s.width + x] = c;
  }
}

// The item's icon (ARGB, as the dock composes it) over the shelf at (left, top).
bool BlendIcon(Strip& s, GpBitmap* icon, int left, int top) {
  BitmapData data = {};
  GpRect all = {0, 0, Face, Face};
  if (GdipBitmapLockBits(icon, &all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok)
    return false;
  for (int y = 0; y < Face; ++y) {
    const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(data.Scan0) +
                                                      static_cast<ptrdiff_t>(y) * data.Stride);
    DWORD* out = s.pixels + (top + y) * s.width + left;
    for (int x = 0; x < Face; ++x) {
      const DWORD p = row[x], q = out[x];
      const DWORD a = p >> 24;
      DWORD mixed = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const DWORD fg = (p >> shift) & 0xFF, bg = (q >> shift) & 0xFF;
        mixed |= ((fg * a + bg * (255 - a) + 127) / 255) << shift;
      }
      out[x] = mixed;
    }
  }
  GdipBitmapUnlockBits(icon, &data);
  return true;
}

LRESULT CALLBACK ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing reaches the docklet: its update timer never fires an update, so each item
  // shows the one update its creation started.
  return DefWindowProcW(window, message, wParam, lParam);
}

struct Shown {
  HWND window = nullptr;
  dockhost::Instance instance = nullptr;
  std::string label;
  MsvcImage* face = nullptr;
};

// The label the worker that handed over `face` set before it, from the record of calls;
// false when that worker set none.
bool LabelOfUpdate(HWND window, std::string* label, MsvcImage** face) {
  const std::vector<dockhost::Call> calls = dockhost::Calls();
  for (size_t i = calls.size(); i-- > 0;) {
    const dockhost::Call& overlay = calls[i];
    if (overlay.window != window || overlay.function != "DockletSetImageOverlay") continue;
    for (size_t j = i; j-- > 0;) {
      const dockhost::Call& c = calls[j];
      if (c.window == window && c.thread == overlay.thread && c.function == "DockletSetLabel") {
        *label = c.text;
        *face = overlay.image;
        return true;
      }
    }
    return false;
  }
  return false;
}

}  // namespace

bool ShootDockStrip(const DockStripRequest& r) {
  dockhost::DockletExports docklet;
  if (!dockhost::LoadDockletExports(r.docklet, &docklet)) {
    fprintf(stderr,
            "kestrune_screenshot: the docklet lacks OnCreate, OnDestroy or OnProcessMessage\n");
    return false;
  }
  const dockhost::DockletFolder<char> folder = dockhost::SplitDockletFolder(r.folder);
  dockhost::Reset();
  dockhost::SetDefaultFolders(folder.root, folder.relative);

  PerfDataAnswer perf(r.docklet);
  if (!perf.active()) {
    fprintf(stderr,
            "kestrune_screenshot: the docklet's performance-data query cannot be answered\n");
    return false;
  }
  perf.Serve(dockhost::SystemUptimeBlock(DockStripUptime));

  WNDCLASSW wc = {};
  wc.lpfnWndProc = ItemProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KestruneStripItem";
  RegisterClassW(&wc);

  std::vector<Shown> items(r.items);
  std::vector<std::string> groups(r.items);
  for (int i = 0; i < r.items; ++i) {
    groups[i] = "Kestrune" + std::to_string(i + 1);
    items[i].window = CreateWindowExW(0, wc.lpszClassName, L"Kestrune", WS_POPUP, 0, 0, Face,
                                      Face, nullptr, nullptr, wc.hInstance, nullptr);
    items[i].instance = docklet.create(items[i].window, r.docklet, const_cast<char*>(r.ini.c_str()),
                                       const_cast<char*>(groups[i].c_str()));
  }
  const bool delivered = dockhost::WaitUntil(
      [&] {
        for (const Shown& item : items)
          if (!dockhost::CountOf("DockletSetImageOverlay", item.window)) return false;
        return true;
      },
      WaitMs);

  bool ok = delivered;
  if (!delivered) fprintf(stderr, "kestrune_screenshot: not every item handed over a face\n");
  for (int i = 0; ok && i < r.items; ++i) {
    Shown& item = items[i];
    if (!LabelOfUpdate(item.window, &item.label, &item.face) ||
        item.face != dockhost::LatestOverlay(item.window)) {
      fprintf(stderr, "kestrune_screenshot: item %d has no label from the update of its face\n",
              i + 1);
      ok = false;
    }
  }

  const int width = Margin * 2 + r.items * ItemWidth;
  const int height = Margin * 2 + Face + LabelHeight;
  Strip strip = NewStrip(width, height);
  ok = ok && strip.ok();
  if (ok) PaintShelf(strip);
  for (int i = 0; ok && i < r.items; ++i) {
    const int left = Margin + i * ItemWidth;
    const std::string background = folder.root + dockhost::LatestImageFile(items[i].window);
    OwnedBitmap icon;
    dockhost::WithLatestOverlay(items[i].window, [&](MsvcImage* face) {
      icon.reset(dockhost::ComposeDockIcon(background.c_str(),
                                           static_cast<GpImage*>(NativeOf(face)), Face));
    });
    if (!icon.get() || !BlendIcon(strip, icon.get(), left + (ItemWidth - Face) / 2, Margin)) {
      fprintf(stderr, "kestrune_screenshot: the icon of item %d could not be drawn\n", i + 1);
      ok = false;
    }
  }
  std::vector<RECT> labels(r.items);
  if (ok) {
    const HDC dc = strip.canvas.dc.get();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    const Selection font = SelectInto(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < r.items; ++i) {
      labels[i] = {Margin + i * ItemWidth, Margin + Face, Margin + (i + 1) * ItemWidth,
                   Margin + Face + LabelHeight};
      DrawTextA(dc, items[i].label.c_str(), -1, &labels[i],
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    GdiFlush();
    OwnedBitmap picture;
    ok = GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppRGB,
                                   reinterpret_cast<BYTE*>(strip.pixels), picture.out()) == Ok &&
         dockhost::SavePng(picture.get(), r.picture);
    if (!ok) fprintf(stderr, "kestrune_screenshot: the picture could not be saved\n");
  }
  if (ok) {
    for (int i = 0; i < r.items; ++i) {
      fprintf(stderr, "kestrune_screenshot: item %d: \"%s\"\n", i + 1, items[i].label.c_str());
      const RECT& l = labels[i];
      if (!items[i].label.empty())
        printf("text label-%d %ld %ld %ld %ld 1\n", i + 1, l.left, l.top, l.right - l.left,
               l.bottom - l.top);
    }
  }

  for (Shown& item : items) {
    if (item.instance) docklet.destroy(item.instance, item.window);
    DestroyWindow(item.window);
  }
  dockhost::Reset();
  return ok;
}
