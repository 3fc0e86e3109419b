#include "dockhost/program.h"

#include <shellapi.h>

#include "dockhost/text_convert.h"
#include "platform/win32_objects.h"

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

std::wstring ProgramFolderWide() {
  wchar_t path[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  const std::wstring s(path, n < MAX_PATH * 2 ? n : 0);
  return s.substr(0, s.find_last_of(L'\\') + 1);
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return n && n < MAX_PATH ? std::string(full) : path;
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2];
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  return n && n < MAX_PATH * 2 ? std::wstring(full, n) : path;
}

bool DockletPath(const char* option, const std::wstring& path, std::string* out,
                 std::string* error) {
  if (NarrowWhole(path, out)) return true;
  *error = std::string(option) + " " + Utf8(path) +
           ": the docklet is given its paths as 8-bit text in the ANSI code page (" +
           std::to_string(GetACP()) + "), which cannot hold this one";
  return false;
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

namespace {

struct PipeReading {
  HANDLE pipe;
  std::string* output;
};

DWORD WINAPI ReadPipe(LPVOID parameter) {
  auto reading = static_cast<PipeReading*>(parameter);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(reading->pipe, buffer, sizeof buffer, &got, nullptr) && got)
    reading->output->append(buffer, got);
  return 0;
}

}  // namespace

ProgramRun RunProgram(const std::string& exe, const std::string& arguments, DWORD timeoutMs) {
  ProgramRun run;
  if (GetFileAttributesA(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
    run.output = "no " + exe;
    return run;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  OwnedHandle readEnd, writeEnd;  // the read end goes last, once the reader has ended
  if (!CreatePipe(readEnd.out(), writeEnd.out(), &inherit, 0)) return run;
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  PROCESS_INFORMATION process = {};
  std::string line = Quoted(exe) + " " + arguments;
  const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &process);
  writeEnd.reset();
  if (started) {
    const OwnedHandle child(process.hProcess), childThread(process.hThread);
    PipeReading reading = {readEnd.get(), &run.output};
    const OwnedHandle reader(CreateThread(nullptr, 0, ReadPipe, &reading, 0, nullptr));
    if (WaitForSingleObject(child.get(), timeoutMs) != WAIT_OBJECT_0) {
      run.timedOut = true;
      TerminateProcess(child.get(), 0xDEAD);
      WaitForSingleObject(child.get(), INFINITE);
    }
    GetExitCodeProcess(child.get(), &run.status);
    // The pipe ends once the program and any child holding it have gone.
    if (reader.valid() && WaitForSingleObject(reader.get(), 10000) != WAIT_OBJECT_0) {
      CancelSynchronousIo(reader.get());
      if (WaitForSingleObject(reader.get(), 5000) != WAIT_OBJECT_0)
        TerminateThread(reader.get(), 1);
    }
  } else {
    run.output = "cannot start " + exe;
  }
  return run;
}

}  // namespace dockhost
