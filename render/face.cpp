#include "render/face.h"

#include "render/face_layout.h"
#include "platform/gdiplus_objects.h"
#include "render/path_text.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {
const int GlossSize = 127;  // the last column and row of the face stay uncovered

// Every colour channel of a digit scaled by the font colour's; alpha left as it is.
ColorMatrix TintFrom(COLORREF color) {
  ColorMatrix matrix = {};
  matrix.m[0][0] = static_cast<REAL>((color & 0xFF) / 255.0);
  matrix.m[1][1] = static_cast<REAL>(((color >> 8) & 0xFF) / 255.0);
  matrix.m[2][2] = static_cast<REAL>(((color >> 16) & 0xFF) / 255.0);
  matrix.m[3][3] = 1;
  matrix.m[4][4] = 1;
  return matrix;
}

void DrawDigit(GpGraphics* graphics, GpImageAttributes* tint, const MsvcImage* picture,
               const DigitPlacement& place) {
  GpImage* native = static_cast<GpImage*>(NativeOf(picture));
  if (!native) return;
  UINT width = 0, height = 0;
  // A size that cannot be read counts as 0 x 0, which draws nothing.
  if (GdipGetImageWidth(native, &width) != Ok) width = 0;
  if (GdipGetImageHeight(native, &height) != Ok) height = 0;
  if (width == 0 || height == 0) return;
  const INT w = static_cast<INT>(width), h = static_cast<INT>(height);
  GdipDrawImageRectRectI(graphics, native, place.x, place.y, w / 2, h / 2, 0, 0, w, h, UnitPixel,
                         tint, nullptr, nullptr);
}

void DrawTitle(GpGraphics* graphics, const DockletInstance* instance) {
  // Bounded copies first: the fields' own terminators are not taken on trust.
  wchar16 title[TitleCapacity];
  wchar16 fontName[FontNameCapacity];
  CopyWide(title, instance->title);
  CopyWide(fontName, instance->fontName);
  char title8[TitleCapacity];   // a byte per unit: every title has room
  WideToLatin1(title8, title);  // empty, so nothing drawn, when it cannot
  const Rect where(0, 19, 127, 10);
  DrawPathText(graphics, title8, fontName, FontStyleBold, instance->fontColor,
               StringAlignmentCenter, StringAlignmentCenter, static_cast<REAL>(instance->fontSize),
               false, false, &where);
}
}  // namespace

MsvcImage* RenderFace(DockletInstance* instance) {
  if (!instance) return nullptr;
  // The object the host will delete comes first, as `new Bitmap(...)` in MSVC code
  // would: without memory for it there is nothing to hand over, and without pixels it
  // is handed over all the same.
  MsvcImage* face = NewMsvcImage(nullptr);
  if (!face) return nullptr;
  GpBitmap* bitmap = nullptr;
  face->lastResult =
      GdipCreateBitmapFromScan0(FaceSize, FaceSize, 0, PixelFormat32bppARGB, nullptr, &bitmap);
  face->nativeImage = bitmap;
  GpImage* native = bitmap;

  OwnedGraphics graphics;
  GdipGetImageGraphicsContext(native, graphics.out());
  GdipSetInterpolationMode(graphics.get(), InterpolationModeHighQuality);
  GdipSetSmoothingMode(graphics.get(), SmoothingModeAntiAlias);

  OwnedImageAttributes tint;
  GdipCreateImageAttributes(tint.out());
  const ColorMatrix matrix = TintFrom(instance->fontColor);
  GdipSetImageAttributesColorMatrix(tint.get(), ColorAdjustTypeBitmap, TRUE, &matrix, nullptr,
                                    ColorMatrixFlagsDefault);

  const FaceLayout layout = LayoutFaceDigits(instance->uptime, instance->showLeadingZeros);
  for (int i = 0; i < layout.count && i < FacePlaceCount; ++i) {
    const DigitPlacement& place = layout.placements[i];
    if (place.value >= DigitCount) continue;
    DrawDigit(graphics.get(), tint.get(), instance->digitImages[place.value], place);
  }

  if (instance->showTitle) DrawTitle(graphics.get(), instance);

  if (GpImage* gloss = static_cast<GpImage*>(NativeOf(instance->glossImage)))
    GdipDrawImageRectI(graphics.get(), gloss, 0, 0, GlossSize, GlossSize);
  return face;
}
