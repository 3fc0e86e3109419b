// The face drawn from small image sets made here, checked pixel by pixel.
#include <gtest/gtest.h>

#include <string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "render/face.h"
#include "render/face_layout.h"
#include "platform/gdiplus_objects.h"
#include "render/image_set.h"
#include "platform/msvc_image.h"
#include "tests/wine/support.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using testing_support::Alpha;
using testing_support::Blue;
using testing_support::Green;
using testing_support::PixelAt;
using testing_support::Red;
using testing_support::TempDir;

namespace {

// Where each digit goes, in drawing order.
const int PlaceX[9] = {23, 39, 55, 75, 90, 31, 47, 75, 90};
const int PlaceY[9] = {36, 36, 36, 36, 36, 76, 76, 76, 76};

// Coded digits: each picture is 20 x 20 in a colour of its own, so a pixel of the face
// tells which digit lies there.
uint32_t DigitColour(int digit) { return 0xFF000000u | (30u + digit * 20u) << 16 | 0x8040u; }

// The digit whose colour is at (x, y), '.' for transparent, '?' for anything else.
char DigitAt(GpImage* face, int x, int y) {
  uint32_t p = PixelAt(face, x, y);
  if (Alpha(p) == 0) return '.';
  for (int d = 0; d < 10; ++d) {
    uint32_t c = DigitColour(d);
    if (Alpha(p) == 255 && abs(Red(p) - Red(c)) <= 2 && abs(Green(p) - Green(c)) <= 2 &&
        abs(Blue(p) - Blue(c)) <= 2)
      return static_cast<char>('0' + d);
  }
  return '?';
}

// The nine places, read at the middle of a 10 x 10 digit.
std::string ReadPlaces(GpImage* face) {
  std::string out;
  for (int i = 0; i < 9; ++i) out += DigitAt(face, PlaceX[i] + 5, PlaceY[i] + 5);
  return out;
}

bool Near(uint32_t actual, uint32_t expected) {
  const int tolerance = 2;
  return abs(Alpha(actual) - Alpha(expected)) <= tolerance &&
         abs(Red(actual) - Red(expected)) <= tolerance &&
         abs(Green(actual) - Green(expected)) <= tolerance &&
         abs(Blue(actual) - Blue(expected)) <= tolerance;
}

std::string Hex(uint32_t v) {
  char s[16];
  snprintf(s, sizeof s, "%08X", v);
  return s;
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  bool empty() const { return right < 0; }
};

Box OpaqueBounds(GpImage* image, int x0, int y0, int x1, int y1) {
  Box b;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (Alpha(PixelAt(image, x, y))) {
        if (x < b.left) b.left = x;
        if (y < b.top) b.top = y;
        if (x > b.right) b.right = x;
        if (y > b.bottom) b.bottom = y;
      }
  return b;
}

class Face : public ::testing::Test {
 protected:
  void SetUp() override {
    dockhost::Reset();
    dockhost::SetDefaultFolders(dir.path(), "D\\");
    set = dir / "D\\set\\";
    ASSERT_TRUE(testing_support::MakeDir(set));
    instance = NewInstanceRecord();
    SetDefaultSettings(instance);
    lstrcpyW(instance->imagesFolder, L"set");
    instance->showTitle = 0;
    instance->fontColor = 0xFFFFFF;  // white: the pictures' own colours come through
  }
  void TearDown() override {
    DeleteMsvcImage(face);
    ReleaseImageSet(instance);
    FreeInstanceRecord(instance);
    dockhost::Reset();
  }

  void WriteCodedDigits(const char* skip = "") {
    for (int d = 0; d < 10; ++d)
      if (!strchr(skip, '0' + d)) {
        ASSERT_TRUE(testing_support::WriteSolidPng(set + std::to_string(d) + ".png", 20, 20,
                                                   DigitColour(d)));
      }
  }
  void SetUptime(uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds,
                 int zeros = 0) {
    instance->uptime.days = days;
    instance->uptime.hours = hours;
    instance->uptime.minutes = minutes;
    instance->uptime.seconds = seconds;
    instance->showLeadingZeros = zeros;
  }
  // Renders a new face (the previous one goes) as the update worker does, under the lock.
  GpImage* Render() {
    DeleteMsvcImage(face);
    InstanceLock lock(instance);
    face = RenderFace(instance);
    return face ? static_cast<GpImage*>(face->nativeImage) : nullptr;
  }

