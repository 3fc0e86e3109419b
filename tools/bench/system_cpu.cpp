#include "tools/bench/system_cpu.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/win32_objects.h"

namespace {

double Ms(const FILETIME& t) {
  return static_cast<double>(static_cast<int64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) /
         1e4;
}

const double MsPerClockTick = 10;  // USER_HZ = 100

}  // namespace

double LinuxProcessCpuMs(int pid) {
  char path[64];
  snprintf(path, sizeof path, "Z:\\proc\\%d\\stat", pid);
  // /proc files report a size of 0: read until the end.
  const OwnedFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return -1;
  char text[1024];
  DWORD size = 0, got = 0;
  while (size < sizeof text - 1 &&
         ReadFile(file.get(), text + size, sizeof text - 1 - size, &got, nullptr) && got)
    size += got;
  text[size] = 0;
  // The command's name, field 2, is in parentheses and may hold spaces: count from the
  // last ')'. Field 3 follows it, so utime (14) is the 12th after it.
  const char* at = strrchr(text, ')');
  if (!at) return -1;
  unsigned long long utime = 0, stime = 0;
  for (int field = 2; field < 15 && at; ++field) {
    at = strchr(at + 1, ' ');
    if (at && field == 13) utime = strtoull(at + 1, nullptr, 10);
    if (at && field == 14) stime = strtoull(at + 1, nullptr, 10);
  }
  if (!at) return -1;
  return static_cast<double>(utime + stime) * MsPerClockTick;
}

CpuTimes ReadCpuTimes(int serverPid) {
  CpuTimes t;
  FILETIME created, ended, kernel, user;
  if (GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) {
    t.userMs = Ms(user);
    t.kernelMs = Ms(kernel);
  }
  if (serverPid > 0) t.serverMs = LinuxProcessCpuMs(serverPid);
  return t;
}
