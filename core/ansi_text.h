// The host's 8-bit texts (INI file and group, folders, picture paths, the face's text),
// decoded by the ANSI code page here and only here. Not pure: it asks the platform.
#pragma once
#include <stddef.h>

#include <memory>

#include "core/text.h"

// Precomposed is the platform's default; drawn text asks for it by name, as it always has.
enum AnsiForm { AnsiPlain, AnsiPrecomposed };

// A source that does not fit whole gives "" and false: a cut name never passes for the host's.
bool AnsiToWide(wchar16* out, size_t capacity, const char* src, AnsiForm form = AnsiPlain);
template <size_t N>
bool AnsiToWide(wchar16 (&out)[N], const char* src, AnsiForm form = AnsiPlain) {
  return AnsiToWide(out, N, src, form);
}

// None for a null text or on failure.
std::unique_ptr<wchar16[]> ToWide(const char* text);
