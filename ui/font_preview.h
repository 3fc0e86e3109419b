// The configuration dialog's live sample of the title font. It is given values (the
// font, size and colour to show, the picture control to show them in); reading the
// dialog's controls is the dialog's business.
#pragma once
#include "core/instance.h"

enum { PreviewWidth = 100, PreviewHeight = 60 };

// Draws "Sample Text" on the desktop colour and hands the picture to the control. The
// picture the control showed before is deleted; when no picture can be made the control
// keeps the one it has.
void RenderFontPreview(HWND dialog, int controlId, const wchar16* familyName, int size,
                       COLORREF color);

// Takes the last picture back from the control and deletes it (the dialog is closing).
void ReleaseFontPreview(HWND dialog, int controlId);
