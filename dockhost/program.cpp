#include "dockhost/program.h"

#include <shellapi.h>

namespace dockhost {

std::vector<std::wstring> ProgramArguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> arguments;
  for (int i = 1; argv && i < argc; ++i) arguments.push_back(argv[i]);
  if (argv) LocalFree(argv);
  return arguments;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n < MAX_PATH ? n : 0);
  return s.substr(0, s.find_last_of('\\') + 1);
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return n && n < MAX_PATH ? std::string(full) : path;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FolderOfFile(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2];
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  if (!n || n >= MAX_PATH * 2) return std::wstring();
  const std::wstring text(full, n);
  const size_t cut = text.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : text.substr(0, cut + 1);
}

}  // namespace dockhost
