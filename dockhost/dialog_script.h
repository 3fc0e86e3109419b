// Drives a modal dialog the way a person would: from a timer on the dialog's own thread,
// one step per tick, each step finding the dialog by its caption and acting on its
// controls. A watchdog thread cancels a dialog that never closes, so a fault shows as a
// failed test or run rather than a hung one. Several dialogs of one caption can be open
// at once (one item's dialog opened from within another's): a step can then name the
// dialog by its owner window. The tests and the soak drive the docklet's dialogs with it.
#pragma once
#include <windows.h>

#include <stdint.h>
#include <wchar.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dockhost {

namespace detail {
struct WindowSearch {
  const wchar_t *windowClass, *caption;
  HWND found;
};
inline BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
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
}  // namespace detail

// A top-level window of `thread` (by default this one) by class and caption (either may
// be null for any). The thread's own windows are searched, not the desktop's: test
// programs that run side by side show dialogs of the same caption.
inline HWND FindOwnWindow(const wchar_t* windowClass, const wchar_t* caption,
                          DWORD thread = GetCurrentThreadId()) {
  detail::WindowSearch search = {windowClass, caption, nullptr};
  EnumThreadWindows(thread, detail::MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class DialogScript {
 public:
  using Step = std::function<void(HWND dialog)>;
  // A step for the dialog owned by `owner`; it waits until that dialog is open.
  struct OwnedStep {
    HWND owner;
    Step step;
  };

  // `caption` null: whichever dialog of this thread is shown.
  DialogScript(const wchar_t* caption, std::vector<Step> steps)
      : caption_(caption ? caption : L""), anyCaption_(!caption) {
    for (Step& step : steps) steps_.push_back({nullptr, std::move(step)});
    Start();
  }
  DialogScript(const wchar_t* caption, std::vector<OwnedStep> steps)
      : caption_(caption ? caption : L""), anyCaption_(!caption), steps_(std::move(steps)) {
    Start();
  }
  ~DialogScript() {
    if (timer_) KillTimer(nullptr, timer_);
    SetEvent(done_);
    if (watchdog_) {
      WaitForSingleObject(watchdog_, INFINITE);
      CloseHandle(watchdog_);
    }
    CloseHandle(done_);
    live_.erase(timer_);
  }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Every step ran.
  bool finished() const { return next_ == steps_.size(); }
  // The dialog had to be closed from outside.
  bool timedOut() const { return timedOut_ != 0; }
  // The dialog the steps acted on; null when none was shown.
  HWND dialog() const { return dialog_; }

 private:
  void Start() {
    done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = GetCurrentThreadId();
    timer_ = SetTimer(nullptr, 0, 10, Tick);
    live_[timer_] = this;
    watchdog_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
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

  static DWORD WINAPI Watch(LPVOID parameter) {
    auto self = static_cast<DialogScript*>(parameter);
    if (WaitForSingleObject(self->done_, 20000) == WAIT_OBJECT_0) return 0;
    InterlockedExchange(&self->timedOut_, 1);
    // Cancel whatever dialog of the driven thread is still up, the chooser's included;
    // then OK, for a dialog that only OK closes (About).
    for (WPARAM button : {IDCANCEL, IDOK}) {
      EnumThreadWindows(self->thread_, PressOnWindow, static_cast<LPARAM>(button));
      if (WaitForSingleObject(self->done_, 5000) == WAIT_OBJECT_0) return 0;
    }
    ExitProcess(3);  // still stuck: end the program rather than hang the run
  }
  static BOOL CALLBACK PressOnWindow(HWND window, LPARAM button) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    return TRUE;
  }

  struct OwnerSearch {
    const DialogScript* self;
    HWND owner, found;
  };
  static BOOL CALLBACK MatchOwned(HWND window, LPARAM parameter) {
    auto search = reinterpret_cast<OwnerSearch*>(parameter);
    wchar_t text[128] = L"", kind[16] = L"";
    GetClassNameW(window, kind, 16);
    GetWindowTextW(window, text, 128);
    if (GetWindow(window, GW_OWNER) != search->owner || wcscmp(kind, L"#32770") != 0 ||
        (!search->self->anyCaption_ && search->self->caption_ != text))
      return TRUE;
    search->found = window;
    return FALSE;
  }

  // The dialog of the caption on this thread; with an owner, the one that window owns.
  HWND Find(HWND owner) const {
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
    return FindOwnWindow(L"#32770", caption_.c_str(), thread_);
  }

  static BOOL CALLBACK FindShown(HWND window, LPARAM found) {
    wchar_t name[16];
    if (GetClassNameW(window, name, 16) && !lstrcmpW(name, L"#32770") && IsWindowVisible(window)) {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }

  std::wstring caption_;
  bool anyCaption_;
  std::vector<OwnedStep> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  volatile LONG timedOut_ = 0;
  HANDLE done_ = nullptr;
  HANDLE watchdog_ = nullptr;
  HWND dialog_ = nullptr;
  DWORD thread_ = 0;
  UINT_PTR timer_ = 0;
  static inline std::map<UINT_PTR, DialogScript*> live_;
};

namespace detail {
inline std::map<UINT_PTR, std::function<void()>>& SoonActions() {
  static std::map<UINT_PTR, std::function<void()>> actions;
  return actions;
}
inline void CALLBACK FireSoon(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  auto found = SoonActions().find(timer);
  if (found == SoonActions().end()) return;
  std::function<void()> action = std::move(found->second);
  SoonActions().erase(found);
  action();
}
}  // namespace detail

// Runs `action` from a one-off timer of this thread, the next time its message loop (a
// dialog's modal loop included) looks: outside any script step, so the action may open
// a modal dialog of its own while the scripts go on stepping.
inline void RunSoon(std::function<void()> action) {
  UINT_PTR timer = SetTimer(nullptr, 0, 0, detail::FireSoon);
  if (timer) detail::SoonActions()[timer] = std::move(action);
}

// ---- acting on controls as a person would ----

inline HWND Control(HWND dialog, int id) { return GetDlgItem(dialog, id); }

inline std::wstring TextOf(HWND dialog, int id) {
  HWND control = Control(dialog, id);
  int n = GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(control, &text[0], n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

inline void SetTextOf(HWND dialog, int id, const std::wstring& text) {
  SetWindowTextW(Control(dialog, id), text.c_str());
}

// Typing into a field: one character message per key, at the caret.
inline void Type(HWND dialog, int id, const std::wstring& keys) {
  HWND control = Control(dialog, id);
  for (wchar_t key : keys) SendMessageW(control, WM_CHAR, key, 0);
}

inline bool IsChecked(HWND dialog, int id) {
  return SendMessageW(Control(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// A click on a check box or radio button: the button changes its own state (and a radio
// button clears the others of its group).
inline void ClickButton(HWND dialog, int id) { SendMessageW(Control(dialog, id), BM_CLICK, 0, 0); }

// A press on a push button, as the dialog hears it.
inline void Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(Control(dialog, id)));
}

// The text of item `index` of a drop-down list; empty when there is none.
inline std::wstring ItemText(HWND dialog, int id, LRESULT index) {
  HWND list = Control(dialog, id);
  LRESULT n = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
  if (n < 0) return std::wstring();
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(n));
  return text;
}

inline std::vector<std::wstring> ItemsOf(HWND dialog, int id) {
  std::vector<std::wstring> items;
  LRESULT count = SendMessageW(Control(dialog, id), CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) items.push_back(ItemText(dialog, id, i));
  return items;
}

// The selected item's text; empty when none is selected.
inline std::wstring SelectedOf(HWND dialog, int id) {
  LRESULT index = SendMessageW(Control(dialog, id), CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? std::wstring() : ItemText(dialog, id, index);
}

// Picking an item of a drop-down list: the selection, then the notification a picked
// item sends.
inline void Pick(HWND dialog, int id, const std::wstring& item) {
  HWND list = Control(dialog, id);
  LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(item.c_str()));
  SendMessageW(list, CB_SETCURSEL, index, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
}

}  // namespace dockhost