  TempDir dir;
  std::string set;
  DockletInstance* instance = nullptr;
  MsvcImage* face = nullptr;
};

TEST_F(Face, IsANewTransparent128SquareBitmap) {
  LoadImageSet(instance);
  GpImage* image = Render();
  ASSERT_NE(image, nullptr);
  UINT w = 0, h = 0;
  PixelFormat format = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  GdipGetImagePixelFormat(image, &format);
  EXPECT_EQ(w, 128u);
  EXPECT_EQ(h, 128u);
  EXPECT_EQ(format, PixelFormat32bppARGB);
  // An image set without pictures: nothing at all is drawn.
  EXPECT_EQ(testing_support::CountOpaque(image, 0, 0, 128, 128), 0);
  GpImage* second = nullptr;
  MsvcImage* first = face;
  face = nullptr;
  second = Render();
  EXPECT_NE(second, static_cast<GpImage*>(first->nativeImage));
  DeleteMsvcImage(first);
}

TEST_F(Face, ShowsEachDigitAtItsPlaceWhenItsRuleSaysSo) {
  WriteCodedDigits();
  LoadImageSet(instance);
  struct Case {
    uint32_t days, hours, minutes, seconds;
    int zeros;
    const char* places;  // the nine places in drawing order; '.' is empty
  } cases[] = {
      {0, 0, 0, 5, 0, "..0.0.0.5"},
      {0, 0, 0, 5, 1, "000000005"},
      {7, 13, 4, 59, 0, "..713.459"},
      {105, 0, 0, 0, 0, "105.0.0.0"},
      {5, 0, 0, 0, 0, "..5.0.0.0"},
      {86, 20, 31, 7, 0, ".862031.7"},
      {1234, 5, 6, 7, 0, "934.5.6.7"},
      {49710, 6, 28, 15, 1, "910062815"},
  };
  for (const Case& c : cases) {
    SetUptime(c.days, c.hours, c.minutes, c.seconds, c.zeros);
    EXPECT_EQ(ReadPlaces(Render()), c.places)
        << c.days << "d " << c.hours << "h " << c.minutes << "m " << c.seconds << "s";
  }
}

std::vector<std::string> g_draws;
decltype(&GdipDrawImageRectRectI) g_drawRectRect;
decltype(&GdipDrawImageRectI) g_drawRect;

GpStatus WINGDIPAPI SpyDrawImageRectRectI(GpGraphics* g, GpImage* image, INT x, INT y, INT w,
                                          INT h, INT sx, INT sy, INT sw, INT sh, GpUnit unit,
                                          const GpImageAttributes* attributes,
                                          DrawImageAbort abort, VOID* data) {
  char s[160];
  snprintf(s, sizeof s, "%d,%d %dx%d from %d,%d %dx%d unit %d%s%s", x, y, w, h, sx, sy, sw, sh,
           unit, attributes ? " tinted" : "", abort || data ? " callback" : "");
  g_draws.push_back(s);
  return g_drawRectRect(g, image, x, y, w, h, sx, sy, sw, sh, unit, attributes, abort, data);
}
GpStatus WINGDIPAPI SpyDrawImageRectI(GpGraphics* g, GpImage* image, INT x, INT y, INT w, INT h) {
  char s[80];
  snprintf(s, sizeof s, "%d,%d %dx%d plain", x, y, w, h);
  g_draws.push_back(s);
  return g_drawRect(g, image, x, y, w, h);
}

// The pictures RenderFace draws, with their arguments.
std::vector<std::string> DrawsOf(const std::function<void()>& render) {
  g_draws.clear();
  HMODULE self = GetModuleHandleW(nullptr);
  ImportPatch a(self, "gdiplus.dll", "GdipDrawImageRectRectI",
                reinterpret_cast<const void*>(&SpyDrawImageRectRectI));
  ImportPatch b(self, "gdiplus.dll", "GdipDrawImageRectI",
                reinterpret_cast<const void*>(&SpyDrawImageRectI));
  EXPECT_TRUE(a.active() && b.active());
  g_drawRectRect = a.original<decltype(&GdipDrawImageRectRectI)>();
  g_drawRect = b.original<decltype(&GdipDrawImageRectI)>();
  render();
  return g_draws;
}

TEST_F(Face, DrawsEachPictureAtHalfItsOwnSize) {
  ASSERT_TRUE(testing_support::WriteSolidPng(set + "0.png", 41, 61, 0xFFFFFFFF));
  ASSERT_TRUE(testing_support::WriteSolidPng(set + "gloss.png", 9, 5, 0x10FFFFFF));
  LoadImageSet(instance);
  SetUptime(0, 0, 0, 0);
  GpImage* image = nullptr;
  const std::vector<std::string> expected = {
      "55,36 20x30 from 0,0 41x61 unit 2 tinted", "90,36 20x30 from 0,0 41x61 unit 2 tinted",
      "47,76 20x30 from 0,0 41x61 unit 2 tinted", "90,76 20x30 from 0,0 41x61 unit 2 tinted",
      "0,0 127x127 plain"};
  EXPECT_EQ(DrawsOf([&] { image = Render(); }), expected);
  // The pixels, without the gloss over them.
  ReleaseImageSet(instance);
  ASSERT_TRUE(DeleteFileA((set + "gloss.png").c_str()));
  LoadImageSet(instance);
  image = Render();
  // Wine's stretch may leave the first row or column of the rectangle out; the picture
  // covers the rest of it and nothing outside.
  struct Place {
    int x, y;
  } places[] = {{55, 36}, {90, 36}, {47, 76}, {90, 76}};
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    Box b = OpaqueBounds(image, p.x - 8, p.y - 6, p.x + 34, p.y + 38);
    EXPECT_NEAR(b.left, p.x, 1);
    EXPECT_NEAR(b.top, p.y, 1);
    EXPECT_EQ(b.right, p.x + 19);
    EXPECT_EQ(b.bottom, p.y + 29);
    EXPECT_GE(testing_support::CountOpaque(image, p.x, p.y, 20, 30, 254), 19 * 29);
    EXPECT_EQ(PixelAt(image, p.x + 10, p.y + 15), 0xFFFFFFFFu);
  }
}

