// Bounded reads of control texts, and the picture control's hand-over, shared by the
// configuration dialog and its preview.
#pragma once
#include <windows.h>

#include <stddef.h>

#include "core/text.h"

// The text of the item selected in a combo box. Empty when nothing is selected or when
// the item would not fit `capacity` units: a list item is never cut to a wrong name.
void ReadListSelection(HWND list, wchar16* out, size_t capacity);

// A control's text, at most capacity - 1 units.
void ReadControlText(HWND control, wchar16* out, size_t capacity);

// Gives `made` to the dialog's picture control and deletes what it gives back. A bitmap
// control may keep a copy of a picture with alpha rather than the picture itself; then
// the copy is what it hands back later and `made` is ours to delete at once.
void GivePicture(HWND dialog, int controlId, HBITMAP made);

template <size_t N>
void ReadListSelection(HWND list, wchar16 (&out)[N]) {
  ReadListSelection(list, out, N);
}
template <size_t N>
void ReadControlText(HWND control, wchar16 (&out)[N]) {
  ReadControlText(control, out, N);
}
