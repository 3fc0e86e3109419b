// The seven functions that the host exports from its executable. Each is looked up by
// name at every call, so a host that lacks one simply has that step skipped.
#pragma once
#include <windows.h>

struct MsvcImage;

// The host's 8-bit folder and path texts, in bytes with the terminator: a folder it
// reports is taken only when it fits, and a path built from its answers gets as much.
enum { HostFolderCapacity = 270 };

void HostSetLabel(HWND docklet, const char* text);
// False when the host lacks the function: the image was not taken and is still the caller's.
bool HostSetImageOverlay(HWND docklet, MsvcImage* image, BOOL autoRelease);
void HostSetImageFile(HWND docklet, const char* path);
MsvcImage* HostLoadGdiplusImage(const char* path);  // none when absent or failed
void HostLockMouseEffect(HWND docklet, BOOL lock);
// The folder functions take no capacity, so the host is given a roomy scratch buffer and
// the text is copied to `out` (HostFolderCapacity bytes) only when it fits there. A text
// that does not fit leaves `out` empty and gives false; an absent function leaves `out`
// empty and gives true.
bool HostGetRootFolder(HWND docklet, char* out);
bool HostGetRelativeFolder(HWND docklet, char* out);
// Straight into the caller's buffer, which keeps its contents when the host lacks the
// function; for OnExportFiles, which hands over the host's own buffer.
void HostGetRelativeFolderInto(HWND docklet, char* hostBuffer);
