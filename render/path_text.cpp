#include "render/path_text.h"

#include "core/ansi_text.h"
#include "core/instance.h"
#include "platform/gdiplus_objects.h"
#include "render/opaque_color.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {
// Room for the callers' longest text, a title, with plenty to spare.
const int WideTextCapacity = 800;
static_assert(WideTextCapacity >= TitleCapacity, "a whole title is drawn");

const ARGB ShadowColor = 0xA0000000;
const ARGB EdgeColor = 0xC8000000;
const UINT ShadowOffset = 2;
}  // namespace

void DrawPathText(GpGraphics* graphics, const char* text, const wchar16* fontName, int style,
                  COLORREF color, int alignment, int lineAlignment, float emSize, bool shadow,
                  bool edge, const Rect* layout) {
  // A text whose UTF-16 form would not fit is refused whole rather than cut: the
  // conversion fails without writing past the buffer, and an empty text draws nothing.
  wchar16 wide[WideTextCapacity];
  AnsiToWide(wide, text, AnsiPrecomposed);
  const Rect where = layout ? *layout : Rect(0, 0, 0, 0);

  OwnedFontFamily family;
  GdipCreateFontFamilyFromName(fontName, nullptr, family.out());

  // Declared so that they go in the order format, path, brushes, pen, family.
  OwnedPen edgePen;
  OwnedSolidFill shadowBrush, textBrush;
  GdipCreateSolidFill(ShadowColor, shadowBrush.out());
  GdipCreatePen1(EdgeColor, 1.0f, UnitWorld, edgePen.out());
  // The text is always opaque, whatever the colour's top byte holds.
  GdipCreateSolidFill(OpaqueFromColorRef(color), textBrush.out());

  OwnedPath path;
  OwnedStringFormat format;
  GdipCreatePath(FillModeAlternate, path.out());
  GdipCreateStringFormat(0, 0, format.out());
  GdipSetStringFormatAlign(format.get(), static_cast<StringAlignment>(alignment));
  GdipSetStringFormatLineAlign(format.get(), static_cast<StringAlignment>(lineAlignment));

  GdipAddPathStringI(path.get(), wide, -1, family.get(), style, emSize, &where, format.get());

  if (shadow) {
    OwnedPath shadowPath;
    GdipCreatePath(FillModeAlternate, shadowPath.out());
    // Wraps rather than overflows at the far end of the integer range.
    const Rect moved(static_cast<INT>(static_cast<UINT>(where.X) + ShadowOffset),
                     static_cast<INT>(static_cast<UINT>(where.Y) + ShadowOffset), where.Width,
                     where.Height);
    GdipAddPathStringI(shadowPath.get(), wide, -1, family.get(), style, emSize, &moved,
                       format.get());
    GdipFillPath(graphics, shadowBrush.get(), shadowPath.get());
  }
  GdipFillPath(graphics, textBrush.get(), path.get());
  if (edge) GdipDrawPath(graphics, edgePen.get(), path.get());
}
