// The configuration dialog's live sample of the title font, and the colour chooser.
#pragma once
#include "core/instance.h"

// What the sample shows. Once per process: the dialog sets them from the instance when
// it opens, the handlers below change them, OK takes the colour from here.
extern wchar16 previewFontName[FontNameCapacity];
extern int previewSize;
extern COLORREF previewColor;

enum { PreviewWidth = 100, PreviewHeight = 60 };

// Draws "Sample Text" on the desktop colour and hands the picture to the control. The
// picture the control showed before is deleted; when no picture can be made the control
// keeps the one it has.
void RenderFontPreview(HWND dialog, int controlId, const wchar16* familyName, int size,
                       COLORREF color);

// Takes the last picture back from the control and deletes it (the dialog is closing).
void ReleaseFontPreview(HWND dialog, int controlId);

void PreviewFontPicked(HWND dialog);
void PreviewSizeChanged(HWND dialog);
void PreviewChooseColor(HWND dialog, DockletInstance* instance);
