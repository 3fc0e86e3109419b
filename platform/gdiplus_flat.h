// The GDI+ flat API, which is all the docklet draws with. mingw's header also brings the
// C++ wrapper classes; they are never used, because their objects do not match the
// MSVC layout the host expects (platform/msvc_image.h).
#pragma once
#include <windows.h>
#include <gdiplus.h>
