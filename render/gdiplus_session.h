// GDI+ start and end. Each item starts GDI+ for itself and keeps its own token, so that
// each startup that succeeded is matched by exactly one shutdown, whatever order the
// items go in; GDI+ counts its startups and stays up while any item still has one.
#pragma once
#include <windows.h>

// The status of GdiplusStartup; `itemToken` is 0 unless it succeeded.
int StartGdiplus(ULONG_PTR* itemToken);
void StopGdiplus(ULONG_PTR* itemToken);
