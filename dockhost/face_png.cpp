#include "dockhost/face_png.h"

#include <vector>

#include "render/gdiplus_objects.h"

namespace dockhost {
namespace {

std::vector<wchar_t> Wide(const char* text) {
  int units = text ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 0;
  std::vector<wchar_t> wide(units > 0 ? units : 1, L'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units);
  return wide;
}

bool PngEncoder(CLSID* clsid) {
  UINT count = 0, bytes = 0;
  if (GdipGetImageEncodersSize(&count, &bytes) != Ok || !bytes) return false;
  std::vector<BYTE> buffer(bytes);
  auto codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  if (GdipGetImageEncoders(count, bytes, codecs) != Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (lstrcmpW(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  return false;
}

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
    GdipLoadImageFromFile(Wide(backgroundPath).data(), background.out());
  return ComposeDockIcon(background.get(), face, size);
}

bool SavePng(GpImage* image, const char* path) {
  CLSID png;
  if (!image || !path || !PngEncoder(&png)) return false;
  return GdipSaveImageToFile(image, Wide(path).data(), &png, nullptr) == Ok;
}

bool WriteDockIconPng(const char* backgroundPath, GpImage* face, int size, const char* pngPath) {
  OwnedBitmap icon;
  *icon.out() = ComposeDockIcon(backgroundPath, face, size);
  return icon.get() && SavePng(icon.get(), pngPath);
}

}  // namespace dockhost
