#include "dockhost/face_png.h"

#include "dockhost/png_file.h"
#include "dockhost/text_convert.h"
#include "platform/gdiplus_objects.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace dockhost {
namespace {

void DrawStretched(GpGraphics* graphics, GpImage* image, int size) {
  UINT w = 0, h = 0;
  if (!image || GdipGetImageWidth(image, &w) != Ok || GdipGetImageHeight(image, &h) != Ok ||
      !w || !h)
    return;
  GdipDrawImageRectRectI(graphics, image, 0, 0, size, size, 0, 0, static_cast<INT>(w),
                         static_cast<INT>(h), UnitPixel, nullptr, nullptr, nullptr);
}

}  // namespace

GpBitmap* ComposeDockIcon(GpImage* background, GpImage* face, int size) {
  if (size <= 0 || size > 4096) return nullptr;
  OwnedBitmap icon;
  if (GdipCreateBitmapFromScan0(size, size, 0, PixelFormat32bppARGB, nullptr, icon.out()) != Ok)
    return nullptr;
  {
    OwnedGraphics graphics;
    if (GdipGetImageGraphicsContext(icon.get(), graphics.out()) != Ok) return nullptr;
    GdipSetInterpolationMode(graphics.get(), InterpolationModeHighQuality);
    GdipSetPixelOffsetMode(graphics.get(), PixelOffsetModeHalf);
    DrawStretched(graphics.get(), background, size);
    DrawStretched(graphics.get(), face, size);
  }
  return icon.release();
}

GpBitmap* ComposeDockIcon(const char* backgroundPath, GpImage* face, int size) {
  OwnedImage background;
  if (backgroundPath && *backgroundPath)
    GdipLoadImageFromFile(Widen(backgroundPath).c_str(), background.out());
  return ComposeDockIcon(background.get(), face, size);
}

bool WriteDockIconPng(const char* backgroundPath, GpImage* face, int size, const char* pngPath) {
  const OwnedBitmap icon(ComposeDockIcon(backgroundPath, face, size));
  return icon.get() && SavePng(icon.get(), pngPath);
}

}  // namespace dockhost
