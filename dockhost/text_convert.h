// Text between the platform's 8-bit code pages and UTF-16, as the tools and tests pass
// paths and labels to the docklet (8-bit, the ANSI code page) and to GDI+ (UTF-16).
#pragma once
#include <windows.h>

#include <string>

namespace dockhost {

// Empty when the text cannot be converted.
std::wstring Widen(const std::string& text, UINT codePage = CP_ACP);
std::string Narrow(const std::wstring& text, UINT codePage = CP_ACP);

// The text in the ANSI code page, character for character: false, with `out` left alone,
// when a character has no form there (Narrow would give '?' or a look-alike for it).
bool NarrowWhole(const std::wstring& text, std::string* out);

// For messages: what the programs print is UTF-8, which a Linux terminal shows as typed.
inline std::string Utf8(const std::wstring& text) { return Narrow(text, CP_UTF8); }
inline std::string Utf8FromAnsi(const std::string& text) { return Utf8(Widen(text)); }

}  // namespace dockhost
