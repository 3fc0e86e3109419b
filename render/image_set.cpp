#include "render/image_set.h"

#include <string.h>

#include "core/ansi_text.h"
#include "core/host_services.h"
#include "platform/msvc_image.h"
#include "platform/win32_objects.h"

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

void DeletePictures(ImageSetPictures* pictures) {
  for (MsvcImage*& digit : pictures->digits) {
    DeleteMsvcImage(digit);
    digit = nullptr;
  }
  DeleteMsvcImage(pictures->gloss);
  pictures->gloss = nullptr;
}

// Swaps the record's slots with `pictures`. The caller holds the lock.
void SwapSlots(DockletInstance* instance, ImageSetPictures* pictures) {
  for (int digit = 0; digit < DigitCount; ++digit) {
    MsvcImage* held = instance->digitImages[digit];
    instance->digitImages[digit] = pictures->digits[digit];
    pictures->digits[digit] = held;
  }
  MsvcImage* held = instance->glossImage;
  instance->glossImage = pictures->gloss;
  pictures->gloss = held;
}

LONG GenerationOf(DockletInstance* instance) {
  return InterlockedCompareExchange(&instance->imageSetGeneration, 0, 0);
}

// The host is asked nothing more for this load: the item is going away, or a later load
// (OK of a dialog opened from inside one of this load's host calls) has taken the slots.
bool LoadStopped(DockletInstance* instance, const ImageSetLoad& load) {
  return IsDestroying(instance) || GenerationOf(instance) != load.generation;
}

// Asked before each host call: for a load, LoadStopped; otherwise whether the item is
// going away.
bool Stopped(DockletInstance* instance, const ImageSetLoad* load) {
  return load ? LoadStopped(instance, *load) : IsDestroying(instance);
}

bool ReadDockletFolder(DockletInstance* instance, const ImageSetLoad* load,
                       char (&folder)[HostFolderCapacity]) {
  char root[HostFolderCapacity] = "";
  char relative[HostFolderCapacity] = "";
  folder[0] = 0;
  if (Stopped(instance, load)) return false;
  const bool rootFits = HostGetRootFolder(instance->dockletWindow, root);
  if (Stopped(instance, load)) return false;
  const bool relativeFits = HostGetRelativeFolder(instance->dockletWindow, relative);
  return rootFits && relativeFits && JoinPath(folder, root, relative);
}

// The background of the set named `folder` (narrowed, `named` false when the name has no
// 8-bit form). Every way of failing (a folder the host reports too long, a name without
// that form, a path that would not fit) hands over the empty path, so the host drops the
// previous set's background instead of keeping it or loading a wrong file.
void HandOverBackground(DockletInstance* instance, const char* folder, bool named,
                        const ImageSetLoad* load) {
  char relative[HostFolderCapacity];
  char path[PathCapacity] = "";
  if (Stopped(instance, load)) return;
  if (HostGetRelativeFolder(instance->dockletWindow, relative) && named)
    JoinPath(path, relative, folder, "\\background.png");
  if (Stopped(instance, load)) return;
  HostSetImageFile(instance->dockletWindow, path);
}

// The set's pictures as the host loads them. Stopped half-way, the pictures loaded so far
// are kept, for the caller to install or give back.
ImageSetPictures LoadPictures(DockletInstance* instance, const ImageSetLoad& load) {
  ImageSetPictures loaded = {};
  char folder[HostFolderCapacity];
  if (!ReadDockletFolder(instance, &load, folder)) return loaded;
  auto load1 = [&](const char* fileName) -> MsvcImage* {
    char path[PathCapacity];
    if (!JoinPath(path, folder, load.folder, fileName)) return nullptr;
    if (!FileExists(path) || LoadStopped(instance, load)) return nullptr;
    return HostLoadGdiplusImage(path);
  };
  for (int digit = 0; digit < DigitCount; ++digit) {
    char fileName[] = "\\0.png";
    fileName[1] = static_cast<char>('0' + digit);
    loaded.digits[digit] = load1(fileName);
  }
  loaded.gloss = load1("\\gloss.png");
  return loaded;
}
}  // namespace

bool DockletFolder(DockletInstance* instance, char (&folder)[HostFolderCapacity]) {
  return ReadDockletFolder(instance, nullptr, folder);
}

ImageSetLoad BeginImageSetLoad(DockletInstance* instance) {
  ImageSetLoad load = {};
  SwapSlots(instance, &load.old);
  load.generation = InterlockedIncrement(&instance->imageSetGeneration);
  load.named = NarrowedSetName(instance, load.folder);
  return load;
}

void FinishImageSetLoad(DockletInstance* instance, ImageSetLoad* load, bool withBackground) {
  DeletePictures(&load->old);
  if (withBackground) HandOverBackground(instance, load->folder, load->named, load);
  ImageSetPictures loaded = LoadPictures(instance, *load);
  {
    InstanceLock lock(instance);
    // Overtaken, this load's pictures go back; current, they enter the slots together,
    // also for an item going away, whose end releases them.
    if (GenerationOf(instance) == load->generation) SwapSlots(instance, &loaded);
  }
  DeletePictures(&loaded);
}

namespace {
void LoadStoredSet(DockletInstance* instance, bool withBackground) {
  if (!instance) return;
  ImageSetLoad load;
  {
    InstanceLock lock(instance);
    load = BeginImageSetLoad(instance);
  }
  FinishImageSetLoad(instance, &load, withBackground);
}
}  // namespace

void LoadImageSet(DockletInstance* instance) { LoadStoredSet(instance, false); }

void SwitchImageSet(DockletInstance* instance) { LoadStoredSet(instance, true); }

void ReleaseImageSet(DockletInstance* instance) {
  if (!instance) return;
  ImageSetPictures held = {};
  {
    InstanceLock lock(instance);
    SwapSlots(instance, &held);
  }
  DeletePictures(&held);
}

void ApplyBackground(DockletInstance* instance) {
  if (!instance) return;
  char folder[ImagesFolderCapacity];
  bool named;
  {
    InstanceLock lock(instance);
    named = NarrowedSetName(instance, folder);
  }
  HandOverBackground(instance, folder, named, nullptr);
}

bool ExportImageSetFolder(DockletInstance* instance, char* output, int iteration) {
  if (iteration != 0 || !instance || !output || IsDestroying(instance)) return false;
  HostGetRelativeFolderInto(instance->dockletWindow, output);
  if (IsDestroying(instance)) return false;  // destroyed inside the host's answer
  char name[ImagesFolderCapacity];
  {
    InstanceLock lock(instance);
    NarrowedSetName(instance, name);  // empty when not 8-bit
  }
  const size_t folder = strnlen(output, ExportPathCapacity);
  const size_t total = folder + strlen(name);
  if (folder == ExportPathCapacity || total + 1 > ExportPathCapacity) return false;
  memcpy(output + folder, name, strlen(name) + 1);
  return true;
}
