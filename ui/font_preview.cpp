/*
 * Draws the sample off screen on a GDI+ bitmap, converts it to an HBITMAP and passes that to the
 * control through GivePicture. Each redraw makes a new picture that replaces the last, so one is
 * left at the end: ReleaseFontPreview has to run while the control still exists.
 */
#include "ui/font_preview.h"

#include "platform/gdiplus_objects.h"
#include "platform/win32_objects.h"
#include "render/opaque_color.h"
#include "render/path_text.h"
#include "ui/dialog_controls.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// A COLORREF has no alpha and keeps red in its low byte, while GDI+ wants alpha on top and blue
// lowest.
ARGB OpaqueDesktopColor() { return OpaqueFromColorRef(GetSysColor(COLOR_BACKGROUND)); }

}  // namespace

void RenderFontPreview(HWND dialog, int controlId, const wchar16* familyName, int size,
                       COLORREF color) {
  const ARGB background = OpaqueDesktopColor();
  OwnedBitmap bitmap;
  GdipCreateBitmapFromScan0(PreviewWidth, PreviewHeight, 0, PixelFormat32bppARGB, nullptr,
                            bitmap.out());
  OwnedGraphics graphics;
  if (bitmap.get()) GdipGetImageGraphicsContext(bitmap.get(), graphics.out());
  OwnedSolidFill brush;
  GdipCreateSolidFill(background, brush.out());
  if (!bitmap.get() || !graphics.get()) return;  // nothing to show: the control keeps its picture

  // No smoothing mode is set: the sample is filled as the surface's defaults draw it.
  if (brush.get())
    GdipFillRectangleI(graphics.get(), brush.get(), 0, 0, PreviewWidth, PreviewHeight);
  const Rect layout(0, 0, PreviewWidth, PreviewHeight);
  DrawPathText(graphics.get(), "Sample Text", familyName, FontStyleBold, color,
               StringAlignmentCenter, StringAlignmentCenter, static_cast<float>(size), false,
               false, &layout);

  HBITMAP handle = nullptr;
  // `background` matters only where pixels are not opaque, as when no brush could be made for the
  // fill. The new handle is ours until GivePicture takes it.
  if (GdipCreateHBITMAPFromBitmap(bitmap.get(), &handle, background) != Ok || !handle) return;
  GivePicture(dialog, controlId, handle);
}

void ReleaseFontPreview(HWND dialog, int controlId) {
  // Setting a null image takes the picture off the control and returns its handle, which `shown`
  // then deletes.
  const OwnedGdiBitmap shown(reinterpret_cast<HBITMAP>(
      SendDlgItemMessageW(dialog, controlId, STM_SETIMAGE, IMAGE_BITMAP, 0)));
}
