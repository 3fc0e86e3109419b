// The load benchmark's yardstick: a DLL with nothing in it, built and linked as
// Kestrune.dll is (kestrune_docklet_dll), so that a load and unload of the two differ
// only by what the docklet's own code brings.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
