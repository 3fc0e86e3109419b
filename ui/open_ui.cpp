#include "ui/open_ui.h"

#include <iterator>

namespace {

// ---- dialogs whose window is still to be made ----

// Of every thread, newest first; a dialog takes only its own thread's. A thread may have
// several (the host opens another of our dialogs while handling the first one's
// WM_ENABLE), and the newest of a kind is the one whose window comes first.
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

// This thread's newest waiting scope of `kind` (and `instance`, unless null), taken off
// the list; none when it has none.
OpenDialog* TakeAwaiting(OpenUiKind kind, DockletInstance* instance) {
  const DWORD thread = GetCurrentThreadId();
  AcquireSRWLockExclusive(&g_awaitingLock);
  OpenDialog* found = g_awaiting;
  while (found && (found->thread() != thread || found->kind() != kind ||
                   (instance && found->instance() != instance)))
    found = found->nextAwaiting;
  if (found) Unlink(found);
  ReleaseSRWLockExclusive(&g_awaitingLock);
  return found;
}

bool IsDialogClass(HWND window) {
  wchar_t className[16];
  return GetClassNameW(window, className, static_cast<int>(std::size(className))) > 0 &&
         lstrcmpW(className, L"#32770") == 0;
}

// The colour chooser runs comdlg32's own dialog procedure, so its window is known by
// the module it is made from: a top-level dialog window of comdlg32's. A window the host
// makes meanwhile is made from the host's module.
LRESULT CALLBACK WatchForChooser(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    const CBT_CREATEWNDW* created = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    const CREATESTRUCTW* cs = created ? created->lpcs : nullptr;
    const HMODULE chooserModule = GetModuleHandleW(L"comdlg32.dll");
    if (cs && !(cs->style & WS_CHILD) && chooserModule &&
        cs->hInstance == static_cast<HINSTANCE>(chooserModule) && IsDialogClass(window)) {
      if (OpenDialog* scope = TakeAwaiting(ColorChooserUi, nullptr)) scope->TakeWindow(window);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- the window that ends a menu ----

const wchar_t PreviousProcedureProperty[] = L"Kestrune.menuEnder";

LRESULT CALLBACK EndMenuOnRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == EndForGoingAwayMessage) {
    EndMenu();
    return 0;
  }
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, PreviousProcedureProperty));
  if (message == WM_NCDESTROY) RemovePropW(window, PreviousProcedureProperty);
  return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                  : DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window of the calling thread whose procedure is ours; the menu loop
// dispatches what is posted to it.
OwnedWindow MakeMenuEnder() {
  OwnedWindow window(CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr));
  if (!window.valid()) return window;
  const LONG_PTR previous = GetWindowLongPtrW(window.get(), GWLP_WNDPROC);
  if (!previous ||
      !SetPropW(window.get(), PreviousProcedureProperty, reinterpret_cast<HANDLE>(previous)) ||
      !SetWindowLongPtrW(window.get(), GWLP_WNDPROC,
                         reinterpret_cast<LONG_PTR>(&EndMenuOnRequest)))
    window.reset();
  return window;
}

// ---- the item's list ----

void Push(DockletInstance* instance, OpenUiEntry* entry) {
  WorkerLock lock(instance);
  entry->next = instance->openUi;
  instance->openUi = entry;
}

void Remove(DockletInstance* instance, OpenUiEntry* entry) {
  WorkerLock lock(instance);
  for (OpenUiEntry** at = &instance->openUi; *at; at = &(*at)->next) {
    if (*at != entry) continue;
    *at = entry->next;
    return;
  }
}

// How a dialog of each kind is asked to end: ours by the message their procedures
// handle, the chooser as its own Cancel button would (it then answers "no colour").
void SetEnd(OpenUiEntry* entry, OpenUiKind kind) {
  if (kind == ColorChooserUi) {
    entry->endMessage = WM_COMMAND;
    entry->endWParam = MAKEWPARAM(IDCANCEL, BN_CLICKED);
  } else {
    entry->endMessage = EndForGoingAwayMessage;
    entry->endWParam = 0;
  }
}

}  // namespace

OpenDialog::OpenDialog(DockletInstance* instance, OpenUiKind kind)
    : instance_(instance), hold_(instance), kind_(kind) {
  entry_.thread = GetCurrentThreadId();
  entry_.kind = kind;
  SetEnd(&entry_, kind);
  Push(instance_, &entry_);
  AcquireSRWLockExclusive(&g_awaitingLock);
  nextAwaiting = g_awaiting;
  g_awaiting = this;
  ReleaseSRWLockExclusive(&g_awaitingLock);
  // Without the watch the chooser stays unknown, and OnDestroy leaves it to close as the
  // user closes it; nothing is stored after the item is gone either way.
  if (kind == ColorChooserUi)
    watch_.reset(SetWindowsHookExW(WH_CBT, WatchForChooser, nullptr, entry_.thread));
}

void OpenDialog::TakeWindow(HWND window) {
  bool endedBefore;
  {
    WorkerLock lock(instance_);
    entry_.window = window;
    endedBefore = entry_.ended != 0;
  }
  // OnDestroy came while the modal call was still disabling the owner: the chooser is
  // told to end as soon as its loop runs (our dialogs end in their WM_INITDIALOG).
  if (endedBefore && kind_ == ColorChooserUi)
    PostMessageW(window, entry_.endMessage, entry_.endWParam, 0);
}

OpenDialog::~OpenDialog() {
  watch_.reset();
  AcquireSRWLockExclusive(&g_awaitingLock);
  Unlink(this);
  ReleaseSRWLockExclusive(&g_awaitingLock);
  Remove(instance_, &entry_);
}

bool DialogMade(HWND dialog, OpenUiKind kind, DockletInstance* instance) {
  OpenDialog* scope = TakeAwaiting(kind, instance);
  if (!scope) return false;  // a dialog the host made itself with our procedure
  scope->TakeWindow(dialog);
  return IsDestroying(scope->instance());
}

OpenMenu::OpenMenu(DockletInstance* instance)
    : instance_(instance), hold_(instance), ender_(MakeMenuEnder()) {
  entry_.thread = GetCurrentThreadId();
  entry_.kind = MenuUi;
  entry_.window = ender_.get();
  entry_.endMessage = EndForGoingAwayMessage;
  Push(instance_, &entry_);
}

OpenMenu::~OpenMenu() {
  Remove(instance_, &entry_);  // before the window goes with ender_
}

void EndOpenUi(DockletInstance* instance) {
  const DWORD self = GetCurrentThreadId();
  // One at a time, each taken under the lock and ended outside it: ending sends
  // messages, and the host may answer them with anything.
  for (;;) {
    OpenUiEntry end = {};
    bool found = false;
    {
      WorkerLock lock(instance);
      for (OpenUiEntry* open = instance->openUi; open; open = open->next) {
        if (open->ended) continue;
        open->ended = 1;
        end = *open;
        found = true;
        break;
      }
    }
    if (!found) return;
    // A dialog not made yet ends itself once it is (DialogMade, TakeWindow).
    if (!end.window) {
      if (end.kind == MenuUi && end.thread == self) EndMenu();
      continue;
    }
    if (end.thread == self)
      SendMessageW(end.window, end.endMessage, end.endWParam, 0);
    else
      PostMessageW(end.window, end.endMessage, end.endWParam, 0);
  }
}
