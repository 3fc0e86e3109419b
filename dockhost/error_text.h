// A Windows error code in words, for the messages our tools print: our own words for the
// codes a user of the tools meets (a folder or DLL that is not there, a DLL of the wrong
// kind), the system's text for the rest, and the code itself after them for a search.
#pragma once
#include <windows.h>

#include <string>

namespace dockhost {

// "the file, or a DLL it needs, was not found (error 126)"; UTF-8.
std::string ErrorText(DWORD code);

}  // namespace dockhost
