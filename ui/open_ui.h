// The host runs its messages inside our modal loops, so OnDestroy can come while a menu or
// dialog is open, on its thread or another. Each is entered on the item's list in the same
// step that reads the going-away mark (and not at all once the item is going away), holds
// the record until its modal call returns, and is asked by OnDestroy to end; once the item
// is going away they store nothing.
//
// Each ends on its own thread (EndMenu ends only the caller's menu; EndDialog is meant for
// the dialog's own thread): a message to its own window, sent on that thread, posted from
// others. A dialog is known by WM_INITDIALOG (ours) or its window's module (comdlg32's for
// the chooser), never by when a window appears: a modal call disables its owner, and the
// host may make windows of its own meanwhile.
#pragma once
#include "core/instance.h"
#include "platform/win32_objects.h"
#include "update/item_life.h"

enum class OpenUiKind { Menu, ConfigDialog, AboutDialog, ColorChooser };

// A menu's DockletLockMouseEffect(TRUE), from its call to its undoing.
enum class MouseLock { None, Locking, Locked, GivenBack };

// One of the item's menus or dialogs while it is open; `instance->openUi` heads the list.
// Under the item's worker lock.
struct OpenUiEntry {
  OpenUiKind kind;
  HWND window;      // what ends it, on its own thread; none until a dialog's window is made
  UINT endMessage;  // sent (on its own thread) or posted (from any other) to `window`
  WPARAM endWParam;
  DWORD thread;         // the thread whose modal loop runs it
  bool ended;           // OnDestroy has asked it to end
  MouseLock mouseLock;  // a menu's
  OpenUiEntry* next;
};

// Our dialog procedures end their dialog with 0 on this message.
enum : UINT { EndForGoingAwayMessage = WM_APP + 0x2B1E };

// For one modal dialog call of ours, made just before it.
class OpenDialog {
 public:
  OpenDialog(DockletInstance* instance, OpenUiKind kind);
  ~OpenDialog();
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

  // False once the item is going away: make no modal call.
  bool entered() const { return entered_; }
  // OnDestroy has asked it to end, maybe before its window exists.
  bool ended() const;
  // The chooser's, right before its modal call: its window is known by a window hook that
  // lasts only as long as this scope.
  void WatchForChooser();

  // For the window watch and DialogMade only.
  void TakeWindow(HWND window);
  DockletInstance* instance() const { return instance_; }
  OpenUiKind kind() const { return kind_; }
  DWORD thread() const { return entry_.thread; }
  OpenDialog* nextAwaiting = nullptr;  // while the window is still to be made

 private:
  DockletInstance* instance_;
  OpenUiKind kind_;
  bool entered_ = false;
  OpenUiEntry entry_ = {};
  OwnedHook watch_;  // the chooser's only
};

// From our WM_INITDIALOG: this is the dialog this thread's OpenDialog of `kind` awaits, for
// `instance`, or when none is given (About, which is given no instance) for the item whose
// docklet window owns `dialog`. True when OnDestroy came first: end the dialog at once.
// False too for a dialog the host made itself with our procedure (`*ours` false).
bool DialogMade(HWND dialog, OpenUiKind kind, DockletInstance* instance, bool* ours);

// A configuration dialog the host made itself with our exported procedure: entered on the
// item's list in its WM_INITDIALOG, off it at WM_DESTROY. False once going away: end it.
bool EnterHostsDialog(DockletInstance* instance, OpenUiEntry* entry, HWND dialog, OpenUiKind kind);
void LeaveHostsDialog(DockletInstance* instance, OpenUiEntry* entry);  // may end the item

// For one tracked menu: made, it has locked the dock's mouse effect (unless the item went
// away first: entered() false, show no menu); gone, it has given the lock back, unless
// OnDestroy gave it back in its place. Its window only takes the ending message; when it
// could not be made, OnDestroy on the menu's own thread still ends the menu directly.
class OpenMenu {
 public:
  explicit OpenMenu(DockletInstance* instance);
  ~OpenMenu();
  OpenMenu(const OpenMenu&) = delete;
  OpenMenu& operator=(const OpenMenu&) = delete;

  bool entered() const { return entered_; }

 private:
  DockletInstance* instance_;
  OwnedWindow ender_;
  bool entered_ = false;
  OpenUiEntry entry_ = {};
};

// For OnDestroy, once the item is marked: asks each to end; their modal calls return once
// the host's handler returns to them. Other windows, the host's and other items', are left
// alone.
void EndOpenUi(DockletInstance* instance);
// For OnDestroy, after its wait: undoes each open menu's mouse-effect lock whose lock call
// has returned (or is further up this very thread), in that menu's place. A lock call still
// under way on another thread is left to its menu, which undoes it after.
void GiveBackMouseLocks(DockletInstance* instance);