// Four bands across a 40 x 20 picture: opaque white, white at alpha 128, opaque grey,
// opaque black. Halved, each band is 5 pixels wide; their middles are read.
uint32_t Bands(int x, int) {
  if (x < 10) return 0xFFFFFFFF;
  if (x < 20) return 0x80FFFFFF;
  if (x < 30) return 0xFF808080;
  return 0xFF000000;
}

TEST_F(Face, TintScalesEachChannelByTheFontColourAndKeepsAlpha) {
  ASSERT_TRUE(testing_support::WritePng(set + "0.png", 40, 20, Bands));
  LoadImageSet(instance);
  SetUptime(0, 0, 0, 0);
  struct Case {
    COLORREF color;
    uint32_t white, halfWhite, grey, black;
  } cases[] = {
      {0x0000FF, 0xFFFF0000, 0x80FF0000, 0xFF800000, 0xFF000000},  // red
      {0x000000, 0xFF000000, 0x80000000, 0xFF000000, 0xFF000000},  // the default, black
      {0xFF8040, 0xFF4080FF, 0x804080FF, 0xFF204080, 0xFF000000},
      {0x7F00FF00, 0xFF00FF00, 0x8000FF00, 0xFF008000, 0xFF000000},  // top byte ignored
  };
  for (const Case& c : cases) {
    instance->fontColor = c.color;
    GpImage* image = Render();
    const int y = 36 + 5;
    EXPECT_PRED2(Near, PixelAt(image, 55 + 2, y), c.white) << Hex(PixelAt(image, 57, y));
    EXPECT_PRED2(Near, PixelAt(image, 55 + 7, y), c.halfWhite) << Hex(PixelAt(image, 62, y));
    EXPECT_PRED2(Near, PixelAt(image, 55 + 12, y), c.grey) << Hex(PixelAt(image, 67, y));
    EXPECT_PRED2(Near, PixelAt(image, 55 + 17, y), c.black) << Hex(PixelAt(image, 72, y));
  }
}

