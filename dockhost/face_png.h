// A docklet's item as a dock shows it: the background picture with the face over it,
// both stretched to the icon's size. The face command writes it to a PNG; the dock
// draws it.
#pragma once
#include <string>

#include "platform/gdiplus_flat.h"

namespace dockhost {

// A new size x size ARGB bitmap: the picture file at `backgroundPath` (8-bit, ANSI code
// page; none when empty or unreadable), then `face` (none is allowed) over it. Null
// when no bitmap can be made; the caller disposes of it with GdipDisposeImage.
Gdiplus::GpBitmap* ComposeDockIcon(const char* backgroundPath, Gdiplus::GpImage* face, int size);
// The same with the background picture already loaded (none is allowed).
Gdiplus::GpBitmap* ComposeDockIcon(Gdiplus::GpImage* background, Gdiplus::GpImage* face, int size);

// Both at once; false when the picture could not be made or written. `pngPath` in
// UTF-16, which holds any path, or in the ANSI code page.
bool WriteDockIconPng(const char* backgroundPath, Gdiplus::GpImage* face, int size,
                      const std::wstring& pngPath);
bool WriteDockIconPng(const char* backgroundPath, Gdiplus::GpImage* face, int size, const char* pngPath);

}  // namespace dockhost
