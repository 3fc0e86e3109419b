// Text drawn as filled outlines: the calls it makes, with their constants, and the
// pixels that come out.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "dockhost/iat_patch.h"
#include "platform/gdiplus_objects.h"
#include "render/path_text.h"
#include "tests/wine/support.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using testing_support::PixelAt;

namespace {

// A transparent surface to draw on; no anti-aliasing, so every pixel is one of the few
// colours the drawing can make.
struct Canvas {
  OwnedBitmap bitmap;
  OwnedGraphics graphics;  // after the bitmap it draws on, so that it goes first
  int width, height;
  Canvas(int w, int h) : width(w), height(h) {
    GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, bitmap.out());
    GdipGetImageGraphicsContext(bitmap.get(), graphics.out());
    GdipSetSmoothingMode(graphics.get(), SmoothingModeNone);
  }
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return PixelAt(bitmap.get(), x, y);
  }
  int opaque() const {
    return testing_support::CountOpaque(bitmap.get(), 0, 0, width, height);
  }
};

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  bool empty() const { return right < 0; }
};

Box Bounds(const Canvas& c) {
  Box b;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.at(x, y) >> 24) {
        if (x < b.left) b.left = x;
        if (y < b.top) b.top = y;
        if (x > b.right) b.right = x;
        if (y > b.bottom) b.bottom = y;
      }
  return b;
}

void Draw(Canvas& canvas, const char* text, const wchar_t* font, COLORREF color, float em,
          bool shadow, bool edge, Rect rect, int alignment = 1, int lineAlignment = 1) {
  DrawPathText(canvas.graphics.get(), text, font, FontStyleBold, color, alignment, lineAlignment, em,
               shadow, edge, &rect);
}

const COLORREF Red = 0x0000FF;

// ---- the calls, recorded through the test program's imports ----

std::vector<std::string> g_log;
std::vector<void*> g_paths;  // in order of creation, to name them path1, path2
std::vector<std::pair<void*, ARGB>> g_brushes;

std::string Hex(ARGB v) {
  char s[16];
  snprintf(s, sizeof s, "%08X", static_cast<unsigned>(v));
  return s;
}
std::string Narrow(const WCHAR* w) {
  std::string s;
  for (; w && *w; ++w) s += *w < 128 ? static_cast<char>(*w) : '?';
  return s;
}
std::string PathName(void* path) {
  for (size_t i = 0; i < g_paths.size(); ++i)
    if (g_paths[i] == path) return "path" + std::to_string(i + 1);
  return "unknown path";
}
std::string BrushName(void* brush) {
  for (auto& b : g_brushes)
    if (b.first == brush) return Hex(b.second);
  return "unknown brush";
}

#define ORIGINAL(name) decltype(&name) Real_##name
ORIGINAL(MultiByteToWideChar);
ORIGINAL(GdipCreateFontFamilyFromName);
ORIGINAL(GdipCreateSolidFill);
ORIGINAL(GdipCreatePen1);
ORIGINAL(GdipCreatePath);
ORIGINAL(GdipCreateStringFormat);
ORIGINAL(GdipSetStringFormatAlign);
ORIGINAL(GdipSetStringFormatLineAlign);
ORIGINAL(GdipAddPathStringI);
ORIGINAL(GdipFillPath);
ORIGINAL(GdipDrawPath);
#undef ORIGINAL

