// The GDI+ flat API only: mingw's C++ wrapper classes do not match the MSVC layout the host
// expects (platform/msvc_image.h).
#pragma once
#include <windows.h>
#include <gdiplus.h>
