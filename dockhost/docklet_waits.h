// Sees the docklet begin to wait: while one of these lives, each wait that a module makes
// through its imports (for a thread, an event, a condition, a sleep) runs `before` first,
// on the waiting thread. A test that holds one of the docklet's threads can so let it go
// the moment another thread of the docklet waits, perhaps for the held one, instead of
// guessing how long that takes. One at a time: a second one made while the first lives
// stays inactive.
#pragma once
#include <windows.h>

#include <functional>

class BeforeDockletWaits {
 public:
  BeforeDockletWaits(HMODULE docklet, std::function<void(DWORD thread)> before);
  ~BeforeDockletWaits();
  BeforeDockletWaits(const BeforeDockletWaits&) = delete;
  BeforeDockletWaits& operator=(const BeforeDockletWaits&) = delete;

  // At least one of the module's waits is seen (a module that imports none has none).
  bool active() const { return active_; }

 private:
  bool active_ = false;
};