int WINAPI SpyMultiByteToWideChar(UINT cp, DWORD flags, LPCCH text, int length, LPWSTR out,
                                  int capacity) {
  g_log.push_back("convert cp " + std::to_string(cp) + " flags " + std::to_string(flags) +
                  " length " + std::to_string(length) + " into " + std::to_string(capacity));
  return Real_MultiByteToWideChar(cp, flags, text, length, out, capacity);
}
GpStatus WINGDIPAPI SpyCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* fonts,
                                                GpFontFamily** out) {
  g_log.push_back("family " + Narrow(name) + (fonts ? " private" : ""));
  return Real_GdipCreateFontFamilyFromName(name, fonts, out);
}
GpStatus WINGDIPAPI SpyCreateSolidFill(ARGB color, GpSolidFill** out) {
  g_log.push_back("brush " + Hex(color));
  GpStatus s = Real_GdipCreateSolidFill(color, out);
  g_brushes.push_back({*out, color});
  return s;
}
GpStatus WINGDIPAPI SpyCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** out) {
  char s[80];
  snprintf(s, sizeof s, "pen %s width %g unit %d", Hex(color).c_str(), width, unit);
  g_log.push_back(s);
  return Real_GdipCreatePen1(color, width, unit, out);
}
GpStatus WINGDIPAPI SpyCreatePath(GpFillMode mode, GpPath** out) {
  GpStatus s = Real_GdipCreatePath(mode, out);
  g_paths.push_back(*out);
  g_log.push_back(PathName(*out) + " fill mode " + std::to_string(mode));
  return s;
}
GpStatus WINGDIPAPI SpyCreateStringFormat(INT flags, LANGID language, GpStringFormat** out) {
  g_log.push_back("format flags " + std::to_string(flags) + " language " +
                  std::to_string(language));
  return Real_GdipCreateStringFormat(flags, language, out);
}
GpStatus WINGDIPAPI SpySetStringFormatAlign(GpStringFormat* format, StringAlignment a) {
  g_log.push_back("align " + std::to_string(a));
  return Real_GdipSetStringFormatAlign(format, a);
}
GpStatus WINGDIPAPI SpySetStringFormatLineAlign(GpStringFormat* format, StringAlignment a) {
  g_log.push_back("line align " + std::to_string(a));
  return Real_GdipSetStringFormatLineAlign(format, a);
}
GpStatus WINGDIPAPI SpyAddPathStringI(GpPath* path, const WCHAR* text, INT length,
                                      const GpFontFamily* family, INT style, REAL em,
                                      const Rect* rect, const GpStringFormat* format) {
  char s[160];
  snprintf(s, sizeof s, " \"%s\" length %d style %d em %g at %d,%d,%d,%d%s",
           Narrow(text).substr(0, 20).c_str(), length, style, em, rect->X, rect->Y, rect->Width,
           rect->Height, family ? "" : " no family");
  g_log.push_back("add to " + PathName(path) + s);
  return Real_GdipAddPathStringI(path, text, length, family, style, em, rect, format);
}
GpStatus WINGDIPAPI SpyFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
  g_log.push_back("fill " + PathName(path) + " with " + BrushName(brush));
  return Real_GdipFillPath(graphics, brush, path);
}
GpStatus WINGDIPAPI SpyDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
  g_log.push_back("outline " + PathName(path));
  return Real_GdipDrawPath(graphics, pen, path);
}

// Records the calls of one DrawPathText.
class CallLog {
 public:
  CallLog() {
    g_log.clear();
    g_paths.clear();
    g_brushes.clear();
    Patch("kernel32.dll", "MultiByteToWideChar", &SpyMultiByteToWideChar,
          &Real_MultiByteToWideChar);
#define PATCH(name, spy) Patch("gdiplus.dll", #name, &spy, &Real_##name)
    PATCH(GdipCreateFontFamilyFromName, SpyCreateFontFamilyFromName);
    PATCH(GdipCreateSolidFill, SpyCreateSolidFill);
    PATCH(GdipCreatePen1, SpyCreatePen1);
    PATCH(GdipCreatePath, SpyCreatePath);
    PATCH(GdipCreateStringFormat, SpyCreateStringFormat);
    PATCH(GdipSetStringFormatAlign, SpySetStringFormatAlign);
    PATCH(GdipSetStringFormatLineAlign, SpySetStringFormatLineAlign);
    PATCH(GdipAddPathStringI, SpyAddPathStringI);
    PATCH(GdipFillPath, SpyFillPath);
    PATCH(GdipDrawPath, SpyDrawPath);
#undef PATCH
  }
  ~CallLog() {
    while (!patches_.empty()) {
      delete patches_.back();
      patches_.pop_back();
    }
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(g_log);
    return out;
  }

 private:
  template <typename Fn>
  void Patch(const char* dll, const char* name, Fn spy, Fn* original) {
    auto patch = new ImportPatch(GetModuleHandleW(nullptr), dll, name,
                                 reinterpret_cast<const void*>(spy));
    EXPECT_TRUE(patch->active()) << name;
    *original = patch->original<Fn>();
    patches_.push_back(patch);
  }
  std::vector<ImportPatch*> patches_;
};

