#include "dockhost/docklet_exports.h"

#include "dockhost/error_text.h"
#include "dockhost/text_convert.h"
#include "platform/win32_objects.h"

namespace dockhost {

bool LoadDockletExports(HMODULE module, DockletExports* out) {
  out->module = module;
  out->create = ExportOf<OnCreateFn>(module, "OnCreate");
  out->destroy = ExportOf<OnDestroyFn>(module, "OnDestroy");
  out->save = ExportOf<OnSaveFn>(module, "OnSave");
  out->exportFiles = ExportOf<OnExportFilesFn>(module, "OnExportFiles");
  out->message = ExportOf<OnProcessMessageFn>(module, "OnProcessMessage");
  out->leftClick = ExportOf<OnClickFn>(module, "OnLeftButtonClick");
  out->doubleClick = ExportOf<OnClickFn>(module, "OnDoubleClick");
  out->rightClick = ExportOf<OnClickFn>(module, "OnRightButtonClick");
  out->configure = ExportOf<OnDialogFn>(module, "OnConfigure");
  out->about = ExportOf<OnDialogFn>(module, "OnAbout");
  return module && out->create && out->destroy && out->message;
}

bool FindDockletFile(const std::string& folder, std::string* path, std::string* error) {
  std::string dir = folder;
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') &&
         !(dir.size() == 3 && dir[1] == ':'))
    dir.pop_back();
  const DWORD folderAttributes = GetFileAttributesA(dir.c_str());
  if (dir.empty() || folderAttributes == INVALID_FILE_ATTRIBUTES) {
    *error = "the docklet folder " + Utf8FromAnsi(dir) + " does not exist";
    return false;
  }
  if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = Utf8FromAnsi(dir) + " is a file, not a docklet folder";
    return false;
  }
  *path = dir + (dir.back() == '\\' || dir.back() == '/' ? "" : "\\") + "Kestrune.dll";
  const DWORD attributes = GetFileAttributesA(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = "the docklet folder " + Utf8FromAnsi(dir) + " holds no Kestrune.dll";
    return false;
  }
  return true;
}

bool LoadDocklet(const std::string& folder, DockletExports* out, std::string* error) {
  std::string path;
  if (!FindDockletFile(folder, &path, error)) return false;
  OwnedModule module(LoadLibraryA(path.c_str()));
  if (!module.valid()) {
    *error = "cannot load " + Utf8FromAnsi(path) + ": " + ErrorText(GetLastError());
    return false;
  }
  if (!LoadDockletExports(module.get(), out)) {
    *error = Utf8FromAnsi(path) + " lacks OnCreate, OnDestroy or OnProcessMessage: it is not this docklet";
    *out = DockletExports();
    return false;
  }
  module.release();  // the caller's from here, in out->module
  return true;
}

}  // namespace dockhost
