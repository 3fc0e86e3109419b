// The image set: digit and gloss pictures owned by the instance, background for the host.
// LoadImageSet and ReleaseImageSet take the instance's lock themselves.
#pragma once
#include "core/instance.h"

void LoadImageSet(DockletInstance* instance);
void ReleaseImageSet(DockletInstance* instance);
void ApplyBackground(DockletInstance* instance);
// A new UTF-16 copy by the ANSI code page, released with delete[]; null on failure.
wchar_t* ToWide(const char* text);
