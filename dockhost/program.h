// The running program of ours: its arguments and the folder it was started from.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace dockhost {

// The command line's arguments after the program's name, as UTF-16.
std::vector<std::wstring> ProgramArguments();
// The same from main's argv, in the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The folder of the running program, with a trailing backslash.
std::string ProgramFolder();

// `path` made absolute against the current folder; `path` itself when that fails.
std::string FullPath(const std::string& path);

// An existing folder (not a file) by that path.
bool IsFolder(const std::wstring& path);
// The folder the file `path` would go in, made absolute, with its trailing backslash;
// empty when there is none.
std::wstring FolderOfFile(const std::wstring& path);

}  // namespace dockhost
