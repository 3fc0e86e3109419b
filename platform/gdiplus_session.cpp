#include "platform/gdiplus_session.h"

#include "platform/gdiplus_flat.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

int StartGdiplus(ULONG_PTR* itemToken) {
  GdiplusStartupInput input = {};
  input.GdiplusVersion = 1;
  input.DebugEventCallback = nullptr;
  input.SuppressBackgroundThread = FALSE;
  input.SuppressExternalCodecs = FALSE;
  ULONG_PTR token = 0;
  Status status = GdiplusStartup(&token, &input, nullptr);
  *itemToken = status == Ok ? token : 0;
  return status;
}

void StopGdiplus(ULONG_PTR* itemToken) {
  // Only a startup that succeeded has a shutdown to match.
  if (*itemToken) GdiplusShutdown(*itemToken);
  *itemToken = 0;
}
