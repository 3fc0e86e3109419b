// Each item starts GDI+ with a token of its own, so every startup that succeeded meets
// exactly one shutdown whatever order the items go in; GDI+ stays up while any is unmatched.
#pragma once
#include <windows.h>

// The status of GdiplusStartup; `itemToken` is 0 unless it succeeded.
int StartGdiplus(ULONG_PTR* itemToken);
void StopGdiplus(ULONG_PTR* itemToken);

// For our own programs (dock, tools, tests); the docklet starts GDI+ per item.
class ScopedGdiplus {
 public:
  ScopedGdiplus() : status_(StartGdiplus(&token_)) {}
  ~ScopedGdiplus() { StopGdiplus(&token_); }
  ScopedGdiplus(const ScopedGdiplus&) = delete;
  ScopedGdiplus& operator=(const ScopedGdiplus&) = delete;
  bool ok() const { return status_ == 0; }

 private:
  ULONG_PTR token_ = 0;
  int status_;
};
