// GDI+ start and end, shared by every item in the process.
#pragma once
#include <windows.h>

// The token of the newest startup, as every creation writes it.
extern ULONG_PTR gdiplusToken;

// Starts GDI+ for one item; the item keeps its own token so that each startup that
// succeeded is matched by exactly one shutdown, whatever order the items go in.
int StartGdiplus(ULONG_PTR* itemToken);
void StopGdiplus(ULONG_PTR* itemToken);
