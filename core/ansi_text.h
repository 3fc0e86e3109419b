// The host's 8-bit texts in the ANSI code page, as the host's own calls read them: the
// names of files and folders handed to the platform (the INI file and group, the folder
// listed for image sets, a picture's path) and the text drawn on the face. Decoded here,
// and only here, by that code page. Not pure: it asks the platform.
#pragma once
#include <stddef.h>

#include <memory>

#include "core/text.h"

// How composed characters come out; precomposed is the platform's own default, asked for
// by name where the drawing of a text always has.
enum AnsiForm { AnsiPlain, AnsiPrecomposed };

// 8-bit text in the ANSI code page to UTF-16. The whole source must fit `capacity` units
// with its terminator; when it does not, `out` becomes empty and the result is false,
// so a cut name never passes for the host's one.
bool AnsiToWide(wchar16* out, size_t capacity, const char* src, AnsiForm form = AnsiPlain);
template <size_t N>
bool AnsiToWide(wchar16 (&out)[N], const char* src, AnsiForm form = AnsiPlain) {
  return AnsiToWide(out, N, src, form);
}

// A new UTF-16 copy of exactly the length needed; none for a null text or on failure.
std::unique_ptr<wchar16[]> ToWide(const char* text);