TEST(DrawPathText, MakesItsObjectsWithTheFixedConstantsAndDrawsInOrder) {
  const std::vector<std::string> common = {
      "convert cp 0 flags 1 length -1 into 800",
      "family Tahoma",
      "brush A0000000",
      "pen C8000000 width 1 unit 0",
      "brush FF4080FF",
      "path1 fill mode 0",
      "format flags 0 language 0",
      "align 2",
      "line align 0",
      "add to path1 \"Hi\" length -1 style 1 em 12.5 at 3,4,90,50",
  };
  const std::vector<std::string> shadowSteps = {
      "path2 fill mode 0",
      "add to path2 \"Hi\" length -1 style 1 em 12.5 at 5,6,90,50",
      "fill path2 with A0000000",
  };
  const std::string textFill = "fill path1 with FF4080FF";
  const std::string edgeStep = "outline path1";
  for (int shadow = 0; shadow <= 1; ++shadow)
    for (int edge = 0; edge <= 1; ++edge) {
      SCOPED_TRACE("shadow " + std::to_string(shadow) + " edge " + std::to_string(edge));
      std::vector<std::string> expected = common;
      if (shadow) expected.insert(expected.end(), shadowSteps.begin(), shadowSteps.end());
      expected.push_back(textFill);
      if (edge) expected.push_back(edgeStep);

      Canvas canvas(100, 60);
      testing_support::GdiplusCensus census;
      std::vector<std::string> log;
      const Rect rect(3, 4, 90, 50);
      {
        CallLog calls;
        // The colour's top byte (7) plays no part.
        DrawPathText(canvas.graphics.get(), "Hi", L"Tahoma", 1, 0x07FF8040, 2, 0, 12.5f, shadow,
                     edge, &rect);
        log = calls.take();
      }
      EXPECT_EQ(log, expected);
      EXPECT_EQ(census.live(), 0) << census.describe();
      EXPECT_EQ(census.made(), 6 + shadow);
      EXPECT_EQ(census.mismatched(), 0);
    }
}

TEST(DrawPathText, RefusesATextTooLongForItsCopyWithoutWritingPastIt) {
  // 799 characters fit the 800 units with the terminator; 800 do not.
  struct Case {
    size_t length;
    bool drawn;
  } cases[] = {{799, true}, {800, false}, {5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'W');
    Canvas canvas(200, 200);
    std::vector<std::string> log;
    {
      CallLog calls;
      Draw(canvas, text.c_str(), L"Tahoma", Red, 8, false, false, Rect(0, 0, 200, 200));
      log = calls.take();
    }
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "convert cp 0 flags 1 length -1 into 800");
    EXPECT_EQ(canvas.opaque() > 0, c.drawn);
  }
}

