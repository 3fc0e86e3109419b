// The host's seven exports, looked up by name at every call: a step the host lacks is skipped.
#pragma once
#include <windows.h>

struct MsvcImage;

// The host's 8-bit folders, and paths built from them, in bytes with the terminator.
enum { HostFolderCapacity = 270 };

void HostSetLabel(HWND docklet, const char* text);
// False when the host lacks the function: the image was not taken and is still the caller's.
bool HostSetImageOverlay(HWND docklet, MsvcImage* image, BOOL autoRelease);
void HostSetImageFile(HWND docklet, const char* path);
MsvcImage* HostLoadGdiplusImage(const char* path);  // none when absent or failed
void HostLockMouseEffect(HWND docklet, BOOL lock);
// The host, given no size, writes into a roomy scratch buffer; `out` takes the text only if
// it fits, else stays empty and gives false. An absent function: `out` empty, true. The
// capacity is in the type: a shorter buffer, which the copy would overrun, does not compile.
bool HostGetRootFolder(HWND docklet, char (&out)[HostFolderCapacity]);
bool HostGetRelativeFolder(HWND docklet, char (&out)[HostFolderCapacity]);
// For OnExportFiles' own host buffer, written straight; kept as is when the host lacks it.
void HostGetRelativeFolderInto(HWND docklet, char* hostBuffer);
