// The platform's performance-data query in the two states a process can be in under
// Wine. Wine answers HKEY_PERFORMANCE_DATA by loading each performance library the
// registry names (the print spooler's, winspool.drv, among them), collecting from it and
// freeing it again. In a process that holds winspool.drv already (the docklet's imports
// do: comdlg32 loads it) the load and the free are a count; in one that does not, every
// query loads and initialises the library anew, and Wine's winspool keeps one kernel
// handle per load.
#pragma once

// Times `queries` queries in each state, in alternating blocks, before anything else is
// loaded (the docklet must not be), with the kernel handles and the wineserver's CPU
// time per query (`serverPid`, its Linux process id; 0: not read). The exit status.
int MeasureQueryStates(int queries, int serverPid);
