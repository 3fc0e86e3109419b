// GDI+ start and end. Each item starts GDI+ for itself and keeps its own token, so that
// each startup that succeeded is matched by exactly one shutdown, whatever order the
// items go in; GDI+ counts its startups and stays up while any item still has one.
#pragma once
#include <windows.h>

// The status of GdiplusStartup; `itemToken` is 0 unless it succeeded.
int StartGdiplus(ULONG_PTR* itemToken);
void StopGdiplus(ULONG_PTR* itemToken);

// GDI+ for a program of ours (our dock, a tool, a test program) for as long as the
// object lives. The docklet starts its own per item.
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
