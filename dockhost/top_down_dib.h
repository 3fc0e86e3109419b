// The one pixel layout the dock side reads and draws GDI pictures in: 32 bits a pixel
// (B, G, R and an unused byte), top row first, as GetDIBits and CreateDIBSection take it.
#pragma once
#include <windows.h>

namespace dockhost {

inline BITMAPINFO TopDownDib(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace dockhost
