// The docklet's entry points as a dock calls them: looked up by their plain names in the
// loaded library, each stdcall, the item record opaque.
#pragma once
#include <windows.h>

namespace dockhost {

typedef void* Instance;
typedef Instance(WINAPI* OnCreateFn)(HWND, HINSTANCE, char*, char*);
typedef void(WINAPI* OnDestroyFn)(Instance, HWND);
typedef void(WINAPI* OnSaveFn)(Instance, char*, char*, BOOL);
typedef void(WINAPI* OnProcessMessageFn)(Instance, HWND, UINT, WPARAM, LPARAM);
typedef BOOL(WINAPI* ClickFn)(Instance, POINT*, SIZE*);
typedef int(WINAPI* DialogFn)(Instance);

struct DockletExports {
  HMODULE module = nullptr;
  OnCreateFn create = nullptr;
  OnDestroyFn destroy = nullptr;
  OnSaveFn save = nullptr;
  OnProcessMessageFn message = nullptr;
  ClickFn leftClick = nullptr, doubleClick = nullptr, rightClick = nullptr;
  DialogFn configure = nullptr, about = nullptr;
};

// Every entry point that `module` has; false when it lacks one an item cannot live
// without (OnCreate, OnDestroy, OnProcessMessage).
inline bool LoadDockletExports(HMODULE module, DockletExports* out) {
  auto find = [module](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
  };
  out->module = module;
  out->create = reinterpret_cast<OnCreateFn>(find("OnCreate"));
  out->destroy = reinterpret_cast<OnDestroyFn>(find("OnDestroy"));
  out->save = reinterpret_cast<OnSaveFn>(find("OnSave"));
  out->message = reinterpret_cast<OnProcessMessageFn>(find("OnProcessMessage"));
  out->leftClick = reinterpret_cast<ClickFn>(find("OnLeftButtonClick"));
  out->doubleClick = reinterpret_cast<ClickFn>(find("OnDoubleClick"));
  out->rightClick = reinterpret_cast<ClickFn>(find("OnRightButtonClick"));
  out->configure = reinterpret_cast<DialogFn>(find("OnConfigure"));
  out->about = reinterpret_cast<DialogFn>(find("OnAbout"));
  return module && out->create && out->destroy && out->message;
}

}  // namespace dockhost
