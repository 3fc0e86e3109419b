// The dock's entry points for the life of an item.
#pragma once
#include "core/instance.h"

extern "C" {
void WINAPI OnGetInformation(char* name, char* author, int* version, char* notes);
DockletInstance* WINAPI OnCreate(HWND docklet, HINSTANCE module, char* iniPath, char* iniGroup);
void WINAPI OnDestroy(DockletInstance* instance, HWND docklet);
BOOL WINAPI OnExportFiles(DockletInstance* instance, char* output, int iteration);
BOOL WINAPI OnLeftButtonClick(DockletInstance* instance, POINT* cursor, SIZE* size);
}
