// The dock/docklet boundary as both sides compile it: our stdcall entry points (looked up
// by plain name), the dock executable's seven exports, and the timer the dock ticks.
#pragma once
#include <windows.h>

struct DockletInstance;  // the docklet's record; the dock only hands it back
struct MsvcImage;        // a Gdiplus::Image in MSVC's layout (platform/msvc_image.h)

typedef void(WINAPI* OnGetInformationFn)(char* name, char* author, int* version, char* notes);
typedef DockletInstance*(WINAPI* OnCreateFn)(HWND docklet, HINSTANCE module, char* iniPath,
                                             char* iniGroup);
typedef void(WINAPI* OnSaveFn)(DockletInstance*, char* iniPath, char* iniGroup, BOOL isForExport);
typedef void(WINAPI* OnDestroyFn)(DockletInstance*, HWND docklet);
typedef BOOL(WINAPI* OnExportFilesFn)(DockletInstance*, char* output, int iteration);
typedef void(WINAPI* OnProcessMessageFn)(DockletInstance*, HWND, UINT, WPARAM, LPARAM);
// OnLeftButtonClick, OnDoubleClick, OnLeftButtonHeld, OnRightButtonClick.
typedef BOOL(WINAPI* OnClickFn)(DockletInstance*, POINT* cursor, SIZE* size);
// OnConfigure, OnAbout.
typedef int(WINAPI* OnDialogFn)(DockletInstance*);

typedef void(WINAPI* DockletSetLabelFn)(HWND docklet, char* text);
typedef void(WINAPI* DockletSetImageOverlayFn)(HWND docklet, MsvcImage* image, BOOL autoRelease);
typedef void(WINAPI* DockletSetImageFileFn)(HWND docklet, char* path);
typedef MsvcImage*(WINAPI* DockletLoadGdiplusImageFn)(char* path);
typedef void(WINAPI* DockletLockMouseEffectFn)(HWND docklet, BOOL lock);
// DockletGetRootFolder and DockletGetRelativeFolder: no size comes with the buffer.
typedef void(WINAPI* DockletGetFolderFn)(HWND docklet, char* folder);

constexpr char DockletSetLabelName[] = "DockletSetLabel";
constexpr char DockletSetImageOverlayName[] = "DockletSetImageOverlay";
constexpr char DockletSetImageFileName[] = "DockletSetImageFile";
constexpr char DockletLoadGdiplusImageName[] = "DockletLoadGDIPlusImage";
constexpr char DockletLockMouseEffectName[] = "DockletLockMouseEffect";
constexpr char DockletGetRootFolderName[] = "DockletGetRootFolder";
constexpr char DockletGetRelativeFolderName[] = "DockletGetRelativeFolder";

// The dock passes the item window's WM_TIMER for this timer to OnProcessMessage.
enum : UINT_PTR { UpdateTimerId = 123220 };
