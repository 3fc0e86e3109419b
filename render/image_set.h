// Digit and gloss pictures owned by the instance; the background is the host's.
//
// Loading calls the host, which runs its messages inside (a tick, OnSave, another dialog's
// OK, OnDestroy). So no host call is made under the instance's lock, and the record is
// whole at each: old pictures leave their slots at once, new ones enter together at the
// end, and a load overtaken by another gives its pictures back rather than mix two sets.
// Pictures on their way in or out stay in the record (`incoming`, `outgoing`), so that
// OnDestroy gives back every picture of the host's before it returns.
//
// Each function that calls the host is called with a HostCall of the item entered
// (update/item_life.h), so OnDestroy on another thread waits for it; only creation, before
// the host has the record, and tools that drive a record of their own call without one.
#pragma once
#include "core/instance.h"

// Begun under the caller's lock (BeginImageSetLoad), finished outside it.
struct ImageSetLoad {
  LONG generation;
  char folder[ImagesFolderCapacity];  // the set's name, narrowed; empty when it has none
  bool named;                         // false when the name has no 8-bit form
  // The old pictures the record had no room for, to be given back by this load.
  MsvcImage* noRoom[2 * (DigitCount + 1)];
  int unplaced;
};

// Caller holds the instance's lock, and a HostCall across the whole load.
// Empties the slots and claims them for `imagesFolder`.
ImageSetLoad BeginImageSetLoad(DockletInstance* instance);
// No lock held: gives the old pictures back, the
// background to the host if `withBackground`, then fills the slots; stops calling the host
// once going away or overtaken.
void FinishImageSetLoad(DockletInstance* instance, const ImageSetLoad& load, bool withBackground);

// The host's root then relative folder, asked in that order. False when they do not fit
// (sets are then looked for nowhere, not in a wrong folder) and once going away.
bool DockletFolder(DockletInstance* instance, char (&folder)[HostFolderCapacity]);

// Both steps, for a set whose name is already stored; nothing once going away.
void LoadImageSet(DockletInstance* instance);
void SwitchImageSet(DockletInstance* instance);  // with the background
// Every picture of the item's, in the slots or on its way in or out, given back now.
void ReleaseImageSet(DockletInstance* instance);
void ApplyBackground(DockletInstance* instance);

enum { ExportPathCapacity = 261 };  // the host's export buffer, bytes with the terminator

// The relative folder and `imagesFolder` into the host's buffer, iteration 0 only. False
// for others, when not whole (a cut path names another folder), or when the item went away
// in the host's answer. The caller holds the item.
bool ExportImageSetFolder(DockletInstance* instance, char* output, int iteration);
