#include "ui/open_ui.h"

#include <iterator>

#include "core/host_services.h"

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

// The window that a dialog owned by `docklet` gets as its owner: a modal dialog's owner is
// a top-level window, the docklet's own or, for a child docklet window, its root.
bool OwnsDialog(HWND docklet, HWND owner) {
  if (!docklet) return owner == nullptr;
  return owner == docklet || owner == GetAncestor(docklet, GA_ROOT);
}

// This thread's newest waiting scope of `kind` for `instance` (for the item owning `dialog`
// when null), taken off the list; none when it has none.
OpenDialog* TakeAwaiting(OpenUiKind kind, DockletInstance* instance, HWND dialog) {
  const DWORD thread = GetCurrentThreadId();
  const HWND owner = dialog ? GetWindow(dialog, GW_OWNER) : nullptr;
  AcquireSRWLockExclusive(&g_awaitingLock);
  OpenDialog* found = g_awaiting;
  while (found && (found->thread() != thread || found->kind() != kind ||
                   (instance ? found->instance() != instance
                             : dialog && !OwnsDialog(found->instance()->dockletWindow, owner))))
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
LRESULT CALLBACK WatchForChoosersWindow(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    const CBT_CREATEWNDW* created = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    const CREATESTRUCTW* cs = created ? created->lpcs : nullptr;
    const HMODULE chooserModule = GetModuleHandleW(L"comdlg32.dll");
    if (cs && !(cs->style & WS_CHILD) && chooserModule &&
        cs->hInstance == static_cast<HINSTANCE>(chooserModule) && IsDialogClass(window)) {
      if (OpenDialog* scope = TakeAwaiting(OpenUiKind::ColorChooser, nullptr, nullptr))
        scope->TakeWindow(window);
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

// Both under the worker lock.
void Push(DockletInstance* instance, OpenUiEntry* entry) {
  entry->next = instance->openUi;
  instance->openUi = entry;
}

void Remove(DockletInstance* instance, OpenUiEntry* entry) {
  for (OpenUiEntry** at = &instance->openUi; *at; at = &(*at)->next) {
    if (*at != entry) continue;
    *at = entry->next;
    return;
  }
}

// How a dialog of each kind is asked to end: ours by the message their procedures
// handle, the chooser as its own Cancel button would (it then answers "no colour").
void SetEnd(OpenUiEntry* entry, OpenUiKind kind) {
  entry->kind = kind;
  if (kind == OpenUiKind::ColorChooser) {
    entry->endMessage = WM_COMMAND;
    entry->endWParam = MAKEWPARAM(IDCANCEL, BN_CLICKED);
  } else {
    entry->endMessage = EndForGoingAwayMessage;
    entry->endWParam = 0;
  }
}

// Enters `entry` of this thread, holding the item, unless it is going away.
bool Enter(DockletInstance* instance, OpenUiEntry* entry) {
  WorkerLock lock(instance);
  if (IsDestroying(instance)) return false;
  entry->thread = GetCurrentThreadId();
  ++instance->holders;
  Push(instance, entry);
  return true;
}

void Leave(DockletInstance* instance, OpenUiEntry* entry) {
  bool last;
  {
    WorkerLock lock(instance);
    Remove(instance, entry);
    last = LetGoLocked(instance);
  }
  if (last) EndItem(instance);
}

}  // namespace

OpenDialog::OpenDialog(DockletInstance* instance, OpenUiKind kind)
    : instance_(instance), kind_(kind) {
  SetEnd(&entry_, kind);
  entered_ = Enter(instance_, &entry_);
  if (!entered_) return;
  AcquireSRWLockExclusive(&g_awaitingLock);
  nextAwaiting = g_awaiting;
  g_awaiting = this;
  ReleaseSRWLockExclusive(&g_awaitingLock);
}

void OpenDialog::WatchForChooser() {
  // Without the watch the chooser stays unknown, and OnDestroy leaves it to close as the
  // user closes it; nothing is stored after the item is gone either way.
  if (entered_ && kind_ == OpenUiKind::ColorChooser)
    watch_.reset(SetWindowsHookExW(WH_CBT, WatchForChoosersWindow, nullptr, entry_.thread));
}

bool OpenDialog::ended() const {
  WorkerLock lock(instance_);
  return entry_.ended;
}

void OpenDialog::TakeWindow(HWND window) {
  bool endedBefore;
  {
    WorkerLock lock(instance_);
    entry_.window = window;
    endedBefore = entry_.ended;
  }
  // OnDestroy came while the modal call was still disabling the owner: the chooser is
  // told to end as soon as its loop runs (our dialogs end in their WM_INITDIALOG).
  if (endedBefore && kind_ == OpenUiKind::ColorChooser)
    PostMessageW(window, entry_.endMessage, entry_.endWParam, 0);
}

OpenDialog::~OpenDialog() {
  if (!entered_) return;
  watch_.reset();
  AcquireSRWLockExclusive(&g_awaitingLock);
  Unlink(this);
  ReleaseSRWLockExclusive(&g_awaitingLock);
  Leave(instance_, &entry_);
}

bool DialogMade(HWND dialog, OpenUiKind kind, DockletInstance* instance, bool* ours) {
  OpenDialog* scope = TakeAwaiting(kind, instance, dialog);
  if (ours) *ours = scope != nullptr;
  if (!scope) return false;
  scope->TakeWindow(dialog);
  return IsDestroying(scope->instance());
}

bool EnterHostsDialog(DockletInstance* instance, OpenUiEntry* entry, HWND dialog,
                      OpenUiKind kind) {
  *entry = {};
  SetEnd(entry, kind);
  entry->window = dialog;
  return Enter(instance, entry);
}

void LeaveHostsDialog(DockletInstance* instance, OpenUiEntry* entry) { Leave(instance, entry); }

OpenMenu::OpenMenu(DockletInstance* instance) : instance_(instance) {
  // Made before the menu is entered: a host's hook at this window's creation that
  // destroys the item then finds no menu, and none is shown.
  ender_ = MakeMenuEnder();
  entry_.kind = OpenUiKind::Menu;
  entry_.window = ender_.get();
  entry_.endMessage = EndForGoingAwayMessage;
  // The menu and its lock call enter in one step: OnDestroy on another thread either
  // comes first (no menu, no lock) or waits for the lock call before it undoes it.
  ItemWork lockCall = {};
  {
    WorkerLock lock(instance_);
    if (!HostCall::EnterLocked(instance_, &lockCall)) return;
    entry_.thread = GetCurrentThreadId();
    entry_.mouseLock = MouseLock::Locking;
    ++instance_->holders;
    Push(instance_, &entry_);
    entered_ = true;
  }
  HostLockMouseEffect(instance_->dockletWindow, TRUE);
  WorkerLock lock(instance_);
  if (entry_.mouseLock == MouseLock::Locking) entry_.mouseLock = MouseLock::Locked;
  HostCall::LeaveLocked(instance_, &lockCall);  // never the last: the menu holds the item
}

OpenMenu::~OpenMenu() {
  if (!entered_) return;
  // Off the list, and the undoing entered, in one step: OnDestroy either undid the lock
  // already or waits for this undoing.
  ItemWork unlockCall = {};
  bool unlock;
  {
    WorkerLock lock(instance_);
    Remove(instance_, &entry_);  // before the window goes with ender_
    unlock = entry_.mouseLock == MouseLock::Locked;
    if (unlock) HostCall::EnterUndoingLocked(instance_, &unlockCall);
  }
  if (unlock) HostLockMouseEffect(instance_->dockletWindow, FALSE);
  bool last;
  {
    WorkerLock lock(instance_);
    if (unlock) HostCall::LeaveLocked(instance_, &unlockCall);
    last = LetGoLocked(instance_);
  }
  if (last) EndItem(instance_);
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
        open->ended = true;
        end = *open;
        found = true;
        break;
      }
    }
    if (!found) return;
    // A dialog not made yet ends itself once it is (DialogMade, TakeWindow).
    if (!end.window) {
      if (end.kind == OpenUiKind::Menu && end.thread == self) EndMenu();
      continue;
    }
    if (end.thread == self)
      SendMessageW(end.window, end.endMessage, end.endWParam, 0);
    else
      PostMessageW(end.window, end.endMessage, end.endWParam, 0);
  }
}

void GiveBackMouseLocks(DockletInstance* instance) {
  const DWORD self = GetCurrentThreadId();
  int owed = 0;
  {
    WorkerLock lock(instance);
    for (OpenUiEntry* open = instance->openUi; open; open = open->next) {
      const bool lockCallDone = open->mouseLock == MouseLock::Locked;
      const bool lockCallBelowUs = open->mouseLock == MouseLock::Locking && open->thread == self;
      if (!lockCallDone && !lockCallBelowUs) continue;
      open->mouseLock = MouseLock::GivenBack;
      ++owed;
    }
  }
  for (int i = 0; i < owed; ++i) HostLockMouseEffect(instance->dockletWindow, FALSE);
}
