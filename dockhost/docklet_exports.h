// The docklet's entry points as a dock calls them: looked up by their plain names in the
// loaded library, each stdcall, the item record opaque.
#pragma once
#include <windows.h>

#include <string>

#include "platform/host_abi.h"

namespace dockhost {

typedef DockletInstance* Instance;

// One export of `module` by its plain name, as the type the caller calls it by; null
// when the module has none of that name.
template <typename Fn>
Fn ExportOf(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

struct DockletExports {
  HMODULE module = nullptr;
  OnCreateFn create = nullptr;
  OnDestroyFn destroy = nullptr;
  OnSaveFn save = nullptr;
  OnExportFilesFn exportFiles = nullptr;
  OnProcessMessageFn message = nullptr;
  OnClickFn leftClick = nullptr, doubleClick = nullptr, rightClick = nullptr;
  OnDialogFn configure = nullptr, about = nullptr;
};

// Every entry point that `module` has; false when it lacks one an item cannot live
// without (OnCreate, OnDestroy, OnProcessMessage).
bool LoadDockletExports(HMODULE module, DockletExports* out);

// The path of Kestrune.dll in a docklet folder (with or without its trailing
// backslash; both in the ANSI code page). False, with the reason in words in `error`
// (UTF-8), when the folder is not there or holds no Kestrune.dll: what a tool checks
// before it does any work.
bool FindDockletFile(const std::string& folder, std::string* path, std::string* error);

// Kestrune.dll from a docklet folder and its entry points. False, with the reason in
// words in `error` (UTF-8), when it is not there, cannot be loaded or lacks an entry point an
// item needs.
bool LoadDocklet(const std::string& folder, DockletExports* out, std::string* error);

}  // namespace dockhost
