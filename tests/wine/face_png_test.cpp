// The dock's picture of an item: background file under the face, both stretched to the
// icon size, and its PNG.
#include <gtest/gtest.h>

#include <cstdint>

#include "dockhost/face_png.h"
#include "tests/wine/support.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using testing_support::PixelAt;
using testing_support::TempDir;

namespace {

// A 128 x 128 face, transparent but for an opaque red square at (32..63, 32..63) and a
// half-transparent white one at (64..95, 64..95).
GpBitmap* TestFace() {
  GpBitmap* face = nullptr;
  GdipCreateBitmapFromScan0(128, 128, 0, PixelFormat32bppARGB, nullptr, &face);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      ARGB p = 0;
      if (x >= 32 && x < 64 && y >= 32 && y < 64) p = 0xFFFF0000;
      if (x >= 64 && x < 96 && y >= 64 && y < 96) p = 0x80FFFFFF;
      GdipBitmapSetPixel(face, x, y, p);
    }
  return face;
}

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8)
    if (abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
  return true;
}

TEST(ComposeDockIcon, PutsTheFaceOverTheStretchedBackground) {
  TempDir dir;
  ASSERT_TRUE(testing_support::WriteSolidPng(dir / "bg.png", 16, 16, 0xFF0000FF));
  GpBitmap* face = TestFace();
  struct Case {
    std::string background;
    int size;
    uint32_t plain, red, halfWhite;  // read at the middle of each region
  } cases[] = {
      {dir / "bg.png", 128, 0xFF0000FF, 0xFFFF0000, 0xFF8080FF},
      {dir / "bg.png", 64, 0xFF0000FF, 0xFFFF0000, 0xFF8080FF},
      {dir / "bg.png", 256, 0xFF0000FF, 0xFFFF0000, 0xFF8080FF},
      {"", 128, 0x00000000, 0xFFFF0000, 0x80FFFFFF},
      {dir / "missing.png", 128, 0x00000000, 0xFFFF0000, 0x80FFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background + " at " + std::to_string(c.size));
    testing_support::GdiplusCensus census;
    GpBitmap* icon = dockhost::ComposeDockIcon(c.background.c_str(), face, c.size);
    ASSERT_NE(icon, nullptr);
    UINT w = 0, h = 0;
    GdipGetImageWidth(icon, &w);
    GdipGetImageHeight(icon, &h);
    EXPECT_EQ(w, static_cast<UINT>(c.size));
    EXPECT_EQ(h, static_cast<UINT>(c.size));
    const int unit = c.size / 8;  // one eighth of the icon: 16 face pixels
    EXPECT_PRED2(Near, PixelAt(icon, unit, unit), c.plain);
    EXPECT_PRED2(Near, PixelAt(icon, 3 * unit, 3 * unit), c.red);
    EXPECT_PRED2(Near, PixelAt(icon, 5 * unit, 5 * unit), c.halfWhite);
    GdipDisposeImage(icon);
    EXPECT_EQ(census.live(), 0) << census.describe();
  }
  EXPECT_EQ(dockhost::ComposeDockIcon("", face, 0), nullptr);
  GpBitmap* alone = dockhost::ComposeDockIcon((dir / "bg.png").c_str(), nullptr, 32);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(PixelAt(alone, 16, 16), 0xFF0000FFu);
  GdipDisposeImage(alone);
  GdipDisposeImage(face);
}

TEST(WriteDockIconPng, WritesThePictureAsAPngFile) {
  TempDir dir;
  ASSERT_TRUE(testing_support::WriteSolidPng(dir / "bg.png", 16, 16, 0xFF00FF00));
  GpBitmap* face = TestFace();
  ASSERT_TRUE(dockhost::WriteDockIconPng((dir / "bg.png").c_str(), face, 128,
                                         (dir / "out.png").c_str()));
  EXPECT_EQ(testing_support::ReadBytes(dir / "out.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  GpImage* back = nullptr;
  std::wstring path;
  for (char ch : dir / "out.png") path += static_cast<wchar_t>(ch);
  ASSERT_EQ(GdipLoadImageFromFile(path.c_str(), &back), Ok);
  EXPECT_EQ(PixelAt(back, 10, 10), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(back, 40, 40), 0xFFFF0000u);
  GdipDisposeImage(back);
  EXPECT_FALSE(dockhost::WriteDockIconPng("", face, 128, (dir / "no\\such\\folder.png").c_str()));
  GdipDisposeImage(face);
}

}  // namespace
