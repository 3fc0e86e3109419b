/*
 * Decides on plain values what the configuration dialog's texts and folder listing mean, and
 * builds the search pattern for that listing.
 */
#include "ui/dialog_rules.h"

namespace {
const uint32_t DirectoryAttribute = 0x10;
}  // namespace

int32_t ParseFontSizeText(const wchar16* text, int32_t emptySize) {
  if (!text || text[0] == 0) return emptySize;
  return ParseSettingInt(text);
}

bool IsImageSetFolder(const wchar16* name, uint32_t attributes) {
  if (!name || name[0] == 0) return false;
  if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return false;
  return (attributes & DirectoryAttribute) != 0;
}

bool ImageSetPickChanges(const wchar16* picked, const wchar16* current) {
  // ReadListSelection leaves the pick empty when nothing is selected, so OK then keeps the current
  // set.
  if (!picked || picked[0] == 0) return false;
  static const wchar16 none[1] = {0};
  return !EqualsIgnoreAsciiCase(picked, current ? current : none);
}

bool BuildImageSetPattern(wchar16* pattern, size_t capacity, const wchar16* folder) {
  static const char wildcard[] = "*.*";
  size_t n;
  // `sizeof wildcard` is 4, its zero included: for a capacity of 275 this last test lets n reach
  // 271, and the copy below ends the pattern too.
  if (!OpenBoundedWrite(pattern, capacity, folder, &n) || n + 1 > ListFolderCapacity ||
      n + sizeof wildcard > capacity)
    return false;
  for (size_t i = 0; i < n; ++i) pattern[i] = folder[i];
  for (size_t i = 0; i < sizeof wildcard; ++i) pattern[n + i] = wildcard[i];
  return true;
}
