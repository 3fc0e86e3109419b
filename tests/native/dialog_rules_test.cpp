#include "ui/dialog_rules.h"

#include <gtest/gtest.h>

#include <string.h>

#include <cstdint>
#include <string>

namespace {

const wchar16* W(const char16_t* s) { return reinterpret_cast<const wchar16*>(s); }
std::u16string U(const wchar16* s) { return reinterpret_cast<const char16_t*>(s); }

TEST(FontSizeText, EmptyIsTheDefaultAndTheRestParsesLoosely) {
  const int32_t emptySize = 8;
  struct Case {
    const char16_t* text;
    int32_t size;
  } cases[] = {
      {u"", emptySize},   {u"0012", 12},       {u"0", 0},           {u"24", 24},
      {u" 7", 7},         {u"-3", -3},         {u"12pt", 12},       {u"x", 0},
      {u"999999999999999999999999", INT32_MAX}, {u"-99999999999", INT32_MIN},
      {u"2,147", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(ParseFontSizeText(W(c.text), emptySize), c.size);
  }
  EXPECT_EQ(ParseFontSizeText(nullptr, emptySize), emptySize);
  EXPECT_EQ(ParseFontSizeText(W(u""), 13), 13);  // whatever the setting's default is
  EXPECT_EQ(ParseFontSizeText(W(u"8"), 13), 8);
}

TEST(ImageSetFolder, OnlyFoldersOtherThanTheDotEntries) {
  const uint32_t dir = 0x10, hidden = 0x2, system = 0x4, normal = 0x80, archive = 0x20;
  struct Case {
    const char16_t* name;
    uint32_t attributes;
    bool listed;
  } cases[] = {
      {u".", dir, false},          {u"..", dir, false},         {u"icons", dir, true},
      {u"readme.txt", archive, false}, {u"plain", normal, false},
      {u".hidden", dir | hidden, true}, {u"sys", dir | system, true},
      {u"...", dir, true},         {u".a", dir, true},          {u"", dir, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(IsImageSetFolder(W(c.name), c.attributes), c.listed);
  }
  EXPECT_FALSE(IsImageSetFolder(nullptr, dir));
}

TEST(ImageSetPick, ReplacesOnlyForANameThatReallyDiffers) {
  struct Case {
    const char16_t* picked;
    const char16_t* current;
    bool changes;
  } cases[] = {
      {u"", u"icons", false},      {u"icons", u"Icons", false}, {u"ICONS", u"icons", false},
      {u"Big", u"icons", true},    {u"icons", u"", true},       {u"icons2", u"icons", true},
      {u"\u00e9", u"\u00c9", true},  // only A to Z fold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picked, c.picked + std::char_traits<char16_t>::length(c.picked)));
    EXPECT_EQ(ImageSetPickChanges(W(c.picked), W(c.current)), c.changes);
  }
  EXPECT_TRUE(ImageSetPickChanges(W(u"icons"), nullptr));
  EXPECT_FALSE(ImageSetPickChanges(nullptr, W(u"icons")));
}

TEST(ImageSetPattern, AppendsTheWildcardWithinBounds) {
  wchar16 pattern[SearchPatternCapacity];
  ASSERT_TRUE(
      BuildImageSetPattern(pattern, SearchPatternCapacity, W(u"C:\\Dock\\Docklets\\Kestrune\\")));
  EXPECT_EQ(U(pattern), u"C:\\Dock\\Docklets\\Kestrune\\*.*");

  // Units beyond Latin-1 (a folder decoded from the ANSI code page) pass unchanged.
  ASSERT_TRUE(BuildImageSetPattern(pattern, SearchPatternCapacity, W(u"C:\\Caf\u20ac\\")));
  EXPECT_EQ(U(pattern), u"C:\\Caf\u20ac\\*.*");

  const std::u16string longest(ListFolderCapacity - 1, u'a');
  ASSERT_TRUE(BuildImageSetPattern(pattern, SearchPatternCapacity, W(longest.c_str())));
  EXPECT_EQ(U(pattern), longest + u"*.*");

  const std::u16string tooLong(ListFolderCapacity, u'a'), far(4000, u'b');
  struct Refused {
    const char16_t* folder;
    size_t capacity;
  } refused[] = {
      {nullptr, SearchPatternCapacity},          // the folder could not be had
      {tooLong.c_str(), SearchPatternCapacity},  // more than a listed folder may hold
      {far.c_str(), SearchPatternCapacity},
      {u"C:\\x\\", 8},                           // the pattern does not fit
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.folder ? std::to_string(std::char_traits<char16_t>::length(r.folder)) : "null");
    pattern[0] = 'x';
    EXPECT_FALSE(BuildImageSetPattern(pattern, r.capacity, W(r.folder)));
    EXPECT_EQ(pattern[0], 0);
  }
  // A pattern that just fits its buffer.
  wchar16 tight[9];
  EXPECT_TRUE(BuildImageSetPattern(tight, 9, W(u"C:\\x\\")));
  EXPECT_EQ(U(tight), u"C:\\x\\*.*");
}

}  // namespace
