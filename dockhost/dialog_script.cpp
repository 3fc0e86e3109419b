#include "dockhost/dialog_script.h"

#include <wchar.h>

#include <utility>

namespace dockhost {

namespace {

const wchar_t DialogClass[] = L"#32770";

struct WindowSearch {
  const wchar_t *windowClass, *caption;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto s = reinterpret_cast<WindowSearch*>(parameter);
  wchar_t text[256] = L"";
  if (s->windowClass && (!GetClassNameW(window, text, 256) || wcscmp(text, s->windowClass)))
    return TRUE;
  text[0] = 0;
  if (s->caption) GetWindowTextW(window, text, 256);
  if (s->caption && wcscmp(text, s->caption)) return TRUE;
  s->found = window;
  return FALSE;
}

bool IsDialog(HWND window) {
  wchar_t name[16] = L"";
  return GetClassNameW(window, name, 16) && !wcscmp(name, DialogClass);
}

BOOL CALLBACK PressOnDialog(HWND window, LPARAM button) {
  if (IsDialog(window))
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, static_cast<int>(button))));
  return TRUE;
}

BOOL CALLBACK CloseDialog(HWND window, LPARAM) {
  if (IsDialog(window)) PressOnDialog(window, GetDlgItem(window, IDCANCEL) ? IDCANCEL : IDOK);
  return TRUE;
}

