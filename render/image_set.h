// The image set: digit and gloss pictures owned by the instance, background for the host.
//
// Loading a set calls the host (folders, each picture, the background, deleting the old
// pictures), and a host runs its own messages inside those calls: a tick, OnSave, OK of
// another dialog of the item, OnDestroy. So no host call is made under the instance's
// lock, and the record is whole at every one: the old pictures leave their slots at once,
// the new ones enter them together at the end, and a load that another load has overtaken
// meanwhile gives its pictures back instead of mixing two sets.
#pragma once
#include "core/instance.h"

// The pictures of one set, out of any record.
struct ImageSetPictures {
  MsvcImage* digits[DigitCount];
  MsvcImage* gloss;
};

// A load begun under the caller's lock (BeginImageSetLoad) and finished outside it.
struct ImageSetLoad {
  ImageSetPictures old;  // taken out of the slots, to be given back
  LONG generation;
  char folder[ImagesFolderCapacity];  // the set's name, narrowed; empty when it has none
  bool named;                         // false when the name has no 8-bit form
};

// Under the instance's lock, which the caller holds: takes the pictures held out of their
// slots and claims the slots for the set `imagesFolder` names now.
ImageSetLoad BeginImageSetLoad(DockletInstance* instance);
// With no lock held: gives the old pictures back, hands the set's background to the host
// when `withBackground`, then loads the pictures into the slots. Stops calling the host
// once the item is going away or another load has begun.
void FinishImageSetLoad(DockletInstance* instance, ImageSetLoad* load, bool withBackground);

// The docklet's folder: the host's root folder followed by its relative folder, asked
// for in that order. False when either answer or the two joined do not fit (the sets
// are then looked for nowhere rather than in some other folder), and once the item is
// going away, when the host is asked nothing more.
bool DockletFolder(DockletInstance* instance, char (&folder)[HostFolderCapacity]);

// Both steps, for a set whose name is already stored.
void LoadImageSet(DockletInstance* instance);
void SwitchImageSet(DockletInstance* instance);  // with the background
void ReleaseImageSet(DockletInstance* instance);
// Hands the background picture of the set `imagesFolder` names to the host.
void ApplyBackground(DockletInstance* instance);

// The host's buffer for a file to export, in bytes with the terminator.
enum { ExportPathCapacity = 261 };

// The file the host is to export with the item, for its `iteration`: the set's folder,
// relative folder and `imagesFolder`, written into the host's buffer. There is one such
// file, so only iteration 0 gives one. False when there is none, when the folder and name
// do not fit whole (a cut path would name some other folder), and when the item went away
// inside the host's answer. The caller holds the item across the call.
bool ExportImageSetFolder(DockletInstance* instance, char* output, int iteration);
