// The configuration dialog's rules, as values: the size field's number, which
// image-set entries are offered and when a picked set replaces the current one. No
// platform headers.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "core/text.h"

enum {
  ListFolderCapacity = WidePathCapacity,  // the docklet's folder widened for the listing
  SearchPatternCapacity = 275,
  ImageSetCompareCapacity = WidePathCapacity,  // the current set, as a listed name
  FontSizeTextCapacity = 25,                   // read from the size field
  SizeTextCapacity = 20,                       // written into it
  // The spin control's range. The control writes its value without a thousands
  // separator only up to three digits (its template has no UDS_NOTHOUSANDS, and "1,000"
  // would not read back as a size), so 999 is as far as it can count; every size the
  // field can hold up to there counts on from itself. Anything else can still be typed.
  FontSizeSpinLowest = 1,
  FontSizeSpinHighest = 999,
};

// The size field's text as a size: empty gives `emptySize` (the setting's default),
// otherwise the same loose decimal reading as the settings file (so "0012" is 12 and "0"
// stays 0).
int32_t ParseFontSizeText(const wchar16* text, int32_t emptySize);

// True for a listing entry that names an image set: a folder other than "." and "..".
// Hidden and system folders count like any other.
bool IsImageSetFolder(const wchar16* name, uint32_t attributes);

// True when the set picked in the list should replace `current`: it is not empty and
// differs in more than the case of A to Z.
bool ImageSetPickChanges(const wchar16* picked, const wchar16* current);

// The listing pattern for a docklet folder (already widened, ending in its separator):
// the folder followed by "*.*". False, with an empty pattern, when the folder does not
// fit ListFolderCapacity units or the pattern does not fit `capacity`; a null folder
// (one whose path could not be had) gives false too.
bool BuildImageSetPattern(wchar16* pattern, size_t capacity, const wchar16* folder);
template <size_t N>
bool BuildImageSetPattern(wchar16 (&pattern)[N], const wchar16* folder) {
  return BuildImageSetPattern(pattern, N, folder);
}
