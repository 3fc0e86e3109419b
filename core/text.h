// Pure text helpers (native unit tests, and the DLL). Bounded writes take the output, its
// capacity (deduced from an array), then the source.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

// UTF-16: wchar_t on Windows, so the W functions take the fields as they are.
#ifdef _WIN32
typedef wchar_t wchar16;
#else
typedef char16_t wchar16;
#endif

// MAX_PATH: a path's room in UTF-16 units with the terminator (profile calls, listings).
enum { WidePathCapacity = 260 };

// Byte = code unit. A source that does not fit whole gives "" and false, never a cut text.
bool Latin1ToWide(wchar16* out, size_t capacity, const char* src);

// Any unit above 0xFF, or a source that does not fit whole, gives the empty text and false.
bool WideToLatin1(char* out, size_t capacity, const wchar16* src);

// Leading white space, one optional sign, decimal digits up to the first other
// character; no digits gives 0; out of range clamps to the nearest 32-bit limit.
int32_t ParseSettingInt(const wchar16* text);
int32_t ParseSettingIntA(const char* text);

// Bounded copies: at most capacity - 1 units, always terminated. False when cut.
bool CopyWide(wchar16* out, size_t capacity, const wchar16* src);
bool CopyNarrow(char* out, size_t capacity, const char* src);
size_t WideLength(const wchar16* s);

inline size_t TextLength(const char* s) { return strlen(s); }
inline size_t TextLength(const wchar16* s) { return WideLength(s); }

// How every whole-source write begins: `out` emptied; true, with `length` set, only when
// there is a source and it fits `capacity` with its terminator.
template <typename Out, typename Src>
bool OpenBoundedWrite(Out* out, size_t capacity, const Src* src, size_t* length) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  if (!src) return false;
  *length = TextLength(src);
  return *length + 1 <= capacity;
}

bool EqualsIgnoreAsciiCase(const wchar16* a, const wchar16* b);

// Signed decimal ("%d") of a 32-bit value into UTF-16; the buffer needs 12 units.
void FormatDecimal(wchar16* out, size_t capacity, int32_t value);

// Up to four parts. False, `out` empty, when the whole would not fit: a path is never cut.
bool JoinPath(char* out, size_t capacity, const char* a, const char* b, const char* c = "",
              const char* d = "");

template <size_t N>
bool Latin1ToWide(wchar16 (&out)[N], const char* src) {
  return Latin1ToWide(out, N, src);
}
template <size_t N>
bool WideToLatin1(char (&out)[N], const wchar16* src) {
  return WideToLatin1(out, N, src);
}
template <size_t N>
bool CopyWide(wchar16 (&out)[N], const wchar16* src) {
  return CopyWide(out, N, src);
}
template <size_t N>
bool CopyNarrow(char (&out)[N], const char* src) {
  return CopyNarrow(out, N, src);
}
template <size_t N>
void FormatDecimal(wchar16 (&out)[N], int32_t value) {
  FormatDecimal(out, N, value);
}
template <size_t N>
bool JoinPath(char (&out)[N], const char* a, const char* b, const char* c = "",
              const char* d = "") {
  return JoinPath(out, N, a, b, c, d);
}
