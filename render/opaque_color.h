// COLORREF (0x00BBGGRR, red low) to GDI+'s opaque ARGB (0xAARRGGBB); its top byte is ignored.
#pragma once
#include "platform/gdiplus_flat.h"

inline Gdiplus::ARGB OpaqueFromColorRef(COLORREF color) {
  const Gdiplus::ARGB red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
  return 0xFF000000u | red << 16 | green << 8 | blue;
}
