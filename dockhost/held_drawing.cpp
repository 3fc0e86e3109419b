#include "dockhost/held_drawing.h"

#include <memory>

#include "dockhost/iat_patch.h"

namespace {

typedef int(WINAPI* CreateBitmapFn)(INT, INT, INT, INT, BYTE*, void**);

// Never freed: a drawing let go a moment ago may still be on its way out of the hook.
struct HeldState {
  bool inUse = false;
  std::unique_ptr<ImportPatch> patch;
  CreateBitmapFn original = nullptr;
  volatile LONG holdNext = 0;
  HANDLE held = CreateEventW(nullptr, FALSE, FALSE, nullptr);   // a drawing waits
  HANDLE mayGo = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // it may go on
};
HeldState& State() {
  static HeldState* state = new HeldState;
  return *state;
}

int WINAPI HeldCreateBitmap(INT w, INT h, INT stride, INT format, BYTE* scan0, void** out) {
  HeldState& s = State();
  if (InterlockedExchange(&s.holdNext, 0)) {
    SetEvent(s.held);
    WaitForSingleObject(s.mayGo, INFINITE);
  }
  return s.original(w, h, stride, format, scan0, out);
}

}  // namespace

HeldDrawing::HeldDrawing(HMODULE docklet) {
  HeldState& s = State();
  if (s.inUse || !s.held || !s.mayGo) return;
  ResetEvent(s.held);
  ResetEvent(s.mayGo);
  s.patch.reset(new ImportPatch(docklet, "gdiplus.dll", "GdipCreateBitmapFromScan0",
                                reinterpret_cast<const void*>(&HeldCreateBitmap)));
  if (!s.patch->active()) {
    s.patch.reset();
    return;
  }
  s.original = s.patch->original<CreateBitmapFn>();
  s.inUse = active_ = true;
}

HeldDrawing::~HeldDrawing() {
  if (!active_) return;
  HeldState& s = State();
  InterlockedExchange(&s.holdNext, 0);
  Release();
  s.patch.reset();
  s.inUse = false;
}

void HeldDrawing::HoldNext() {
  if (active_) InterlockedExchange(&State().holdNext, 1);
}

bool HeldDrawing::WaitUntilHeld(DWORD timeoutMs) {
  return active_ && WaitForSingleObject(State().held, timeoutMs) == WAIT_OBJECT_0;
}

void HeldDrawing::Release() {
  if (active_) SetEvent(State().mayGo);
}
