#include "ui/font_preview.h"

#include <commdlg.h>

#include <memory>
#include <new>

#include "platform/gdiplus_objects.h"
#include "render/opaque_color.h"
#include "render/path_text.h"
#include "ui/open_ui.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

static_assert(sizeof(CHOOSECOLORW) == 36, "the colour chooser's record of 32-bit Windows");

namespace {

const wchar_t PreviewProperty[] = L"Kestrune.preview";

ARGB OpaqueDesktopColor() { return OpaqueFromColorRef(GetSysColor(COLOR_BACKGROUND)); }

// Gives `made` to the picture control and deletes what it gives back. A bitmap control
// may keep a copy of a picture with alpha rather than the picture itself; then the
// copy is what it hands back later and `made` is ours to delete at once.
void GiveToControl(HWND dialog, int controlId, HBITMAP made) {
  HBITMAP previous = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(
      dialog, controlId, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(made)));
  HBITMAP shown = reinterpret_cast<HBITMAP>(
      SendDlgItemMessageW(dialog, controlId, STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (shown != made) DeleteObject(made);
  if (previous && previous != made && previous != shown) DeleteObject(previous);
}

// Keeps a window from taking input while it lives, then gives it back the state it had.
class InputDisabled {
 public:
  explicit InputDisabled(HWND window)
      : window_(window), wasDisabled_(EnableWindow(window, FALSE) != 0) {}
  ~InputDisabled() {
    if (wasDisabled_) return;
    EnableWindow(window_, TRUE);
    // The chooser gave activation away while the dialog could not take it; a dialog
    // already ended (hidden) is not brought back.
    if (IsWindowVisible(window_) && GetActiveWindow() != window_) SetActiveWindow(window_);
  }
  InputDisabled(const InputDisabled&) = delete;
  InputDisabled& operator=(const InputDisabled&) = delete;

 private:
  HWND window_;
  bool wasDisabled_;
};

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
  if (GdipCreateHBITMAPFromBitmap(bitmap.get(), &handle, background) != Ok || !handle) return;
  GiveToControl(dialog, controlId, handle);
}

void ReleaseFontPreview(HWND dialog, int controlId) {
  HBITMAP shown = reinterpret_cast<HBITMAP>(
      SendDlgItemMessageW(dialog, controlId, STM_SETIMAGE, IMAGE_BITMAP, 0));
  if (shown) DeleteObject(shown);
}

PreviewState* AttachPreviewState(HWND dialog) {
  std::unique_ptr<PreviewState> made(new (std::nothrow) PreviewState());
  ReleasePreviewState(dialog);
  if (!made || !SetPropW(dialog, PreviewProperty, made.get())) return nullptr;
  return made.release();
}

PreviewState* PreviewStateOf(HWND dialog) {
  return static_cast<PreviewState*>(GetPropW(dialog, PreviewProperty));
}

void ReleasePreviewState(HWND dialog) {
  std::unique_ptr<PreviewState> owned(
      static_cast<PreviewState*>(RemovePropW(dialog, PreviewProperty)));
}

bool ChooseSampleColor(HWND dialog, DockletInstance* instance, COLORREF initial,
                       COLORREF* chosen) {
  // Custom colours last only as long as the chooser: every opening starts all black.
  COLORREF custom[16] = {};
  CHOOSECOLORW chooser = {};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = instance->dockletWindow;
  chooser.rgbResult = initial;
  chooser.lpCustColors = custom;
  chooser.Flags = CC_RGBINIT | CC_FULLOPEN;
  BOOL picked;
  {
    // The chooser's owner is the docklet window, which the dialog has disabled already;
    // the dialog itself would stay open to input behind it (a second chooser, or OK
    // while the first is up, and the colour picked after that dropped).
    InputDisabled whileChoosing(dialog);
    OpenDialog open(instance, ColorChooserUi);
    picked = ChooseColorW(&chooser);
  }
  if (!picked) return false;
  *chosen = chooser.rgbResult;
  return true;
}
