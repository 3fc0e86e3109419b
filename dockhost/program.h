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
std::wstring ProgramFolderWide();

// `path` made absolute against the current folder; `path` itself when that fails.
std::string FullPath(const std::string& path);
std::wstring FullPath(const std::wstring& path);

// A path the docklet is to be given (its folder, an INI file), which the dock hands over
// as 8-bit text in the ANSI code page: the path in that code page, or false with the
// reason in `error`, naming `option` and the path, when the code page cannot hold it
// (a Cyrillic folder under a Western code page). Pure text: no file is looked at.
bool DockletPath(const char* option, const std::wstring& path, std::string* out,
                 std::string* error);

// An existing folder (not a file) by that path.
bool IsFolder(const std::wstring& path);
// The folder the file `path` would go in, made absolute, with its trailing backslash;
// empty when there is none.
std::wstring FolderOfFile(const std::wstring& path);

// What one run of a program gave.
struct ProgramRun {
  DWORD status = 0xFFFFFFFF;  // the exit code; 0xFFFFFFFF when it did not start
  std::string output;         // stdout and stderr together, or why it did not start
  bool timedOut = false;      // still running after the time allowed, and ended
};

// `s` in double quotes, as one argument of a command line.
inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Runs the program at `exe` with `arguments` (one command line) and gathers what it
// writes until it ends. A program still running after `timeoutMs` is ended, so that a
// hang fails its caller rather than stops it.
ProgramRun RunProgram(const std::string& exe, const std::string& arguments,
                      DWORD timeoutMs = 60000);

}  // namespace dockhost
