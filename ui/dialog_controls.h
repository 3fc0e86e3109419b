// Bounded reads of control texts, and the picture control's hand-over.
#pragma once
#include <windows.h>

#include <stddef.h>

#include "core/text.h"

// A combo box's selection; empty when none or it would not fit, never cut to a wrong name.
void ReadListSelection(HWND list, wchar16* out, size_t capacity);

// A control's text, at most capacity - 1 units.
void ReadControlText(HWND control, wchar16* out, size_t capacity);

// Gives `made` to the picture control and deletes what it gives back. A bitmap control may
// keep a copy of a picture with alpha instead; then `made` is deleted at once.
void GivePicture(HWND dialog, int controlId, HBITMAP made);

template <size_t N>
void ReadListSelection(HWND list, wchar16 (&out)[N]) {
  ReadListSelection(list, out, N);
}
template <size_t N>
void ReadControlText(HWND control, wchar16 (&out)[N]) {
  ReadControlText(control, out, N);
}
