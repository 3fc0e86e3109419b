#include <windows.h>

// Nothing to set up or tear down per process or thread: GDI+ starts with the first item.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
