// Drives a modal dialog the way a person would: from a timer on the dialog's own thread,
// one step per tick, each step finding the dialog by its caption and acting on its
// controls. A watchdog thread cancels a dialog that never closes, so a fault shows as a
// failed test or run rather than a hung one. Several dialogs of one caption can be open
// at once (one item's dialog opened from within another's): a step can then name the
// dialog by its owner window. The tests and the soak drive the docklet's dialogs with it.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32_objects.h"

namespace dockhost {

// A top-level window of `thread` (by default this one) by class and caption (either may
// be null for any). The thread's own windows are searched, not the desktop's: test
// programs that run side by side show dialogs of the same caption.
HWND FindOwnWindow(const wchar_t* windowClass, const wchar_t* caption,
                   DWORD thread = GetCurrentThreadId());

// A shown dialog of `thread` whose caption is not `except`: the colour chooser over the
// configuration dialog, say. With `owner`, only a dialog that window owns. Null when none.
HWND FindOtherShownDialog(const wchar_t* except, HWND owner = nullptr,
                          DWORD thread = GetCurrentThreadId());

// Posts a press of `button` (IDCANCEL, IDOK) to every dialog of `thread`, the
// choosers a dialog opened included, as a person closing them would. Only dialogs: a
// command posted to another window (a docklet's own) could mean something else there.
void PressOnThreadDialogs(DWORD thread, WPARAM button);

// Closes every dialog of `thread` as a person would, without a choice made: Cancel where
// the dialog has one, OK where OK is all it has (About). The dialogs close once the
// thread's modal loops see the posted presses.
void CloseThreadDialogs(DWORD thread);

class DialogScript {
 public:
  using Step = std::function<void(HWND dialog)>;
  // A step for the dialog owned by `owner`; it waits until that dialog is open.
  struct OwnedStep {
    HWND owner;
    Step step;
  };

  // `caption` null: whichever dialog of this thread is shown.
  DialogScript(const wchar_t* caption, std::vector<Step> steps);
  DialogScript(const wchar_t* caption, std::vector<OwnedStep> steps);
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Every step ran.
  bool finished() const { return next_ == steps_.size(); }
  // The dialog had to be closed from outside.
  bool timedOut() const { return timedOut_ != 0; }
  // The dialog the steps acted on; null when none was shown.
  HWND dialog() const { return dialog_; }

 private:
  void Start();
  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD);
  static DWORD WINAPI Watch(LPVOID parameter);
  // The dialog of the caption on this thread; with an owner, the one that window owns.
  HWND Find(HWND owner) const;
  bool Matches(HWND window, HWND owner) const;
  struct OwnerSearch;
  static BOOL CALLBACK MatchOwned(HWND window, LPARAM parameter);

  std::wstring caption_;
  bool anyCaption_;
  std::vector<OwnedStep> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  volatile LONG timedOut_ = 0;
  OwnedHandle done_;
  OwnedHandle watchdog_;
  HWND dialog_ = nullptr;
  DWORD thread_ = 0;
  UINT_PTR timer_ = 0;
  static std::map<UINT_PTR, DialogScript*> live_;
};

// Runs `action` from a one-off timer of this thread, the next time its message loop (a
// dialog's modal loop included) looks: outside any script step, so the action may open
// a modal dialog of its own while the scripts go on stepping.
void RunSoon(std::function<void()> action);

// ---- acting on controls as a person would ----

HWND Control(HWND dialog, int id);
std::wstring TextOf(HWND dialog, int id);
void SetTextOf(HWND dialog, int id, const std::wstring& text);
// Typing into a field: one character message per key, at the caret.
void Type(HWND dialog, int id, const std::wstring& keys);
bool IsChecked(HWND dialog, int id);
// A click on a check box or radio button: the button changes its own state (and a radio
// button clears the others of its group).
void ClickButton(HWND dialog, int id);
// A press on a push button, as the dialog hears it.
void Press(HWND dialog, int id);
// The text of item `index` of a drop-down list; empty when there is none.
std::wstring ItemText(HWND dialog, int id, LRESULT index);
std::vector<std::wstring> ItemsOf(HWND dialog, int id);
// The selected item's text; empty when none is selected.
std::wstring SelectedOf(HWND dialog, int id);
// Picking an item of a drop-down list: the selection, then the notification a picked
// item sends.
void Pick(HWND dialog, int id, const std::wstring& item);

}  // namespace dockhost
