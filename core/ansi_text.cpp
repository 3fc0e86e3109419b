#include "core/ansi_text.h"

#include <windows.h>

#include <limits.h>

bool AnsiToWide(wchar16* out, size_t capacity, const char* src) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  if (!src) return false;
  const int room = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
  // With the terminator counted in (-1), a text that does not fit fails as a whole.
  if (MultiByteToWideChar(CP_ACP, 0, src, -1, out, room) <= 0) {
    out[0] = 0;
    return false;
  }
  return true;
}
