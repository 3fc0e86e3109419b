// The image set: digit and gloss pictures owned by the instance, background for the host.
// LoadImageSet, ReleaseImageSet and SwitchImageSet take the instance's lock themselves.
#pragma once
#include "core/instance.h"

// Loads the pictures of the set `imagesFolder` names, in place of any held.
void LoadImageSet(DockletInstance* instance);
void ReleaseImageSet(DockletInstance* instance);
// Hands the set's background picture to the host.
void ApplyBackground(DockletInstance* instance);
// The set `imagesFolder` names now replaces the one held: the old pictures are
// released, the new background is handed to the host, the new pictures are loaded.
void SwitchImageSet(DockletInstance* instance);

// The host's buffer for a file to export, in bytes with the terminator.
enum { ExportPathCapacity = 261 };

// The file the host is to export with the item, for its `iteration`: the set's folder,
// relative folder and `imagesFolder`, written into the host's buffer. There is one such
// file, so only iteration 0 gives one. False when there is none, and when the folder and
// name do not fit whole: a cut path would name some other folder.
bool ExportImageSetFolder(DockletInstance* instance, char* output, int iteration);