TEST(DrawPathText, DrawsNothingWithoutAFontOrText) {
  struct Case {
    const char* what;
    const char* text;
    const wchar_t* font;
  } cases[] = {
      {"font not installed", "Hello", L"No Such Font Family 123"},
      {"no font name", "Hello", nullptr},
      {"empty text", "", L"Tahoma"},
      {"no text", nullptr, L"Tahoma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(100, 60);
    testing_support::GdiplusCensus census;
    Draw(canvas, c.text, c.font, Red, 20, true, true, Rect(0, 0, 100, 60));
    EXPECT_EQ(canvas.opaque(), 0);
    EXPECT_EQ(census.live(), 0) << census.describe();
  }
  // A surface or rectangle that is not there is survived as well.
  DrawPathText(nullptr, "Hello", L"Tahoma", 1, Red, 1, 1, 10, true, true, nullptr);
  Canvas canvas(100, 60);
  DrawPathText(canvas.graphics.get(), "Hello", L"Tahoma", 1, Red, 1, 1, 10, true, true, nullptr);
}

TEST(DrawPathText, FillIsAlwaysOpaqueInTheGivenColour) {
  struct Case {
    COLORREF color;
    uint32_t argb;
  } cases[] = {
      {0x07FF8040, 0xFF4080FF}, {0x00000000, 0xFF000000}, {0xFF0000FF, 0xFFFF0000},
      {0x0000FF00, 0xFF00FF00}, {0x80FFFFFF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    Canvas canvas(100, 60);
    Draw(canvas, "I", L"Tahoma", c.color, 40, false, false, Rect(0, 0, 100, 60));
    Box b = Bounds(canvas);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(canvas.at((b.left + b.right) / 2, (b.top + b.bottom) / 2), c.argb)
        << std::hex << c.color;
  }
}

TEST(DrawPathText, ShadowIsTheSameOutlinesMovedByTwoUnderTheText) {
  Canvas plain(100, 70), shadowed(100, 70);
  Draw(plain, "Kw", L"Tahoma", Red, 30, false, false, Rect(10, 5, 80, 60));
  Draw(shadowed, "Kw", L"Tahoma", Red, 30, true, false, Rect(10, 5, 80, 60));
  ASSERT_GT(plain.opaque(), 100);
  int shadowOnly = 0, wrong = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 100; ++x) {
      uint32_t expected = 0;
      if (plain.at(x, y) >> 24)
        expected = 0xFFFF0000;
      else if (plain.at(x - 2, y - 2) >> 24)
        expected = 0xA0000000, ++shadowOnly;
      wrong += shadowed.at(x, y) != expected;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(shadowOnly, 20);
}

TEST(DrawPathText, EdgeIsAThinTranslucentBlackLineOverTheFill) {
  Canvas plain(100, 70), edged(100, 70);
  Draw(plain, "Kw", L"Tahoma", Red, 30, false, false, Rect(10, 5, 80, 60));
  Draw(edged, "Kw", L"Tahoma", Red, 30, false, true, Rect(10, 5, 80, 60));
  // Black at alpha 200 over opaque red leaves 55 of the red.
  const uint32_t overFill = 0xFF370000, outside = 0xC8000000;
  int onFill = 0, beside = 0, fill = 0, other = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 100; ++x) {
      uint32_t p = edged.at(x, y);
      if (p == overFill) ++onFill;
      else if (p == outside) ++beside;
      else if (p == 0xFFFF0000) ++fill;
      else if (p != 0) ++other;
      // The edge is drawn around the glyphs only, so nothing far from them changes.
      if (!(plain.at(x, y) >> 24) && !(plain.at(x - 1, y) >> 24) && !(plain.at(x + 1, y) >> 24) &&
          !(plain.at(x, y - 1) >> 24) && !(plain.at(x, y + 1) >> 24) &&
          !(plain.at(x - 1, y - 1) >> 24) && !(plain.at(x + 1, y + 1) >> 24) &&
          !(plain.at(x + 1, y - 1) >> 24) && !(plain.at(x - 1, y + 1) >> 24)) {
        EXPECT_EQ(p, 0u) << x << "," << y;
      }
    }
  EXPECT_GT(onFill + beside, 40);
  EXPECT_GT(fill, 20);  // the inside of the strokes keeps the text colour
  EXPECT_EQ(other, 0);
}

TEST(DrawPathText, PlacesTheTextInItsRectangleByBothAlignments) {
  struct Case {
    int alignment, lineAlignment;
    Rect rect;
    // Where the middle of the drawn text must fall, with a tolerance.
    int centreX, centreY, tolerance;
  } cases[] = {
      {1, 1, Rect(0, 0, 200, 120), 100, 60, 4},
      // (Wine misplaces vertically centred text in a rectangle that starts far down, Y 30
      // of a 60-high one, so the moved rectangle keeps a small Y.)
      {1, 1, Rect(40, 10, 120, 100), 100, 60, 4},
      {0, 1, Rect(0, 0, 200, 120), 15, 60, 15},
      {2, 1, Rect(0, 0, 200, 120), 185, 60, 15},
      {1, 0, Rect(0, 0, 200, 120), 100, 20, 15},
      {1, 2, Rect(0, 0, 200, 120), 100, 100, 15},
      {0, 0, Rect(100, 60, 100, 60), 115, 80, 15},
      {2, 2, Rect(0, 0, 150, 80), 135, 70, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.alignment) + "/" + std::to_string(c.lineAlignment) + " at " +
                 std::to_string(c.rect.X) + "," + std::to_string(c.rect.Y));
    Canvas canvas(200, 120);
    Draw(canvas, "H", L"Tahoma", Red, 30, false, false, c.rect, c.alignment, c.lineAlignment);
    Box b = Bounds(canvas);
    ASSERT_FALSE(b.empty());
    EXPECT_NEAR((b.left + b.right) / 2, c.centreX, c.tolerance);
    EXPECT_NEAR((b.top + b.bottom) / 2, c.centreY, c.tolerance);
  }
}

TEST(DrawPathText, EmSizeIsInTheSurfacesUnits) {
  Canvas small(200, 120), large(200, 120);
  Draw(small, "H", L"Tahoma", Red, 20, false, false, Rect(0, 0, 200, 120));
  Draw(large, "H", L"Tahoma", Red, 60, false, false, Rect(0, 0, 200, 120));
  Box s = Bounds(small), l = Bounds(large);
  ASSERT_FALSE(s.empty());
  ASSERT_FALSE(l.empty());
  const int hs = s.bottom - s.top + 1, hl = l.bottom - l.top + 1;
  // A capital H of Tahoma stands about 0.73 em tall.
  EXPECT_NEAR(hs, 20 * 0.73, 2);
  EXPECT_NEAR(hl, 60 * 0.73, 3);
}

TEST(DrawPathText, LeavesNoObjectBehindOverManyCalls) {
  Canvas canvas(100, 60);
  testing_support::GdiplusCensus census;
  for (int i = 0; i < 300; ++i) {
    Draw(canvas, "Uptime", i % 3 ? L"Tahoma" : L"Missing Font", static_cast<COLORREF>(i), 8,
         i % 2, i % 5 == 0, Rect(0, 19, 127, 10));
  }
  EXPECT_GT(census.made(), 300 * 5);
  EXPECT_EQ(census.live(), 0) << census.describe();
  EXPECT_EQ(census.foreign(), 0);
  EXPECT_EQ(census.mismatched(), 0);
}

}  // namespace
