#include "dockhost/error_text.h"

#include <wctype.h>

#include "dockhost/text_convert.h"

namespace dockhost {

namespace {

const char* OwnWords(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "the file was not found";
    case ERROR_PATH_NOT_FOUND: return "the folder was not found";
    case ERROR_ACCESS_DENIED: return "access was denied";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "there is not enough memory";
    case ERROR_SHARING_VIOLATION: return "another program holds the file open";
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_INVALID_NAME: return "the name is not one a file can have";
    case ERROR_MOD_NOT_FOUND: return "the file, or a DLL it needs, was not found";
    case ERROR_PROC_NOT_FOUND: return "a DLL it needs lacks a function it calls";
    case ERROR_BAD_EXE_FORMAT: return "it is not a 32-bit Windows DLL";
    case ERROR_DLL_INIT_FAILED: return "its start-up (DllMain) failed";
  }
  return nullptr;
}

std::string SystemWords(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::wstring words(text && n ? text : L"");
  if (text) LocalFree(text);
  // The system's texts end in a full stop and a line break; ours go inside a sentence.
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  if (!words.empty()) words[0] = static_cast<wchar_t>(towlower(words[0]));
  return Narrow(words, CP_UTF8);
}

}  // namespace

std::string ErrorText(DWORD code) {
  const char* own = OwnWords(code);
  std::string words = own ? own : SystemWords(code);
  if (words.empty()) words = "an error the system does not describe";
  return words + " (error " + std::to_string(code) + ")";
}

}  // namespace dockhost
