// The configuration dialog's rules as values. No platform headers.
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
  // The spin's range: without UDS_NOTHOUSANDS it would write "1,000", which does not read
  // back as a size, so it counts to 999. Anything else can still be typed.
  FontSizeSpinLowest = 1,
  FontSizeSpinHighest = 999,
};

// Empty gives `emptySize`, else the settings file's loose reading ("0012" is 12, "0" is 0).
int32_t ParseFontSizeText(const wchar16* text, int32_t emptySize);

// A folder other than "." and ".."; hidden and system folders count too.
bool IsImageSetFolder(const wchar16* name, uint32_t attributes);

// Not empty, and differs from `current` in more than the case of A to Z.
bool ImageSetPickChanges(const wchar16* picked, const wchar16* current);

// The folder (widened, ending in its separator) then "*.*". False, pattern empty, for a
// null folder, one past ListFolderCapacity, or a pattern past `capacity`.
bool BuildImageSetPattern(wchar16* pattern, size_t capacity, const wchar16* folder);
template <size_t N>
bool BuildImageSetPattern(wchar16 (&pattern)[N], const wchar16* folder) {
  return BuildImageSetPattern(pattern, N, folder);
}
