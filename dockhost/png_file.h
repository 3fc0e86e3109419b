// Any GDI+ image written as a PNG file: the faces the tools draw, the tests' pictures,
// the screenshots. GDI+ must be started.
#pragma once
#include <string>

#include "platform/gdiplus_flat.h"

namespace dockhost {

bool SavePng(Gdiplus::GpImage* image, const std::wstring& path);
// `path` in the ANSI code page.
bool SavePng(Gdiplus::GpImage* image, const char* path);

}  // namespace dockhost
