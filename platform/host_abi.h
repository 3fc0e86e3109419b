// The boundary between a dock and the docklet, as both sides compile it: the docklet's
// entry points as the dock calls them (looked up by these plain names, every one
// stdcall), the dock's seven functions as the docklet calls them (looked up by these
// names in the dock's executable), and the update timer the dock ticks.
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
// DockletGetRootFolder and DockletGetRelativeFolder: the folder text into a buffer the
// function is given no size of.
typedef void(WINAPI* DockletGetFolderFn)(HWND docklet, char* folder);

// The names the dock exports them under.
constexpr char DockletSetLabelName[] = "DockletSetLabel";
constexpr char DockletSetImageOverlayName[] = "DockletSetImageOverlay";
constexpr char DockletSetImageFileName[] = "DockletSetImageFile";
constexpr char DockletLoadGdiplusImageName[] = "DockletLoadGDIPlusImage";
constexpr char DockletLockMouseEffectName[] = "DockletLockMouseEffect";
constexpr char DockletGetRootFolderName[] = "DockletGetRootFolder";
constexpr char DockletGetRelativeFolderName[] = "DockletGetRelativeFolder";

// The dock passes the item window's WM_TIMER for this timer to OnProcessMessage.
enum : UINT_PTR { UpdateTimerId = 123220 };
