#include "core/text.h"

#include <stdio.h>
#include <string.h>

bool Latin1ToWide(wchar16* out, size_t capacity, const char* src) {
  size_t n;
  if (!OpenBoundedWrite(out, capacity, src, &n)) return false;
  for (size_t i = 0; i <= n; ++i) out[i] = static_cast<unsigned char>(src[i]);
  return true;
}

bool WideToLatin1(char* out, size_t capacity, const wchar16* src) {
  size_t n;
  if (!OpenBoundedWrite(out, capacity, src, &n)) return false;
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<uint16_t>(src[i]) > 0xFF) {
      out[0] = 0;
      return false;
    }
    out[i] = static_cast<char>(static_cast<unsigned char>(src[i]));
  }
  out[n] = 0;
  return true;
}

namespace {
bool IsSpace(unsigned c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

template <typename Ch, typename Unit>
int32_t ParseInt(const Ch* text) {
  if (!text) return 0;
  size_t i = 0;
  while (IsSpace(static_cast<Unit>(text[i]))) ++i;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate the magnitude with a ceiling just past the 32-bit range, so a long run
  // of digits cannot overflow the accumulator.
  const int64_t ceiling = int64_t(INT32_MAX) + 1;
  int64_t magnitude = 0;
  while (static_cast<Unit>(text[i]) >= '0' && static_cast<Unit>(text[i]) <= '9') {
    magnitude = magnitude * 10 + (static_cast<Unit>(text[i]) - '0');
    if (magnitude > ceiling) magnitude = ceiling;
    ++i;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}
}  // namespace

int32_t ParseSettingInt(const wchar16* text) { return ParseInt<wchar16, uint16_t>(text); }
int32_t ParseSettingIntA(const char* text) { return ParseInt<char, unsigned char>(text); }

size_t WideLength(const wchar16* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

namespace {
template <typename Ch>
bool CopyBounded(Ch* out, size_t capacity, const Ch* src) {
  if (!out || capacity == 0) return false;
  size_t i = 0;
  if (src)
    for (; i + 1 < capacity && src[i]; ++i) out[i] = src[i];
  out[i] = 0;
  return !src || src[i] == 0;
}
}  // namespace

bool CopyWide(wchar16* out, size_t capacity, const wchar16* src) {
  return CopyBounded(out, capacity, src);
}

bool CopyNarrow(char* out, size_t capacity, const char* src) {
  return CopyBounded(out, capacity, src);
}

bool EqualsIgnoreAsciiCase(const wchar16* a, const wchar16* b) {
  if (!a || !b) return a == b;
  for (;; ++a, ++b) {
    unsigned x = static_cast<uint16_t>(*a), y = static_cast<uint16_t>(*b);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
    if (x == 0) return true;
  }
}

void FormatDecimal(wchar16* out, size_t capacity, int32_t value) {
  char narrow[16];
  snprintf(narrow, sizeof narrow, "%d", static_cast<int>(value));
  Latin1ToWide(out, capacity, narrow);
}

bool JoinPath(char* out, size_t capacity, const char* a, const char* b, const char* c,
              const char* d) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  const char* parts[4] = {a ? a : "", b ? b : "", c ? c : "", d ? d : ""};
  size_t total = 0;
  for (const char* p : parts) total += strlen(p);
  if (total + 1 > capacity) return false;
  char* w = out;
  for (const char* p : parts) {
    size_t n = strlen(p);
    memcpy(w, p, n);
    w += n;
  }
  *w = 0;
  return true;
}
