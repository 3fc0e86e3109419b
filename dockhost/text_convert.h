// Text between the platform's 8-bit code pages and UTF-16, as the tools and tests pass
// paths and labels to the docklet (8-bit, the ANSI code page) and to GDI+ (UTF-16).
#pragma once
#include <windows.h>

#include <string>

namespace dockhost {

// Empty when the text cannot be converted.
std::wstring Widen(const std::string& text, UINT codePage = CP_ACP);
std::string Narrow(const std::wstring& text, UINT codePage = CP_ACP);

}  // namespace dockhost
