/*
 * Reads control texts into caller-sized buffers and hands bitmaps to a picture control. Both
 * readers empty a usable buffer before asking the control, so a failed call leaves an empty
 * string.
 */
#include "ui/dialog_controls.h"

#include "platform/win32_objects.h"

void ReadListSelection(HWND list, wchar16* out, size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return;
  // CB_GETLBTEXT takes no capacity; the length decides whether the buffer can hold it.
  LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
  // The + 1 is the terminating zero: 31 characters need a capacity of 32. CB_ERR is negative and
  // ends here too, with `out` still empty.
  if (length < 0 || static_cast<size_t>(length) + 1 > capacity) return;
  if (SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(out)) == CB_ERR) out[0] = 0;
  out[capacity - 1] = 0;
}

void ReadControlText(HWND control, wchar16* out, size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  int got = GetWindowTextW(control, out, static_cast<int>(capacity));
  if (got < 0) got = 0;
  out[static_cast<size_t>(got) < capacity ? got : capacity - 1] = 0;
}

void GivePicture(HWND dialog, int controlId, HBITMAP made) {
  OwnedGdiBitmap ours(made);  // until the control shows this very bitmap
  HBITMAP previous = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(
      dialog, controlId, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(made)));
  HBITMAP shown = reinterpret_cast<HBITMAP>(
      SendDlgItemMessageW(dialog, controlId, STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (shown == made) ours.release();
  // The control does not delete the picture it gives back. One that is still shown, or is `made`
  // itself, is left out here, or it would be deleted while in use or twice.
  const OwnedGdiBitmap replaced(previous != made && previous != shown ? previous : nullptr);
}
