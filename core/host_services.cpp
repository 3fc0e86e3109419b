#include "core/host_services.h"

#include <string.h>

#include "platform/host_abi.h"

namespace {
template <typename Fn>
Fn Lookup(const char* name) {
  // The host's exports live in the process's executable, not in any DLL.
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), name)));
}

}  // namespace

void HostSetLabel(HWND docklet, const char* text) {
  if (auto fn = Lookup<DockletSetLabelFn>(DockletSetLabelName))
    fn(docklet, const_cast<char*>(text));
}

bool HostSetImageOverlay(HWND docklet, MsvcImage* image, BOOL autoRelease) {
  auto fn = Lookup<DockletSetImageOverlayFn>(DockletSetImageOverlayName);
  if (!fn) return false;
  fn(docklet, image, autoRelease);
  return true;
}

void HostSetImageFile(HWND docklet, const char* path) {
  if (auto fn = Lookup<DockletSetImageFileFn>(DockletSetImageFileName))
    fn(docklet, const_cast<char*>(path));
}

MsvcImage* HostLoadGdiplusImage(const char* path) {
  if (auto fn = Lookup<DockletLoadGdiplusImageFn>(DockletLoadGdiplusImageName))
    return fn(const_cast<char*>(path));
  return nullptr;
}

void HostLockMouseEffect(HWND docklet, BOOL lock) {
  if (auto fn = Lookup<DockletLockMouseEffectFn>(DockletLockMouseEffectName)) fn(docklet, lock);
}

namespace {
bool GetFolder(const char* name, HWND docklet, char (&out)[HostFolderCapacity]) {
  out[0] = 0;
  auto fn = Lookup<DockletGetFolderFn>(name);
  if (!fn) return true;
  // Far larger than any folder the host should report; the last bytes stay zero so an
  // unterminated answer is still bounded.
  static const size_t ScratchSize = 4096;
  char scratch[ScratchSize] = {};
  fn(docklet, scratch);
  scratch[ScratchSize - 1] = 0;
  size_t n = strlen(scratch);
  if (n + 1 > sizeof out) return false;
  memcpy(out, scratch, n + 1);
  return true;
}
}  // namespace

bool HostGetRootFolder(HWND docklet, char (&out)[HostFolderCapacity]) {
  return GetFolder(DockletGetRootFolderName, docklet, out);
}

bool HostGetRelativeFolder(HWND docklet, char (&out)[HostFolderCapacity]) {
  return GetFolder(DockletGetRelativeFolderName, docklet, out);
}

void HostGetRelativeFolderInto(HWND docklet, char* hostBuffer) {
  if (auto fn = Lookup<DockletGetFolderFn>(DockletGetRelativeFolderName)) fn(docklet, hostBuffer);
}
