// The CPU time a process spends, its own and its system's. Under Wine the system's
// share is mostly the wineserver's: every wait, event, thread start and end, window
// message and registry query of a Windows program is a request to that Linux process,
// where Windows would spend kernel time in the program's own account.
#pragma once
#include <stdint.h>

struct CpuTimes {
  double userMs = 0, kernelMs = 0;  // this process's (GetProcessTimes)
  double serverMs = -1;             // the wineserver's; -1 when it cannot be read
};

// `serverPid`, the wineserver's Linux process id, 0 for none.
CpuTimes ReadCpuTimes(int serverPid);

// The user and system time of a Linux process, read from its /proc/PID/stat through
// Wine's drive Z: (the Linux root): fields 14 and 15, in clock ticks of 1/100 s (Linux's
// USER_HZ on every architecture Wine runs on). -1 when the file cannot be read.
double LinuxProcessCpuMs(int pid);
