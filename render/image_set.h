// The image set: digit and gloss pictures owned by the instance, background for the host.
//
// Loading calls the host (folders, pictures, background, deleting the old ones), and the
// host runs its own messages inside those calls: a tick, OnSave, another dialog's OK,
// OnDestroy. So no host call is made under the instance's lock and the record is whole at
// each: the old pictures leave their slots at once, the new enter together at the end, and
// a load overtaken by another gives its pictures back rather than mix two sets.
#pragma once
#include "core/instance.h"

struct ImageSetPictures {
  MsvcImage* digits[DigitCount];
  MsvcImage* gloss;
};

// Begun under the caller's lock (BeginImageSetLoad), finished outside it.
struct ImageSetLoad {
  ImageSetPictures old;  // taken out of the slots, to be given back
  LONG generation;
  char folder[ImagesFolderCapacity];  // the set's name, narrowed; empty when it has none
  bool named;                         // false when the name has no 8-bit form
};

// Caller holds the instance's lock. Empties the slots and claims them for `imagesFolder`.
ImageSetLoad BeginImageSetLoad(DockletInstance* instance);
// With no lock held: gives the old pictures back, the background to the host when
// `withBackground`, then loads the slots. Stops calling the host once the item is going
// away or another load has begun.
void FinishImageSetLoad(DockletInstance* instance, ImageSetLoad* load, bool withBackground);

// The host's root folder then its relative folder, asked in that order. False when
// either or the two joined do not fit (sets are then looked for nowhere, not in some other
// folder), and once the item is going away.
bool DockletFolder(DockletInstance* instance, char (&folder)[HostFolderCapacity]);

// Both steps, for a set whose name is already stored.
void LoadImageSet(DockletInstance* instance);
void SwitchImageSet(DockletInstance* instance);  // with the background
void ReleaseImageSet(DockletInstance* instance);
// The background of the set `imagesFolder` names, to the host.
void ApplyBackground(DockletInstance* instance);

enum { ExportPathCapacity = 261 };  // the host's export buffer, bytes with the terminator

// The relative folder then `imagesFolder`, into the host's buffer, for iteration 0 only.
// False for others, when it does not fit whole (a cut path names another folder), and when
// the item went away inside the host's answer. The caller holds the item across the call.
bool ExportImageSetFolder(DockletInstance* instance, char* output, int iteration);
