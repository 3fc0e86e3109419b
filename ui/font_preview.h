// The dialog's live sample of the title font, drawn from values; it reads no controls.
#pragma once
#include "core/instance.h"

enum { PreviewWidth = 100, PreviewHeight = 60 };

// "Sample Text" on the desktop colour, into the control; the old picture is deleted. When
// none can be made the control keeps the one it has.
void RenderFontPreview(HWND dialog, int controlId, const wchar16* familyName, int size,
                       COLORREF color);

// For the dialog's close: takes the last picture back and deletes it.
void ReleaseFontPreview(HWND dialog, int controlId);
