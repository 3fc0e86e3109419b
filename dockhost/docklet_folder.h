// A docklet's folder as a dock hands it over: the dock's root folder and the docklet's
// folder relative to it, each ending in a backslash ("C:\Dock\" and "Docklets\Kestrune\"
// in ObjectDock; our tools take the folder just above the docklet's as the root).
// Pure: no platform headers, so it builds and is tested natively.
#pragma once
#include <string>

namespace dockhost {

template <typename Char>
struct DockletFolder {
  std::basic_string<Char> root, relative;
};

namespace folder_detail {
template <typename Char>
bool IsSeparator(Char c) { return c == Char('\\') || c == Char('/'); }

template <typename Char>
size_t LastSeparator(const std::basic_string<Char>& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i - 1;
  return std::basic_string<Char>::npos;
}
}  // namespace folder_detail

// The path without trailing separators; a drive's root ("C:\") keeps its own.
template <typename Char>
std::basic_string<Char> WithoutTrailingSeparators(std::basic_string<Char> path) {
  while (!path.empty() && folder_detail::IsSeparator(path.back()) &&
         !(path.size() == 3 && path[1] == Char(':')))
    path.pop_back();
  return path;
}

// "C:\a\Kestrune" (trailing separators allowed): root "C:\a\", relative "Kestrune\".
// A folder without a separator is all relative; a drive's root is all root.
template <typename Char>
DockletFolder<Char> SplitDockletFolder(const std::basic_string<Char>& folder) {
  const std::basic_string<Char> path = WithoutTrailingSeparators(folder);
  DockletFolder<Char> out;
  if (path.empty()) return out;
  if (folder_detail::IsSeparator(path.back())) {  // "C:\"
    out.root = path;
    return out;
  }
  const size_t cut = folder_detail::LastSeparator(path);
  const size_t name = cut == std::basic_string<Char>::npos ? 0 : cut + 1;
  out.root = path.substr(0, name);
  out.relative = path.substr(name) + Char('\\');
  return out;
}

// An image set's folder, "C:\a\Kestrune\icons": the docklet folder it lies in, split
// as above, and the set's own name ("icons"). False when the path names no folder
// inside another.
template <typename Char>
bool SplitImageSetFolder(const std::basic_string<Char>& set, DockletFolder<Char>* docklet,
                         std::basic_string<Char>* name) {
  const std::basic_string<Char> path = WithoutTrailingSeparators(set);
  const size_t cut = folder_detail::LastSeparator(path);
  if (cut == std::basic_string<Char>::npos || cut + 1 >= path.size()) return false;
  *name = path.substr(cut + 1);
  *docklet = SplitDockletFolder(path.substr(0, cut + 1));
  return true;
}

}  // namespace dockhost