TEST_F(Face, GlossCoversAllButTheLastRowAndColumnUntintedOverEverything) {
  WriteCodedDigits();
  ASSERT_TRUE(testing_support::WriteSolidPng(set + "gloss.png", 32, 48, 0xFF00FF00));
  LoadImageSet(instance);
  SetUptime(12, 3, 4, 56, 1);
  instance->fontColor = 0x0000FF;  // red: a tinted green gloss would come out black
  instance->showTitle = 1;
  GpImage* image = Render();
  int notGloss = 0, notClear = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      uint32_t p = PixelAt(image, x, y);
      if (x == 127 || y == 127)
        notClear += p != 0;
      else if (x <= 120 && y <= 120)
        notGloss += !Near(p, 0xFF00FF00);
      else  // the stretch's edge: covered, perhaps not fully, and still untinted green
        notGloss += Alpha(p) == 0 || Red(p) != 0 || Blue(p) != 0 || Green(p) < 250;
    }
  EXPECT_EQ(notClear, 0);
  EXPECT_EQ(notGloss, 0);
}

TEST_F(Face, TranslucentGlossLiesOverTheDigits) {
  WriteCodedDigits();
  ASSERT_TRUE(testing_support::WriteSolidPng(set + "gloss.png", 16, 16, 0x80FFFFFF));
  LoadImageSet(instance);
  SetUptime(0, 0, 0, 3);
  GpImage* image = Render();
  // White at alpha 128 over the opaque digit 3 (red 90, green 128, blue 64).
  EXPECT_PRED2(Near, PixelAt(image, 95, 81), 0xFFADC0A0u) << Hex(PixelAt(image, 95, 81));
  EXPECT_PRED2(Near, PixelAt(image, 10, 10), 0x80FFFFFFu) << Hex(PixelAt(image, 10, 10));
}

TEST_F(Face, AMissingPictureLeavesItsPlaceEmpty) {
  WriteCodedDigits("7");
  LoadImageSet(instance);
  ASSERT_EQ(instance->digitImages[7], nullptr);
  SetUptime(7, 13, 4, 59);
  EXPECT_EQ(ReadPlaces(Render()), "...13.459");
  SetUptime(77, 17, 47, 7, 1);
  EXPECT_EQ(ReadPlaces(Render()), "0..1.4.0.");

  // A picture object that holds no image counts as 0 x 0 and draws nothing.
  MsvcImage* hollow = NewMsvcImage(nullptr);
  instance->digitImages[7] = hollow;
  SetUptime(7, 13, 4, 59);
  EXPECT_EQ(ReadPlaces(Render()), "...13.459");
}

