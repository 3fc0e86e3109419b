// GDI+ for a program of ours (a tool, a test program) for as long as the object lives.
// The docklet starts its own per item; this is the host's.
#pragma once
#include "render/gdiplus_flat.h"

namespace dockhost {

class ScopedGdiplus {
 public:
  ScopedGdiplus() {
    GdiplusStartupInput input = {};
    input.GdiplusVersion = 1;
    status_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr);
  }
  ~ScopedGdiplus() {
    if (status_ == Ok) Gdiplus::GdiplusShutdown(token_);
  }
  ScopedGdiplus(const ScopedGdiplus&) = delete;
  ScopedGdiplus& operator=(const ScopedGdiplus&) = delete;

  bool ok() const { return status_ == Ok; }

 private:
  ULONG_PTR token_ = 0;
  Status status_ = GenericError;
};

}  // namespace dockhost
