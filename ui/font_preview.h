// The configuration dialog's live sample of the title font, and the colour chooser. It
// is given values (the font, size and colour to show, the picture control to show them
// in); reading the dialog's controls is the dialog's business.
#pragma once
#include "core/instance.h"

// What one dialog's sample shows. Every open dialog has its own, held by its window,
// so two items' dialogs open at once never take each other's choices: the dialog fills
// it from the instance when it opens, its font, size and colour handlers change it, OK
// takes the colour from it, and it goes with the dialog.
struct PreviewState {
  wchar16 fontName[FontNameCapacity];
  int size;
  COLORREF color;
};

// A new empty state for the dialog, in place of any it had; null when there is no
// memory for one.
PreviewState* AttachPreviewState(HWND dialog);
// The dialog's state; null before it is attached and after it is released.
PreviewState* PreviewStateOf(HWND dialog);
// Frees the dialog's state (it is closing); nothing when it has none.
void ReleasePreviewState(HWND dialog);

enum { PreviewWidth = 100, PreviewHeight = 60 };

// Draws "Sample Text" on the desktop colour and hands the picture to the control. The
// picture the control showed before is deleted; when no picture can be made the control
// keeps the one it has.
void RenderFontPreview(HWND dialog, int controlId, const wchar16* familyName, int size,
                       COLORREF color);

// Takes the last picture back from the control and deletes it (the dialog is closing).
void ReleaseFontPreview(HWND dialog, int controlId);

// The colour chooser over the docklet window, opening at `initial`; `dialog` takes no
// input while it is open. True, with the pick in `chosen`, when a colour was chosen.
// One of the item's open dialogs while it lasts, so OnDestroy ends it.
bool ChooseSampleColor(HWND dialog, DockletInstance* instance, COLORREF initial, COLORREF* chosen);
