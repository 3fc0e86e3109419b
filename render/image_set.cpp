#include "render/image_set.h"

#include <string.h>

#include "core/ansi_text.h"
#include "core/host_services.h"
#include "render/msvc_image.h"
#include "render/win32_objects.h"

namespace {
// A picture's or the background's path is one of the host's paths.
enum { PathCapacity = HostFolderCapacity };

bool FileExists(const char* path) {
  const std::unique_ptr<wchar16[]> wide = ToWide(path);
  if (!wide) return false;
  WIN32_FIND_DATAW found;
  const FindHandle search(
      FindFirstFileExW(wide.get(), FindExInfoStandard, &found, FindExSearchNameMatch, nullptr, 0));
  return search.valid();
}

// The host's picture for one file of the set, or none. A path that would not fit its
// buffer is not looked for at all: cut short, it could name some other file. Nothing is
// asked of the host for an item going away.
MsvcImage* LoadPicture(DockletInstance* instance, const char* root, const char* relative,
                       const char* folder, const char* fileName) {
  char path[PathCapacity];
  if (!JoinPath(path, sizeof path, root, relative, folder, fileName)) return nullptr;
  if (!FileExists(path)) return nullptr;
  if (IsDestroying(instance)) return nullptr;
  return HostLoadGdiplusImage(path);
}

void DeleteSlot(MsvcImage** slot) {
  MsvcImage* image = *slot;
  *slot = nullptr;
  DeleteMsvcImage(image);
}
}  // namespace

void ReleaseImageSet(DockletInstance* instance) {
  if (!instance) return;
  InstanceLock lock(instance);
  for (MsvcImage*& slot : instance->digitImages) DeleteSlot(&slot);
  DeleteSlot(&instance->glossImage);
}

namespace {
// Into empty slots: the caller holds the lock and has released the old pictures.
void LoadPictures(DockletInstance* instance) {
  char root[HostFolderCapacity], relative[HostFolderCapacity];
  // A folder text too long for its buffer leaves nothing sound to build on: the set
  // counts as not found, rather than being looked for in some other folder.
  if (IsDestroying(instance) || !HostGetRootFolder(instance->dockletWindow, root)) return;
  if (IsDestroying(instance) || !HostGetRelativeFolder(instance->dockletWindow, relative)) return;
  char folder[ImagesFolderCapacity];
  WideToLatin1(folder, sizeof folder, instance->imagesFolder);  // empty when it cannot

  for (int digit = 0; digit < DigitCount; ++digit) {
    char fileName[] = "\\0.png";
    fileName[1] = static_cast<char>('0' + digit);
    instance->digitImages[digit] = LoadPicture(instance, root, relative, folder, fileName);
  }
  // Stopped half-way by a destruction, the pictures loaded so far stay in their slots,
  // which the item's end releases.
  instance->glossImage = LoadPicture(instance, root, relative, folder, "\\gloss.png");
}
}  // namespace

void LoadImageSet(DockletInstance* instance) {
  if (!instance) return;
  InstanceLock lock(instance);
  ReleaseImageSet(instance);
  LoadPictures(instance);
}

void SwitchImageSet(DockletInstance* instance) {
  if (!instance) return;
  InstanceLock lock(instance);
  ReleaseImageSet(instance);
  ApplyBackground(instance);
  LoadPictures(instance);
}

void ApplyBackground(DockletInstance* instance) {
  if (!instance) return;
  char relative[HostFolderCapacity];
  char folder[ImagesFolderCapacity];
  char path[PathCapacity] = "";
  // Every way of failing (a folder the host reports too long, a set name that has no
  // 8-bit form, a path that would not fit) hands over the empty path, so the host drops
  // the previous set's background instead of keeping it or loading a wrong file.
  // Nothing is asked of the host, and nothing handed to it, for an item going away.
  if (IsDestroying(instance)) return;
  if (HostGetRelativeFolder(instance->dockletWindow, relative) &&
      WideToLatin1(folder, sizeof folder, instance->imagesFolder))
    JoinPath(path, sizeof path, relative, folder, "\\background.png");
  if (IsDestroying(instance)) return;
  HostSetImageFile(instance->dockletWindow, path);
}

bool ExportImageSetFolder(DockletInstance* instance, char* output, int iteration) {
  if (iteration != 0 || !instance || !output || IsDestroying(instance)) return false;
  HostGetRelativeFolderInto(instance->dockletWindow, output);
  char name[ImagesFolderCapacity];
  {
    InstanceLock lock(instance);
    WideToLatin1(name, sizeof name, instance->imagesFolder);  // empty when not 8-bit
  }
  const size_t folder = strnlen(output, ExportPathCapacity);
  const size_t total = folder + strlen(name);
  if (folder == ExportPathCapacity || total + 1 > ExportPathCapacity) return false;
  memcpy(output + folder, name, strlen(name) + 1);
  return true;
}