// The title as the face must show it, drawn here by GDI+ itself on a face of its own:
// the text's outline in `font`, in `style`, centred both ways in the rectangle of
// `width` x 10 at (0, 19), filled opaque in `argb`, smoothed as the face is.
void DrawReferenceTitle(OwnedBitmap& bitmap, const wchar_t* title, const wchar_t* font, int size,
                        int style, int width, ARGB argb) {
  OwnedGraphics graphics;
  OwnedFontFamily family;
  OwnedStringFormat format;
  OwnedPath path;
  OwnedSolidFill brush;
  GdipCreateBitmapFromScan0(FaceSize, FaceSize, 0, PixelFormat32bppARGB, nullptr, bitmap.out());
  GdipGetImageGraphicsContext(bitmap.get(), graphics.out());
  GdipSetInterpolationMode(graphics.get(), InterpolationModeHighQuality);
  GdipSetSmoothingMode(graphics.get(), SmoothingModeAntiAlias);
  GdipCreateFontFamilyFromName(font, nullptr, family.out());
  GdipCreateStringFormat(0, 0, format.out());
  GdipSetStringFormatAlign(format.get(), StringAlignmentCenter);
  GdipSetStringFormatLineAlign(format.get(), StringAlignmentCenter);
  GdipCreatePath(FillModeAlternate, path.out());
  const Rect where(0, 19, width, 10);
  GdipAddPathStringI(path.get(), title, -1, family.get(), style, static_cast<REAL>(size), &where,
                     format.get());
  GdipCreateSolidFill(argb, brush.out());
  GdipFillPath(graphics.get(), brush.get(), path.get());
}

// Pixels that differ between two faces in the rows above the digits, where only the
// title is drawn.
int TitleRowsDiffer(GpImage* a, GpImage* b) {
  int differ = 0;
  for (int y = 0; y < PlaceY[0]; ++y)
    for (int x = 0; x < FaceSize; ++x) differ += PixelAt(a, x, y) != PixelAt(b, x, y);
  return differ;
}

TEST_F(Face, TitleIsDrawnInTheFontAcrossTheTop) {
  WriteCodedDigits();
  LoadImageSet(instance);
  SetUptime(1, 2, 3, 4);
  instance->showTitle = 1;
  instance->fontColor = 0x0000FF;
  struct Case {
    const wchar_t* title;
    const wchar_t* font;
    int size;
    bool drawn;
    int minHeight, maxHeight;
  } cases[] = {
      {L"Uptime", L"Tahoma", 8, true, 6, 9},
      {L"HHH", L"Tahoma", 8, true, 5, 7},
      {L"HHH", L"Tahoma", 14, true, 9, 12},
      {L"caf\x00e9", L"Tahoma", 8, true, 5, 10},  // Latin-1 is kept
      {L"", L"Tahoma", 8, false, 0, 0},
      {L"Up\x0100", L"Tahoma", 8, false, 0, 0},   // no 8-bit form: no title at all
      {L"Uptime", L"No Such Font 42", 8, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " font " << c.font);
    lstrcpyW(instance->title, c.title);
    lstrcpyW(instance->fontName, c.font);
    instance->fontSize = c.size;
    GpImage* image = Render();
    // The digits are drawn whatever happens to the title (tinted red now).
    EXPECT_EQ(Red(PixelAt(image, 95, 81)), Red(DigitColour(4)));
    EXPECT_EQ(Green(PixelAt(image, 95, 81)), 0);
    Box title = OpaqueBounds(image, 0, 0, 128, 36);
    if (!c.drawn) {
      EXPECT_TRUE(title.empty());
      continue;
    }
    ASSERT_FALSE(title.empty());
    EXPECT_NEAR((title.left + title.right) / 2.0, 63, 3);
    // Across the title rectangle (Y 19, height 10); a text taller than it spills over.
    EXPECT_GE(title.top, 15);
    EXPECT_LE(title.bottom, 35);
    EXPECT_GE(title.bottom - title.top + 1, c.minHeight);
    EXPECT_LE(title.bottom - title.top + 1, c.maxHeight);
    // The text colour is the font colour, opaque where the outlines cover whole pixels.
    int fullRed = 0;
    for (int y = title.top; y <= title.bottom; ++y)
      for (int x = title.left; x <= title.right; ++x)
        fullRed += PixelAt(image, x, y) == 0xFFFF0000;
    EXPECT_GT(fullRed, 0);
    // Pixel for pixel the title GDI+ draws in bold, centred in the 127-wide rectangle:
    // neither the regular style nor a rectangle one wider (its centre half a pixel to the
    // right) draws the same, so both would show here.
    OwnedBitmap expected, regular, wider;
    DrawReferenceTitle(expected, c.title, c.font, c.size, FontStyleBold, 127, 0xFFFF0000);
    DrawReferenceTitle(regular, c.title, c.font, c.size, FontStyleRegular, 127, 0xFFFF0000);
    DrawReferenceTitle(wider, c.title, c.font, c.size, FontStyleBold, 128, 0xFFFF0000);
    ASSERT_TRUE(expected.get() && regular.get() && wider.get());
    EXPECT_TRUE(OpaqueBounds(expected.get(), 0, PlaceY[0], FaceSize, FaceSize).empty())
        << "the title reaches the digits' rows, which are not compared";
    EXPECT_GT(TitleRowsDiffer(expected.get(), regular.get()), 0);
    EXPECT_GT(TitleRowsDiffer(expected.get(), wider.get()), 0);
    EXPECT_EQ(TitleRowsDiffer(image, expected.get()), 0)
        << "the title differs from the bold one centred in the 127-wide rectangle; from the "
           "regular style in "
        << TitleRowsDiffer(image, regular.get()) << " pixels, from the 128-wide rectangle in "
        << TitleRowsDiffer(image, wider.get());
  }
}

