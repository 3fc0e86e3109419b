#include "render/image_set.h"

#include <string.h>

#include <iterator>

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

// Moves every picture of `from` into `to`, leaving `from` empty; the caller holds the lock.
void MoveInto(PictureSet* to, PictureSet* from) {
  for (int digit = 0; digit < DigitCount; ++digit) {
    to->digits[digit] = from->digits[digit];
    from->digits[digit] = nullptr;
  }
  to->gloss = from->gloss;
  from->gloss = nullptr;
}

// Puts `picture` among those to be given back; false, and it stays the caller's to give
// back at once, when there is no room left (loads overtaken many times over).
bool Retire(DockletInstance* instance, MsvcImage* picture) {
  if (!picture) return true;
  for (MsvcImage*& slot : instance->outgoing) {
    if (slot) continue;
    slot = picture;
    return true;
  }
  return false;
}

// The slots' pictures as the record holds them, as one set.
PictureSet TakeSlots(DockletInstance* instance) {
  PictureSet held;
  for (int digit = 0; digit < DigitCount; ++digit) {
    held.digits[digit] = instance->digitImages[digit];
    instance->digitImages[digit] = nullptr;
  }
  held.gloss = instance->glossImage;
  instance->glossImage = nullptr;
  return held;
}

void FillSlots(DockletInstance* instance, PictureSet* pictures) {
  for (int digit = 0; digit < DigitCount; ++digit) {
    instance->digitImages[digit] = pictures->digits[digit];
    pictures->digits[digit] = nullptr;
  }
  instance->glossImage = pictures->gloss;
  pictures->gloss = nullptr;
}

// Of the set's eleven, the gloss last.
MsvcImage** PictureAt(PictureSet* set, int i) {
  return i < DigitCount ? &set->digits[i] : &set->gloss;
}
enum { SetPictureCount = DigitCount + 1 };
enum { OutgoingCapacity = sizeof DockletInstance::outgoing / sizeof(MsvcImage*) };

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
  if (Stopped(instance, load)) return false;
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
  const bool relativeFits = HostGetRelativeFolder(instance->dockletWindow, relative);
  if (relativeFits && named) JoinPath(path, relative, folder, "\\background.png");
  if (Stopped(instance, load)) return;
  HostSetImageFile(instance->dockletWindow, path);
  // A later load (OK of a dialog the dock opened inside this very call) handed its own
  // background over before ours came back, and a dock that takes a background once its own
  // messages are done took ours after it. The set now stored has its background handed over
  // once more, the last.
  LONG seen = load ? load->generation : 0;
  while (load && !IsDestroying(instance) && GenerationOf(instance) != seen) {
    seen = GenerationOf(instance);
    char current[ImagesFolderCapacity];
    bool currentNamed;
    {
      InstanceLock lock(instance);
      currentNamed = NarrowedSetName(instance, current);
    }
    path[0] = 0;
    if (relativeFits && currentNamed) JoinPath(path, relative, current, "\\background.png");
    HostSetImageFile(instance->dockletWindow, path);
  }
}

// Gives back the pictures waiting to go, one at a time, each taken out under the lock and
// deleted outside it (deleting runs the host's code). Left for OnDestroy or a later load
// once this one stops.
void GiveBackOutgoing(DockletInstance* instance, const ImageSetLoad& load) {
  for (;;) {
    MsvcImage* picture = nullptr;
    {
      InstanceLock lock(instance);
      if (LoadStopped(instance, load)) return;
      for (MsvcImage*& slot : instance->outgoing) {
        if (!slot) continue;
        picture = slot;
        slot = nullptr;
        break;
      }
    }
    if (!picture) return;
    DeleteMsvcImage(picture);
  }
}