BOOL CALLBACK FindShown(HWND window, LPARAM found) {
  if (IsDialog(window) && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

std::map<UINT_PTR, std::function<void()>>& SoonActions() {
  static std::map<UINT_PTR, std::function<void()>> actions;
  return actions;
}

void CALLBACK FireSoon(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  auto found = SoonActions().find(timer);
  if (found == SoonActions().end()) return;
  std::function<void()> action = std::move(found->second);
  SoonActions().erase(found);
  action();
}

}  // namespace

HWND FindOwnWindow(const wchar_t* windowClass, const wchar_t* caption, DWORD thread) {
  WindowSearch search = {windowClass, caption, nullptr};
  EnumThreadWindows(thread, MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

namespace {
struct OtherSearch {
  const wchar_t* except;
  HWND owner, found;
};
BOOL CALLBACK MatchOther(HWND window, LPARAM parameter) {
  auto search = reinterpret_cast<OtherSearch*>(parameter);
  wchar_t caption[128] = L"";
  GetWindowTextW(window, caption, 128);
  if (!IsDialog(window) || !IsWindowVisible(window) || !wcscmp(caption, search->except) ||
      (search->owner && GetWindow(window, GW_OWNER) != search->owner))
    return TRUE;
  search->found = window;
  return FALSE;
}
}  // namespace

HWND FindOtherShownDialog(const wchar_t* except, HWND owner, DWORD thread) {
  OtherSearch search = {except, owner, nullptr};
  EnumThreadWindows(thread, MatchOther, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void PressOnThreadDialogs(DWORD thread, WPARAM button) {
  EnumThreadWindows(thread, PressOnDialog, static_cast<LPARAM>(button));
}

void CloseThreadDialogs(DWORD thread) { EnumThreadWindows(thread, CloseDialog, 0); }

// ---- the script ----

std::map<UINT_PTR, DialogScript*> DialogScript::live_;

DialogScript::DialogScript(const wchar_t* caption, std::vector<Step> steps)
    : caption_(caption ? caption : L""), anyCaption_(!caption) {
  for (Step& step : steps) steps_.push_back({nullptr, std::move(step)});
  Start();
}

DialogScript::DialogScript(const wchar_t* caption, std::vector<OwnedStep> steps)
    : caption_(caption ? caption : L""), anyCaption_(!caption), steps_(std::move(steps)) {
  Start();
}

DialogScript::~DialogScript() {
  if (timer_) KillTimer(nullptr, timer_);
  SetEvent(done_.get());
  if (watchdog_.valid()) WaitForSingleObject(watchdog_.get(), INFINITE);
  live_.erase(timer_);
}

void DialogScript::Start() {
  done_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  thread_ = GetCurrentThreadId();
  timer_ = SetTimer(nullptr, 0, 10, Tick);
  live_[timer_] = this;
  watchdog_.reset(CreateThread(nullptr, 0, Watch, this, 0, nullptr));
}

void CALLBACK DialogScript::Tick(HWND, UINT, UINT_PTR timer, DWORD) {
  auto found = live_.find(timer);
  if (found == live_.end()) return;
  DialogScript* self = found->second;
  if (self->busy_ || self->finished()) return;
  HWND dialog = self->Find(self->steps_[self->next_].owner);
  if (!dialog) return;
  self->dialog_ = dialog;
  // A step that opens a modal loop of its own (a chooser) must not be re-entered.
  self->busy_ = true;
  Step step = self->steps_[self->next_++].step;
  step(dialog);
  self->busy_ = false;
}

DWORD WINAPI DialogScript::Watch(LPVOID parameter) {
  auto self = static_cast<DialogScript*>(parameter);
  if (WaitForSingleObject(self->done_.get(), 20000) == WAIT_OBJECT_0) return 0;
  InterlockedExchange(&self->timedOut_, 1);
  // Cancel whatever dialog of the driven thread is still up, the chooser's included;
  // then OK, for a dialog that only OK closes (About).
  for (WPARAM button : {IDCANCEL, IDOK}) {
    PressOnThreadDialogs(self->thread_, button);
    if (WaitForSingleObject(self->done_.get(), 5000) == WAIT_OBJECT_0) return 0;
  }
  ExitProcess(3);  // still stuck: end the program rather than hang the run
}

bool DialogScript::Matches(HWND window, HWND owner) const {
  wchar_t text[128] = L"";
  GetWindowTextW(window, text, 128);
  return GetWindow(window, GW_OWNER) == owner && IsDialog(window) &&
         (anyCaption_ || caption_ == text);
}

struct DialogScript::OwnerSearch {
  const DialogScript* self;
  HWND owner, found;
};

BOOL CALLBACK DialogScript::MatchOwned(HWND window, LPARAM parameter) {
  auto search = reinterpret_cast<OwnerSearch*>(parameter);
  if (!search->self->Matches(window, search->owner)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND DialogScript::Find(HWND owner) const {
  if (owner) {
    OwnerSearch search = {this, owner, nullptr};
    EnumThreadWindows(thread_, MatchOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  if (anyCaption_) {
    HWND shown = nullptr;
    EnumThreadWindows(thread_, FindShown, reinterpret_cast<LPARAM>(&shown));
    return shown;
  }
  return FindOwnWindow(DialogClass, caption_.c_str(), thread_);
}

void RunSoon(std::function<void()> action) {
  UINT_PTR timer = SetTimer(nullptr, 0, 0, FireSoon);
  if (timer) SoonActions()[timer] = std::move(action);
}

// ---- acting on controls as a person would ----

HWND Control(HWND dialog, int id) { return GetDlgItem(dialog, id); }

std::wstring TextOf(HWND dialog, int id) {
  HWND control = Control(dialog, id);
  int n = GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(control, &text[0], n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

void SetTextOf(HWND dialog, int id, const std::wstring& text) {
  SetWindowTextW(Control(dialog, id), text.c_str());
}

void Type(HWND dialog, int id, const std::wstring& keys) {
  HWND control = Control(dialog, id);
  for (wchar_t key : keys) SendMessageW(control, WM_CHAR, key, 0);
}

bool IsChecked(HWND dialog, int id) {
  return SendMessageW(Control(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ClickButton(HWND dialog, int id) { SendMessageW(Control(dialog, id), BM_CLICK, 0, 0); }

void Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(Control(dialog, id)));
}

std::wstring ItemText(HWND dialog, int id, LRESULT index) {
  HWND list = Control(dialog, id);
  LRESULT n = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
  if (n < 0) return std::wstring();
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(n));
  return text;
}

std::vector<std::wstring> ItemsOf(HWND dialog, int id) {
  std::vector<std::wstring> items;
  LRESULT count = SendMessageW(Control(dialog, id), CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) items.push_back(ItemText(dialog, id, i));
  return items;
}

std::wstring SelectedOf(HWND dialog, int id) {
  LRESULT index = SendMessageW(Control(dialog, id), CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? std::wstring() : ItemText(dialog, id, index);
}

void Pick(HWND dialog, int id, const std::wstring& item) {
  HWND list = Control(dialog, id);
  LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(item.c_str()));
  SendMessageW(list, CB_SETCURSEL, index, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
}

}  // namespace dockhost