TEST_F(Face, ReadsTheInstanceAndWritesNothingInIt) {
  WriteCodedDigits();
  LoadImageSet(instance);
  SetUptime(3, 4, 5, 6, 1);
  instance->showTitle = 1;
  DockletInstance before;
  memcpy(&before, instance, sizeof before);
  Render();
  EXPECT_EQ(memcmp(&before, instance, sizeof before), 0);
}

GpStatus WINGDIPAPI NoBitmap(INT, INT, INT, PixelFormat, BYTE*, GpBitmap** out) {
  *out = nullptr;
  return OutOfMemory;
}

TEST_F(Face, WithoutPixelsTheObjectIsStillHandedOver) {
  WriteCodedDigits();
  ASSERT_TRUE(testing_support::WriteSolidPng(set + "gloss.png", 8, 8, 0x40FFFFFF));
  LoadImageSet(instance);
  instance->showTitle = 1;
  testing_support::GdiplusCensus census;
  {
    ImportPatch failing(GetModuleHandleW(nullptr), "gdiplus.dll", "GdipCreateBitmapFromScan0",
                        reinterpret_cast<const void*>(&NoBitmap));
    ASSERT_TRUE(failing.active());
    Render();
  }
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->nativeImage, nullptr);
  EXPECT_EQ(face->lastResult, OutOfMemory);
  DeleteMsvcImage(face);
  face = nullptr;
  EXPECT_EQ(census.live(), 0) << census.describe();
  EXPECT_EQ(census.liveMemory(), 0);
}

TEST_F(Face, ManyRendersLeaveNoObjectOrHandleBehind) {
  WriteCodedDigits();
  ASSERT_TRUE(testing_support::WriteSolidPng(set + "gloss.png", 8, 8, 0x40FFFFFF));
  LoadImageSet(instance);
  instance->showTitle = 1;
  Render();  // whatever GDI+ sets up once for itself is there before counting
  DeleteMsvcImage(face);
  face = nullptr;
  const int handles = testing_support::CountKernelHandles();
  {
    testing_support::GdiplusCensus census;
    for (uint32_t i = 0; i < 200; ++i) {
      SetUptime(i, i % 24, i % 60, (i * 7) % 60, i % 2);
      lstrcpyW(instance->fontName, i % 4 ? L"Tahoma" : L"Missing Font");
      Render();
    }
    DeleteMsvcImage(face);
    face = nullptr;
    EXPECT_GT(census.made(), 200 * 3);
    EXPECT_EQ(census.live(), 0) << census.describe();
    EXPECT_EQ(census.liveMemory(), 0);
    EXPECT_EQ(census.foreign(), 0);
    EXPECT_EQ(census.mismatched(), 0);
  }
  EXPECT_EQ(testing_support::CountKernelHandles(), handles);
}

}  // namespace
