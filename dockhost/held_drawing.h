// Holds up the docklet's next face drawing where it begins, through the module's import
// of GdipCreateBitmapFromScan0, so that a test or a benchmark can make a tick or a
// destruction arrive while a face is being drawn. One at a time: a second one made while
// the first lives stays inactive.
#pragma once
#include <windows.h>

class HeldDrawing {
 public:
  explicit HeldDrawing(HMODULE docklet);
  ~HeldDrawing();  // lets a held drawing go first
  HeldDrawing(const HeldDrawing&) = delete;
  HeldDrawing& operator=(const HeldDrawing&) = delete;

  bool active() const { return active_; }
  // The next drawing to begin, on whatever thread, waits there until Release().
  void HoldNext();
  // True once a drawing is being held, within `timeoutMs`.
  bool WaitUntilHeld(DWORD timeoutMs);
  void Release();

 private:
  bool active_ = false;
};
