// Counts the GDI+ objects and popup menus a loaded docklet makes and gives back, by
// patching its imports of the create and delete functions. Under Wine neither shows in
// the process's own counters (GDI+ objects are plain heap memory there, and menus are
// USER objects, which GetGuiResources reads as 0), so a leak of them would otherwise
// show only as slowly growing memory.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class ImportPatch;

struct TallyFigures {
  long gdiplusLive;  // GDI+ objects made and not yet deleted, all kinds together
  long wrappersLive; // GdipAlloc blocks (the image objects handed to the host) not freed
  long menusLive;    // popup menus made and not destroyed
  long failedCalls;  // creations that did not succeed (not counted as made)
};

class ObjectTally {
 public:
  // Patches `module`'s imports; the counts start at zero. Functions the module does not
  // import are simply not counted.
  explicit ObjectTally(HMODULE module);
  ~ObjectTally();
  ObjectTally(const ObjectTally&) = delete;
  ObjectTally& operator=(const ObjectTally&) = delete;

  TallyFigures Read() const;
  // Imports that were expected but not found, for the report ("none" when all were).
  std::string Missing() const;

 private:
  std::vector<std::unique_ptr<ImportPatch>> patches_;
  std::vector<std::string> missing_;
};
