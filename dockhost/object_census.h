// Counts the GDI+ objects, GDI+ memory blocks and popup menus that the code of one
// module makes and gives back while the census lives, by patching the module's imports
// of the create and dispose functions. Under Wine none of them shows in the process's
// own counters (GDI+ objects are plain heap memory there, and menus are USER objects,
// which GetGuiResources reads as 0), so a leak of them would otherwise show only as
// slowly growing memory. Thread-safe, so the docklet's workers are counted too. One
// census at a time: a second one made while the first lives counts nothing.
#pragma once
#include <windows.h>

#include <string>

namespace dockhost {

class ObjectCensus {
 public:
  explicit ObjectCensus(HMODULE module);
  ~ObjectCensus();
  ObjectCensus(const ObjectCensus&) = delete;
  ObjectCensus& operator=(const ObjectCensus&) = delete;

  bool active() const { return active_; }
  int made() const;          // objects (not memory blocks) made since the census began
  int madeImages() const;    // of those, the images (bitmaps, loaded or cloned pictures)
  int live() const;          // of those, the ones not disposed of yet
  int liveMemory() const;    // GdipAlloc blocks (the image objects handed to the host) not freed
  int liveMenus() const;     // popup menus made and not destroyed
  int failed() const;        // creations that did not succeed (not counted as made)
  int foreign() const;       // disposals of objects the census never saw made
  int mismatched() const;    // an object disposed of by another kind's function
  // What is still live and any fault, for failure messages.
  std::string describe() const;
  // The functions the module does not import, so not counted ("none" when all are).
  std::string missing() const;

 private:
  bool active_ = false;
  std::string missing_;
};

}  // namespace dockhost
