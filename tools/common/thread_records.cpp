#include "tools/common/thread_records.h"
#include "platform/win32_objects.h"

#include <vector>

namespace {
HANDLE g_release;
DWORD WINAPI WaitForRelease(LPVOID) {
  WaitForSingleObject(g_release, INFINITE);
  return 0;
}
}  // namespace

uintptr_t ThreadRecordsReservation() {
  typedef LONG(WINAPI * QueryThreadFn)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryThreadFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
  // THREAD_BASIC_INFORMATION: the exit status, then the TEB's address.
  struct {
    LONG exitStatus;
    void* teb;
    void* rest[5];
  } basic = {};
  MEMORY_BASIC_INFORMATION info = {};
  if (!query || query(GetCurrentThread(), 0, &basic, sizeof basic, nullptr) != 0 ||
      !VirtualQuery(basic.teb, &info, sizeof info))
    return 0;
  return reinterpret_cast<uintptr_t>(info.AllocationBase);
}

void CommitThreadRecords(int count) {
  const OwnedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  g_release = release.get();
  std::vector<OwnedHandle> threads;
  for (int i = 0; i < count; ++i) {
    OwnedHandle t(CreateThread(nullptr, 0, WaitForRelease, nullptr, 0, nullptr));
    if (t.valid()) threads.push_back(std::move(t));
  }
  SetEvent(g_release);
  for (const OwnedHandle& t : threads) WaitForSingleObject(t.get(), INFINITE);
  threads.clear();
  g_release = nullptr;
}
