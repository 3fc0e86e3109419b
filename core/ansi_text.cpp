#include "core/ansi_text.h"

#include <windows.h>

#include <limits.h>

#include <new>

static_assert(WidePathCapacity == MAX_PATH, "a wide path's room is the platform's");

bool AnsiToWide(wchar16* out, size_t capacity, const char* src, AnsiForm form) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  if (!src) return false;
  const int room = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
  const DWORD flags = form == AnsiPrecomposed ? MB_PRECOMPOSED : 0;
  // With the terminator counted in (-1), a text that does not fit fails as a whole.
  if (MultiByteToWideChar(CP_ACP, flags, src, -1, out, room) <= 0) {
    out[0] = 0;
    return false;
  }
  return true;
}

std::unique_ptr<wchar16[]> ToWide(const char* text) {
  if (!text) return nullptr;
  int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  std::unique_ptr<wchar16[]> wide(new (std::nothrow) wchar16[units]);
  if (!wide || MultiByteToWideChar(CP_ACP, 0, text, -1, wide.get(), units) != units)
    return nullptr;
  return wide;
}
