#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::u16string U(const char16_t* s) { return s; }

TEST(SettingInt, ParsesLikeTheIniFormatWants) {
  struct Case {
    const char16_t* text;
    int32_t expected;
  } cases[] = {
      {u"12", 12},          {u" 12pt", 12},        {u"\t-7", -7},          {u"+5", 5},
      {u"abc", 0},          {u"", 0},              {u"0x10", 0},           {u"-", 0},
      {u"- 3", 0},          {u"0012", 12},         {u"-1", -1},            {u"2147483647", INT32_MAX},
      {u"2147483648", INT32_MAX},                  {u"-2147483648", INT32_MIN},
      {u"-2147483649", INT32_MIN},                 {u"99999999999999999999999", INT32_MAX},
      {u"16711680", 16711680}, {u"1e5", 1},        {u"--2", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSettingInt(reinterpret_cast<const wchar16*>(c.text)), c.expected)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  EXPECT_EQ(ParseSettingInt(nullptr), 0);
  EXPECT_EQ(ParseSettingIntA(" 12pt"), 12);
  EXPECT_EQ(ParseSettingIntA("-99999999999"), INT32_MIN);
}

TEST(Latin1ToWide, MapsBytesToUnitsAndRefusesWhatDoesNotFit) {
  wchar16 out[4];
  EXPECT_TRUE(Latin1ToWide(out, 4, "a\xe9\xff"));
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 0xE9);
  EXPECT_EQ(out[2], 0xFF);
  EXPECT_EQ(out[3], 0);

  out[0] = 'x';
  EXPECT_FALSE(Latin1ToWide(out, 4, "abcd"));  // needs 5 units with the terminator
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(Latin1ToWide(out, 1, ""));
  EXPECT_FALSE(Latin1ToWide(out, 4, nullptr));
  EXPECT_EQ(out[0], 0);
}

TEST(WideToLatin1, EmptiesTheWholeTextForAUnitAboveFF) {
  char out[8];
  const char16_t ok[] = {u'A', 0xE9, 0xFF, 0};
  EXPECT_TRUE(WideToLatin1(out, sizeof out, reinterpret_cast<const wchar16*>(ok)));
  EXPECT_STREQ(out, "A\xe9\xff");

  const char16_t wide[] = {u'A', u'B', 0x100, u'C', 0};
  EXPECT_FALSE(WideToLatin1(out, sizeof out, reinterpret_cast<const wchar16*>(wide)));
  EXPECT_STREQ(out, "");

  const char16_t longer[] = u"12345678";
  EXPECT_FALSE(WideToLatin1(out, sizeof out, reinterpret_cast<const wchar16*>(longer)));
  EXPECT_STREQ(out, "");
}

TEST(CopyWide, StaysInsideItsCapacity) {
  wchar16 out[4] = {9, 9, 9, 9};
  const char16_t src[] = u"abcdef";
  EXPECT_FALSE(CopyWide(out, 4, reinterpret_cast<const wchar16*>(src)));
  EXPECT_EQ(U(reinterpret_cast<char16_t*>(out)), u"abc");
  EXPECT_TRUE(CopyWide(out, 4, reinterpret_cast<const wchar16*>(u"ab")));
  EXPECT_EQ(U(reinterpret_cast<char16_t*>(out)), u"ab");
}

TEST(CopyNarrow, StaysInsideItsCapacity) {
  char out[4] = {9, 9, 9, 9};
  EXPECT_FALSE(CopyNarrow(out, 4, "abcdef"));
  EXPECT_STREQ(out, "abc");
  EXPECT_TRUE(CopyNarrow(out, 4, "ab"));
  EXPECT_STREQ(out, "ab");
  EXPECT_FALSE(CopyNarrow(out, 0, "ab"));
  EXPECT_STREQ(out, "ab");  // no room: nothing written
  EXPECT_FALSE(CopyNarrow(nullptr, 4, "ab"));
}

TEST(EqualsIgnoreAsciiCase, FoldsOnlyAToZOnBothSides) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool equal;
  } cases[] = {
      {u"Icons", u"icons", true},  {u"icons", u"Icons", true},  // either side may be upper
      {u"BIG", u"big", true},      {u"big", u"BIG", true},
      {u"z", u"Z", true},          {u"Z", u"z", true},          // both ends of the range
      {u"a", u"A", true},          {u"A", u"a", true},
      {u"Zeta", u"zeta", true},    {u"zeta", u"Zeta", true},
      // Neighbours of the ranges, 0x20 apart as a case pair is, are not folded.
      {u"@", u"`", false},         {u"`", u"@", false},
      {u"[", u"{", false},         {u"{", u"[", false},
      {u"\u00c9t\u00e9", u"\u00e9t\u00e9", false},  // É is not folded
      {u"icon", u"icons", false},  {u"icons", u"icon", false},
      {u"", u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a)) + " / " +
                 std::string(c.b, c.b + std::char_traits<char16_t>::length(c.b)));
    EXPECT_EQ(EqualsIgnoreAsciiCase(reinterpret_cast<const wchar16*>(c.a),
                                    reinterpret_cast<const wchar16*>(c.b)),
              c.equal);
  }
}

TEST(FormatDecimal, IsPlainSignedDecimal) {
  wchar16 out[12];
  struct Case {
    int32_t value;
    const char16_t* text;
  } cases[] = {{0, u"0"}, {5, u"5"}, {-1, u"-1"}, {16711680, u"16711680"},
               {INT32_MIN, u"-2147483648"}, {INT32_MAX, u"2147483647"}};
  for (const Case& c : cases) {
    FormatDecimal(out, 12, c.value);
    EXPECT_EQ(U(reinterpret_cast<char16_t*>(out)), U(c.text));
  }
}

TEST(JoinPath, NeverCutsAPathIntoAnotherName) {
  char out[13];
  EXPECT_TRUE(JoinPath(out, sizeof out, "C:\\", "a\\", "b", "\\1.png"));
  EXPECT_STREQ(out, "C:\\a\\b\\1.png");  // 12 characters and the terminator
  EXPECT_FALSE(JoinPath(out, sizeof out, "C:\\", "ab\\", "b", "\\1.png"));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(JoinPath(out, sizeof out, nullptr, "x"));
  EXPECT_STREQ(out, "x");
}

}  // namespace
