#include "ui/open_ui.h"

namespace {

bool IsDialogWindow(HWND window) {
  wchar_t className[16];
  return GetClassNameW(window, className, sizeof className / sizeof className[0]) > 0 &&
         lstrcmpW(className, L"#32770") == 0;
}

// The scopes whose dialog window is still to be made, newest first, of every thread
// (a thread's own are the only ones its watch looks at). Each thread has at most one:
// a modal call makes its window before anything else can open a dialog.
SRWLOCK g_awaitingLock = SRWLOCK_INIT;
OpenDialog* g_awaiting = nullptr;

void Unlink(OpenDialog* scope) {
  for (OpenDialog** at = &g_awaiting; *at; at = &(*at)->nextAwaiting) {
    if (*at != scope) continue;
    *at = scope->nextAwaiting;
    scope->nextAwaiting = nullptr;
    return;
  }
}

// The thread's waiting scope, taken off the list; none when it has none.
OpenDialog* TakeAwaiting(DWORD thread) {
  AcquireSRWLockExclusive(&g_awaitingLock);
  OpenDialog* found = g_awaiting;
  while (found && found->thread() != thread) found = found->nextAwaiting;
  if (found) Unlink(found);
  ReleaseSRWLockExclusive(&g_awaitingLock);
  return found;
}

// Sees every window made on the thread while one of its scopes lasts; the first
// top-level dialog window is the scope's dialog.
LRESULT CALLBACK WatchNewWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    const CBT_CREATEWNDW* created = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    const bool topLevel = created && created->lpcs && !(created->lpcs->style & WS_CHILD);
    if (topLevel && IsDialogWindow(window)) {
      if (OpenDialog* scope = TakeAwaiting(GetCurrentThreadId())) scope->TakeWindow(window);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

OpenDialog::OpenDialog(DockletInstance* instance)
    : instance_(instance), hold_(instance), thread_(GetCurrentThreadId()) {
  {
    WorkerLock lock(instance_);
    entry_.next = instance_->openDialogs;
    instance_->openDialogs = &entry_;
  }
  AcquireSRWLockExclusive(&g_awaitingLock);
  nextAwaiting = g_awaiting;
  g_awaiting = this;
  ReleaseSRWLockExclusive(&g_awaitingLock);
  // Without the watch the window stays unknown, and OnDestroy leaves this dialog to
  // close as the user closes it; nothing is stored after the item is gone either way.
  watch_ = SetWindowsHookExW(WH_CBT, WatchNewWindows, nullptr, thread_);
}

void OpenDialog::TakeWindow(HWND window) {
  WorkerLock lock(instance_);
  entry_.window = window;
}

OpenDialog::~OpenDialog() {
  if (watch_) UnhookWindowsHookEx(watch_);
  AcquireSRWLockExclusive(&g_awaitingLock);
  Unlink(this);
  ReleaseSRWLockExclusive(&g_awaitingLock);
  WorkerLock lock(instance_);
  for (OpenDialogWindow** at = &instance_->openDialogs; *at; at = &(*at)->next) {
    if (*at != &entry_) continue;
    *at = entry_.next;
    break;
  }
}

void EndOpenUi(DockletInstance* instance) {
  if (instance->menuOpen) EndMenu();
  // One window at a time, each taken under the lock and ended outside it: ending a
  // dialog sends messages, and the host may answer them with anything.
  for (;;) {
    HWND window = nullptr;
    {
      WorkerLock lock(instance);
      for (OpenDialogWindow* open = instance->openDialogs; open; open = open->next) {
        if (!open->window || open->ended) continue;
        open->ended = 1;
        window = open->window;
        break;
      }
    }
    if (!window) return;
    EndDialog(window, 0);
  }
}
