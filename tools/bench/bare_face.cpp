/*
 * Draws the face with GDI+'s flat functions and counts the pixels in which two faces differ. The
 * pictures are loaded and the layout is worked out beforehand, so neither file reading nor layout
 * falls inside the timed drawing. Digits, title and gloss are drawn in that order onto one bitmap,
 * each over what is already there, with a clock reading between steps. GDI+ must be running before
 * the first call and until the last picture or kept bitmap is disposed of.
 */
#include "tools/bench/bare_face.h"

#include "dockhost/text_convert.h"
#include "uptime/breakdown.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {
int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

OwnedImage LoadPicture(const std::string& path) {
  GpImage* image = nullptr;
  if (GdipLoadImageFromFile(dockhost::Widen(path).c_str(), &image) != Ok) image = nullptr;
  return OwnedImage(image);
}
}  // namespace

BarePictures LoadBarePictures(const std::string& setFolder) {
  BarePictures pictures;
  for (int d = 0; d < 10; ++d)
    pictures.digits[d] = LoadPicture(setFolder + std::to_string(d) + ".png");
  pictures.gloss = LoadPicture(setFolder + "gloss.png");
  return pictures;
}

// The setting goes to both the breakdown and the layout, so the two must be given the same value.
FaceLayout BareFaceLayout(uint32_t uptimeSeconds, int showLeadingZeros) {
  UptimeBreakdown breakdown = {};
  FillUptimeBreakdown(&breakdown, uptimeSeconds, showLeadingZeros);
  return LayoutFaceDigits(breakdown, showLeadingZeros);
}

void DrawBareFace(const BarePictures& p, const FaceLayout& layout, GpBitmap** keep,
                  FaceSteps* steps) {
  FaceSteps unused;
  FaceSteps& took = steps ? *steps : unused;
  const int64_t t0 = Now();
  OwnedBitmap bitmap;
  GdipCreateBitmapFromScan0(FaceSize, FaceSize, 0, PixelFormat32bppARGB, nullptr, bitmap.out());
  OwnedGraphics g;
  GdipGetImageGraphicsContext(bitmap.get(), g.out());
  GdipSetInterpolationMode(g.get(), InterpolationModeHighQuality);
  GdipSetSmoothingMode(g.get(), SmoothingModeAntiAlias);
  // The default font colour, black: every colour channel scaled to 0, alpha kept.
  OwnedImageAttributes attributes;
  GdipCreateImageAttributes(attributes.out());
  ColorMatrix m = {};
  // A pixel 0x80FF4020 comes out as 0x80000000.
  for (int i = 0; i < 5; ++i) m.m[i][i] = i < 3 ? 0.0f : 1.0f;
  GdipSetImageAttributesColorMatrix(attributes.get(), ColorAdjustTypeBitmap, TRUE, &m, nullptr,
                                    ColorMatrixFlagsDefault);
  const int64_t t1 = Now();
  for (int i = 0; i < layout.count; ++i) {
    const DigitPlacement& place = layout.placements[i];
    // The check keeps the index inside the ten pictures; a placement with a larger value draws
    // nothing.
    GpImage* digit = place.value < 10 ? p.digits[place.value].get() : nullptr;
    if (!digit) continue;
    UINT w = 0, h = 0;
    GdipGetImageWidth(digit, &w);
    GdipGetImageHeight(digit, &h);
    // The whole picture is scaled to half size, rounded down: 33 pixels wide becomes 16.
    GdipDrawImageRectRectI(g.get(), digit, place.x, place.y, w / 2, h / 2, 0, 0, w, h, UnitPixel,
                           attributes.get(), nullptr, nullptr);
  }
  const int64_t t2 = Now();
  // The default title, font and size, in the docklet's bold.
  OwnedFontFamily family;
  GdipCreateFontFamilyFromName(L"Tahoma", nullptr, family.out());
  OwnedSolidFill brush;
  GdipCreateSolidFill(0xFF000000, brush.out());
  OwnedPath path;
  GdipCreatePath(FillModeAlternate, path.out());
  OwnedStringFormat format;
  GdipCreateStringFormat(0, 0, format.out());
  GdipSetStringFormatAlign(format.get(), StringAlignmentCenter);
  GdipSetStringFormatLineAlign(format.get(), StringAlignmentCenter);
  Rect title = {0, 19, 127, 10};
  GdipAddPathStringI(path.get(), L"Uptime", -1, family.get(), FontStyleBold, 8.0f, &title,
                     format.get());
  GdipFillPath(g.get(), brush.get(), path.get());
  // Released before t3 is read, so that giving these objects back counts as title time.
  format.reset();
  path.reset();
  brush.reset();
  family.reset();
  const int64_t t3 = Now();
  if (p.gloss.get()) GdipDrawImageRectI(g.get(), p.gloss.get(), 0, 0, 127, 127);
  const int64_t t4 = Now();
  g.reset();  // the drawing is finished once its graphics go
  attributes.reset();
  // Ownership passes to the caller here, which leaves the reset below nothing to dispose of.
  if (keep) *keep = bitmap.release();
  bitmap.reset();
  // Setup and release are added together, so the four figures sum to the whole span from t0 to
  // this last reading.
  took.bitmap = (t1 - t0) + (Now() - t4);
  took.digits = t2 - t1;
  took.title = t3 - t2;
  took.gloss = t4 - t3;
}

int DifferingPixels(GpImage* a, GpImage* b) {
  const int all = FaceSize * FaceSize;
  UINT size[4] = {};
  if (!a || !b || GdipGetImageWidth(a, &size[0]) != Ok || GdipGetImageHeight(a, &size[1]) != Ok ||
      GdipGetImageWidth(b, &size[2]) != Ok || GdipGetImageHeight(b, &size[3]) != Ok)
    return all;
  for (UINT s : size)
    if (s != FaceSize) return all;
  int differing = 0;
  for (INT y = 0; y < FaceSize; ++y)
    for (INT x = 0; x < FaceSize; ++x) {
      ARGB pa = 0, pb = 0;
      // The colours are compared only after both reads succeed, and exactly: a difference of one
      // in alpha counts, as does a failed read.
      if (GdipBitmapGetPixel(static_cast<GpBitmap*>(a), x, y, &pa) != Ok ||
          GdipBitmapGetPixel(static_cast<GpBitmap*>(b), x, y, &pb) != Ok || pa != pb)
        ++differing;
    }
  return differing;
}
