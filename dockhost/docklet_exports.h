// The docklet's entry points as a dock calls them: looked up by their plain names in the
// loaded library, each stdcall, the item record opaque.
#pragma once
#include <windows.h>

#include <string>

namespace dockhost {

typedef void* Instance;
typedef Instance(WINAPI* OnCreateFn)(HWND, HINSTANCE, char*, char*);
typedef void(WINAPI* OnDestroyFn)(Instance, HWND);
typedef void(WINAPI* OnSaveFn)(Instance, char*, char*, BOOL);
typedef BOOL(WINAPI* OnExportFilesFn)(Instance, char*, int);
typedef void(WINAPI* OnProcessMessageFn)(Instance, HWND, UINT, WPARAM, LPARAM);
typedef BOOL(WINAPI* ClickFn)(Instance, POINT*, SIZE*);
typedef int(WINAPI* DialogFn)(Instance);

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
  ClickFn leftClick = nullptr, doubleClick = nullptr, rightClick = nullptr;
  DialogFn configure = nullptr, about = nullptr;
};

// Every entry point that `module` has; false when it lacks one an item cannot live
// without (OnCreate, OnDestroy, OnProcessMessage).
inline bool LoadDockletExports(HMODULE module, DockletExports* out) {
  out->module = module;
  out->create = ExportOf<OnCreateFn>(module, "OnCreate");
  out->destroy = ExportOf<OnDestroyFn>(module, "OnDestroy");
  out->save = ExportOf<OnSaveFn>(module, "OnSave");
  out->exportFiles = ExportOf<OnExportFilesFn>(module, "OnExportFiles");
  out->message = ExportOf<OnProcessMessageFn>(module, "OnProcessMessage");
  out->leftClick = ExportOf<ClickFn>(module, "OnLeftButtonClick");
  out->doubleClick = ExportOf<ClickFn>(module, "OnDoubleClick");
  out->rightClick = ExportOf<ClickFn>(module, "OnRightButtonClick");
  out->configure = ExportOf<DialogFn>(module, "OnConfigure");
  out->about = ExportOf<DialogFn>(module, "OnAbout");
  return module && out->create && out->destroy && out->message;
}

// Kestrune.dll from a docklet folder (with or without its trailing backslash) and its
// entry points. False, with the reason in `error`, when it cannot be loaded or lacks an
// entry point an item needs.
inline bool LoadDocklet(const std::string& folder, DockletExports* out, std::string* error) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += "Kestrune.dll";
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (!LoadDockletExports(module, out)) {
    *error = path + " lacks OnCreate, OnDestroy or OnProcessMessage";
    return false;
  }
  return true;
}

}  // namespace dockhost
