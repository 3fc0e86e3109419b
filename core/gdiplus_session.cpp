#include "core/gdiplus_session.h"

#include "render/gdiplus_flat.h"

ULONG_PTR gdiplusToken = 0;

int StartGdiplus(ULONG_PTR* itemToken) {
  GdiplusStartupInput input = {};
  input.GdiplusVersion = 1;
  input.DebugEventCallback = nullptr;
  input.SuppressBackgroundThread = FALSE;
  input.SuppressExternalCodecs = FALSE;
  ULONG_PTR token = 0;
  Status status = GdiplusStartup(&token, &input, nullptr);
  gdiplusToken = token;
  *itemToken = status == Ok ? token : 0;
  return status;
}

void StopGdiplus(ULONG_PTR* itemToken) {
  // Only a startup that succeeded has a shutdown to match. GDI+ counts its startups, so
  // it stays up while any item still has one.
  if (*itemToken) GdiplusShutdown(*itemToken);
  *itemToken = 0;
}
