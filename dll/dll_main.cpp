#include <windows.h>

// Nothing to set up or tear down per process or thread: GDI+ starts with the first item,
// and the runtime linked in takes nothing at a load that a detach would have to give
// back (dll/heap_new.cpp says why; tests/wine/load_cycles_test.cpp holds it to that).
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
