// Owners of GDI+ objects: the Win32 handles' template, each kind disposed of by its flat
// call (a solid fill by the brush's, a bitmap by the image's).
#pragma once
#include "platform/gdiplus_flat.h"
#include "platform/win32_objects.h"

typedef Owner<ClosedBy<Gdiplus::GpFontFamily*, Gdiplus::DllExports::GdipDeleteFontFamily>>
    OwnedFontFamily;
typedef Owner<ClosedBy<Gdiplus::GpSolidFill*, Gdiplus::DllExports::GdipDeleteBrush>>
    OwnedSolidFill;
typedef Owner<ClosedBy<Gdiplus::GpPen*, Gdiplus::DllExports::GdipDeletePen>> OwnedPen;
typedef Owner<ClosedBy<Gdiplus::GpPath*, Gdiplus::DllExports::GdipDeletePath>> OwnedPath;
typedef Owner<ClosedBy<Gdiplus::GpStringFormat*, Gdiplus::DllExports::GdipDeleteStringFormat>>
    OwnedStringFormat;
typedef Owner<ClosedBy<Gdiplus::GpGraphics*, Gdiplus::DllExports::GdipDeleteGraphics>>
    OwnedGraphics;
typedef Owner<
    ClosedBy<Gdiplus::GpImageAttributes*, Gdiplus::DllExports::GdipDisposeImageAttributes>>
    OwnedImageAttributes;
typedef Owner<ClosedBy<Gdiplus::GpBitmap*, Gdiplus::DllExports::GdipDisposeImage>> OwnedBitmap;
typedef Owner<ClosedBy<Gdiplus::GpImage*, Gdiplus::DllExports::GdipDisposeImage>> OwnedImage;