// The set's pictures as the host loads them, each into `incoming` as it comes. One that
// comes back after the load stopped (the item went away, or another load began, inside
// that very call) is given back at once: nothing else can reach it.
void LoadPictures(DockletInstance* instance, const ImageSetLoad& load) {
  char folder[HostFolderCapacity];
  if (!ReadDockletFolder(instance, &load, folder)) return;
  for (int i = 0; i < SetPictureCount; ++i) {
    char digitName[] = "\\0.png";
    digitName[1] = static_cast<char>('0' + i);
    const char* fileName = i < DigitCount ? digitName : "\\gloss.png";
    char path[PathCapacity];
    if (!JoinPath(path, folder, load.folder, fileName) || !FileExists(path)) continue;
    if (LoadStopped(instance, load)) return;
    MsvcImage* picture = HostLoadGdiplusImage(path);
    bool kept = false;
    {
      InstanceLock lock(instance);
      if (!LoadStopped(instance, load)) {
        *PictureAt(&instance->incoming, i) = picture;
        kept = true;
      }
    }
    if (!kept) {
      DeleteMsvcImage(picture);
      return;
    }
  }
}
}  // namespace

bool DockletFolder(DockletInstance* instance, char (&folder)[HostFolderCapacity]) {
  return ReadDockletFolder(instance, nullptr, folder);
}

ImageSetLoad BeginImageSetLoad(DockletInstance* instance) {
  ImageSetLoad load = {};
  // The slots' set and what an overtaken load had brought in so far, all to be given back.
  PictureSet leaving[2] = {TakeSlots(instance), {}};
  MoveInto(&leaving[1], &instance->incoming);
  // Past the record's room only after loads overtaken several times over: those the load
  // takes with it and gives back first.
  for (PictureSet& set : leaving)
    for (int i = 0; i < SetPictureCount; ++i)
      if (!Retire(instance, *PictureAt(&set, i)))
        load.noRoom[load.unplaced++] = *PictureAt(&set, i);
  instance->switchingSet = 1;
  load.generation = InterlockedIncrement(&instance->imageSetGeneration);
  load.named = NarrowedSetName(instance, load.folder);
  return load;
}

void FinishImageSetLoad(DockletInstance* instance, const ImageSetLoad& load, bool withBackground) {
  for (int i = 0; i < load.unplaced; ++i) DeleteMsvcImage(load.noRoom[i]);
  GiveBackOutgoing(instance, load);
  if (withBackground) HandOverBackground(instance, load.folder, load.named, &load);
  LoadPictures(instance, load);
  InstanceLock lock(instance);
  // Overtaken, `incoming` is the later load's; current, its pictures enter the slots
  // together, also for an item going away, whose end gives them back.
  if (GenerationOf(instance) != load.generation) return;
  FillSlots(instance, &instance->incoming);
  instance->switchingSet = 0;
}

namespace {
void LoadStoredSet(DockletInstance* instance, bool withBackground) {
  if (!instance) return;
  ImageSetLoad load;
  {
    InstanceLock lock(instance);
    load = BeginImageSetLoad(instance);
  }
  FinishImageSetLoad(instance, load, withBackground);
}
}  // namespace

void LoadImageSet(DockletInstance* instance) { LoadStoredSet(instance, false); }

void SwitchImageSet(DockletInstance* instance) { LoadStoredSet(instance, true); }

void ReleaseImageSet(DockletInstance* instance) {
  if (!instance) return;
  PictureSet held[2];
  MsvcImage* leaving[OutgoingCapacity];
  {
    InstanceLock lock(instance);
    held[0] = TakeSlots(instance);
    held[1] = {};
    MoveInto(&held[1], &instance->incoming);
    for (int i = 0; i < OutgoingCapacity; ++i) {
      leaving[i] = instance->outgoing[i];
      instance->outgoing[i] = nullptr;
    }
    instance->switchingSet = 0;
  }
  for (PictureSet& set : held)
    for (int i = 0; i < SetPictureCount; ++i) DeleteMsvcImage(*PictureAt(&set, i));
  for (MsvcImage* picture : leaving) DeleteMsvcImage(picture);
}

void ApplyBackground(DockletInstance* instance) {
  if (!instance || IsDestroying(instance)) return;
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
