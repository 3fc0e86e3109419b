#include "dockhost/docklet_waits.h"

#include <memory>
#include <vector>

#include "dockhost/iat_patch.h"

namespace {

// Never freed: a thread may still be inside a patched wait when the watch goes.
struct WaitsState {
  SRWLOCK lock = SRWLOCK_INIT;
  bool inUse = false;
  std::function<void(DWORD)> before;
  std::vector<std::unique_ptr<ImportPatch>> patches;
};
WaitsState& State() {
  static WaitsState* state = new WaitsState;
  return *state;
}

void Before() {
  // A watch of the test program itself sees the waits of `before` too.
  static thread_local bool inside = false;
  if (inside) return;
  WaitsState& s = State();
  std::function<void(DWORD)> before;
  AcquireSRWLockShared(&s.lock);
  before = s.before;
  ReleaseSRWLockShared(&s.lock);
  if (!before) return;
  inside = true;
  before(GetCurrentThreadId());
  inside = false;
}

// The platform's own functions, looked up in their DLLs: the module watched may be the
// test program itself, whose imports the watch has patched.
template <typename Fn>
Fn Real(const wchar_t* dll, const char* function) {
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(dll), function)));
}
#define REAL(dll, function) \
  static const auto real = Real<decltype(&function)>(dll, #function)

DWORD WINAPI SeenMsgWait(DWORD n, const HANDLE* handles, BOOL all, DWORD ms, DWORD wake) {
  REAL(L"user32.dll", MsgWaitForMultipleObjects);
  Before();
  return real(n, handles, all, ms, wake);
}
DWORD WINAPI SeenMsgWaitEx(DWORD n, const HANDLE* handles, DWORD ms, DWORD wake, DWORD flags) {
  REAL(L"user32.dll", MsgWaitForMultipleObjectsEx);
  Before();
  return real(n, handles, ms, wake, flags);
}
DWORD WINAPI SeenWaitOne(HANDLE handle, DWORD ms) {
  REAL(L"kernel32.dll", WaitForSingleObject);
  Before();
  return real(handle, ms);
}
DWORD WINAPI SeenWaitOneEx(HANDLE handle, DWORD ms, BOOL alertable) {
  REAL(L"kernel32.dll", WaitForSingleObjectEx);
  Before();
  return real(handle, ms, alertable);
}
DWORD WINAPI SeenWaitMany(DWORD n, const HANDLE* handles, BOOL all, DWORD ms) {
  REAL(L"kernel32.dll", WaitForMultipleObjects);
  Before();
  return real(n, handles, all, ms);
}
DWORD WINAPI SeenWaitManyEx(DWORD n, const HANDLE* handles, BOOL all, DWORD ms, BOOL alertable) {
  REAL(L"kernel32.dll", WaitForMultipleObjectsEx);
  Before();
  return real(n, handles, all, ms, alertable);
}
BOOL WINAPI SeenSleepCs(PCONDITION_VARIABLE condition, PCRITICAL_SECTION section, DWORD ms) {
  REAL(L"kernel32.dll", SleepConditionVariableCS);
  Before();
  return real(condition, section, ms);
}
BOOL WINAPI SeenSleepSrw(PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD ms, ULONG flags) {
  REAL(L"kernel32.dll", SleepConditionVariableSRW);
  Before();
  return real(condition, lock, ms, flags);
}
void WINAPI SeenSleep(DWORD ms) {
  REAL(L"kernel32.dll", Sleep);
  Before();
  real(ms);
}
DWORD WINAPI SeenSleepEx(DWORD ms, BOOL alertable) {
  REAL(L"kernel32.dll", SleepEx);
  Before();
  return real(ms, alertable);
}
#undef REAL

struct Seen {
  const char* dll;
  const char* function;
  const void* replacement;
};
const Seen Waits[] = {
    {"user32.dll", "MsgWaitForMultipleObjects", reinterpret_cast<const void*>(&SeenMsgWait)},
    {"user32.dll", "MsgWaitForMultipleObjectsEx", reinterpret_cast<const void*>(&SeenMsgWaitEx)},
    {"kernel32.dll", "WaitForSingleObject", reinterpret_cast<const void*>(&SeenWaitOne)},
    {"kernel32.dll", "WaitForSingleObjectEx", reinterpret_cast<const void*>(&SeenWaitOneEx)},
    {"kernel32.dll", "WaitForMultipleObjects", reinterpret_cast<const void*>(&SeenWaitMany)},
    {"kernel32.dll", "WaitForMultipleObjectsEx", reinterpret_cast<const void*>(&SeenWaitManyEx)},
    {"kernel32.dll", "SleepConditionVariableCS", reinterpret_cast<const void*>(&SeenSleepCs)},
    {"kernel32.dll", "SleepConditionVariableSRW", reinterpret_cast<const void*>(&SeenSleepSrw)},
    {"kernel32.dll", "Sleep", reinterpret_cast<const void*>(&SeenSleep)},
    {"kernel32.dll", "SleepEx", reinterpret_cast<const void*>(&SeenSleepEx)},
};

}  // namespace

BeforeDockletWaits::BeforeDockletWaits(HMODULE docklet, std::function<void(DWORD)> before) {
  WaitsState& s = State();
  AcquireSRWLockExclusive(&s.lock);
  const bool free = !s.inUse;
  if (free) {
    s.inUse = true;
    s.before = std::move(before);
  }
  ReleaseSRWLockExclusive(&s.lock);
  if (!free) return;
  for (const Seen& wait : Waits) {
    std::unique_ptr<ImportPatch> patch(
        new ImportPatch(docklet, wait.dll, wait.function, wait.replacement));
    if (patch->active()) s.patches.push_back(std::move(patch));
  }
  active_ = !s.patches.empty();
  if (!active_) {
    AcquireSRWLockExclusive(&s.lock);
    s.before = nullptr;
    s.inUse = false;
    ReleaseSRWLockExclusive(&s.lock);
  }
}

BeforeDockletWaits::~BeforeDockletWaits() {
  if (!active_) return;
  WaitsState& s = State();
  s.patches.clear();
  AcquireSRWLockExclusive(&s.lock);
  s.before = nullptr;
  s.inUse = false;
  ReleaseSRWLockExclusive(&s.lock);
}
