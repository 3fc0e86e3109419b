// A docklet's folder as a dock hands it over: root and relative, each ending in a
// backslash; and an image set's folder as the docklet folder it lies in and its name.
#include "dockhost/docklet_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SplitDockletFolder, RootAboveTheDockletsFolder) {
  struct Case {
    const char* folder;
    const char* root;
    const char* relative;
  } cases[] = {
      {"C:\\Dock\\Kestrune", "C:\\Dock\\", "Kestrune\\"},
      {"C:\\Dock\\Kestrune\\", "C:\\Dock\\", "Kestrune\\"},
      {"C:\\Dock\\Kestrune\\\\", "C:\\Dock\\", "Kestrune\\"},
      {"C:/Dock/Kestrune", "C:/Dock/", "Kestrune\\"},
      {"C:\\Kestrune", "C:\\", "Kestrune\\"},
      {"C:\\", "C:\\", ""},
      {"Kestrune", "", "Kestrune\\"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const dockhost::DockletFolder<char> split = dockhost::SplitDockletFolder(std::string(c.folder));
    EXPECT_EQ(split.root, c.root);
    EXPECT_EQ(split.relative, c.relative);
  }
}

TEST(SplitImageSetFolder, TheDockletFolderAndTheSetsName) {
  struct Case {
    const wchar_t* set;
    bool ok;
    const wchar_t *root, *relative, *name;
  } cases[] = {
      {L"C:\\a\\b\\icons", true, L"C:\\a\\", L"b\\", L"icons"},
      {L"C:\\a\\b\\icons\\", true, L"C:\\a\\", L"b\\", L"icons"},
      {L"C:\\a\\icons", true, L"C:\\", L"a\\", L"icons"},
      {L"C:\\icons", true, L"C:\\", L"", L"icons"},  // right under a drive's root
      {L"C:\\", false, L"", L"", L""},
      {L"icons", false, L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<const void*>(c.set));
    dockhost::DockletFolder<wchar_t> docklet;
    std::wstring name;
    ASSERT_EQ(dockhost::SplitImageSetFolder(std::wstring(c.set), &docklet, &name), c.ok);
    if (!c.ok) continue;
    EXPECT_TRUE(docklet.root == c.root);
    EXPECT_TRUE(docklet.relative == c.relative);
    EXPECT_TRUE(name == c.name);
  }
}

}  // namespace
