// Any GDI+ image written as a PNG file: the faces the tools draw, the tests' pictures,
// the screenshots. GDI+ must be started.
#pragma once
#include <string>

#include "render/gdiplus_flat.h"

namespace dockhost {

bool SavePng(GpImage* image, const std::wstring& path);
// `path` in the ANSI code page.
bool SavePng(GpImage* image, const char* path);

}  // namespace dockhost
