// Drives a modal dialog the way a person would: from a timer on the dialog's own thread,
// one step per tick, each step finding the dialog by its caption and acting on its
// controls. A watchdog thread cancels a dialog that never closes, so a fault shows as a
// failed test rather than a hung one. Several dialogs of one caption can be open at once
// (one item's dialog opened from within another's): a step can then name the dialog by
// its owner window. Header-only: each test program includes it.
#pragma once
#include <windows.h>

#include <stdint.h>
#include <wchar.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class DialogScript {
 public:
  using Step = std::function<void(HWND dialog)>;
  // A step for the dialog owned by `owner`; it waits until that dialog is open.
  struct OwnedStep {
    HWND owner;
    Step step;
  };

  DialogScript(const wchar_t* caption, std::vector<Step> steps) : caption_(caption) {
    for (Step& step : steps) steps_.push_back({nullptr, std::move(step)});
    Start();
  }
  DialogScript(const wchar_t* caption, std::vector<OwnedStep> steps)
      : caption_(caption), steps_(std::move(steps)) {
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
  // The dialog had to be cancelled from outside.
  bool timedOut() const { return timedOut_ != 0; }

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
    // Cancel whatever dialog of the test thread is still up, the chooser's included.
    EnumThreadWindows(self->thread_, CancelWindow, 0);
    if (WaitForSingleObject(self->done_, 10000) == WAIT_OBJECT_0) return 0;
    ExitProcess(3);  // still stuck: end the program rather than hang the run
  }
  static BOOL CALLBACK CancelWindow(HWND window, LPARAM) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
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
        search->self->caption_ != text)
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
    HWND dialog = FindWindowW(L"#32770", caption_.c_str());
    if (!dialog) return nullptr;
    if (GetWindowThreadProcessId(dialog, nullptr) != thread_) return nullptr;
    return dialog;
  }

  std::wstring caption_;
  std::vector<OwnedStep> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  volatile LONG timedOut_ = 0;
  HANDLE done_ = nullptr;
  HANDLE watchdog_ = nullptr;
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

inline std::vector<std::wstring> ItemsOf(HWND dialog, int id) {
  HWND list = Control(dialog, id);
  std::vector<std::wstring> items;
  LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT n = SendMessageW(list, CB_GETLBTEXTLEN, i, 0);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(n));
    items.push_back(text);
  }
  return items;
}

// The selected item's text; empty when none is selected.
inline std::wstring SelectedOf(HWND dialog, int id) {
  HWND list = Control(dialog, id);
  LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return std::wstring();
  LRESULT n = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(n));
  return text;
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

// ---- reading a bitmap handle ----

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // top row first; empty when the handle is no bitmap
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
  int count(uint32_t value, uint32_t mask = 0xFFFFFFFF) const {
    int n = 0;
    for (uint32_t p : argb)
      if ((p & mask) == (value & mask)) ++n;
    return n;
  }
};

inline Pixels PixelsOf(HBITMAP bitmap) {
  Pixels out;
  BITMAP info = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return out;
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = info.bmWidth;
  header.bmiHeader.biHeight = -info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  out.width = info.bmWidth;
  out.height = info.bmHeight;
  out.argb.resize(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bitmap, 0, info.bmHeight, out.argb.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != info.bmHeight) out = Pixels();
  return out;
}

// A COLORREF (0x00BBGGRR) as the 0x00RRGGBB of a pixel read above.
inline uint32_t Rgb(COLORREF color) {
  return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

}  // namespace testing_support
