// The host's 8-bit texts that name files and folders to the platform (the INI file and
// group, the folder listed for image sets) are in the ANSI code page, as the host's own
// calls read them; decoded here by that code page. Not pure: it asks the platform.
#pragma once
#include <stddef.h>

#include "core/text.h"

// 8-bit text in the ANSI code page to UTF-16. The whole source must fit `capacity` units
// with its terminator; when it does not, `out` becomes empty and the result is false,
// so a cut name never passes for the host's one.
bool AnsiToWide(wchar16* out, size_t capacity, const char* src);
