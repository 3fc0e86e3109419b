#include "ui/menu_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void ExpectMenu(const MenuSettings& s, const unsigned (&flags)[MenuEntryCount]) {
  static const char* const texts[MenuEntryCount] = {
      "Kestrune Settings...", "Update Now", "About Kestrune", "", "Show Title",
      "Show Leading Zeros", "", "Show Title at Docklet Label", "Show Uptime at Docklet Label",
      "Hide Docklet Label"};
  MenuEntry entries[MenuEntryCount];
  BuildMenuEntries(s, entries);
  for (int i = 0; i < MenuEntryCount; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    EXPECT_EQ(entries[i].id, unsigned(i + 1));
    EXPECT_EQ(entries[i].flags, flags[i]);
    EXPECT_STREQ(entries[i].text, texts[i]);
  }
}

const unsigned C = MenuFlagChecked, S = MenuFlagSeparator, U = MenuFlagString;

TEST(MenuEntries, MarksMirrorTheSettingsAsTheyAre) {
  struct Case {
    MenuSettings settings;
    unsigned flags[MenuEntryCount];
  } cases[] = {
      {{0, 0, 0}, {U, U, U, S, U, U, S, U, U, U}},
      {{1, 0, 1}, {U, U, U, S, C, U, S, U, C, U}},
      {{5, -1, 2}, {U, U, U, S, C, C, S, C, U, U}},  // any nonzero flag counts as on
      {{0, 1, 4}, {U, U, U, S, U, C, S, U, U, C}},
      {{0, 0, 3}, {U, U, U, S, U, U, S, C, C, U}},   // both label entries can be checked
      {{0, 0, 7}, {U, U, U, S, U, U, S, C, C, C}},
      {{0, 0, 8}, {U, U, U, S, U, U, S, U, U, U}},   // bits of no meaning mark nothing
      {{0, 0, -1}, {U, U, U, S, U, U, S, C, C, C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("labelData " + std::to_string(c.settings.labelData));
    ExpectMenu(c.settings, c.flags);
  }
}

TEST(MenuChoice, ChangesTheSettingsAndStartsAnUpdate) {
  struct Case {
    MenuSettings before;
    int id;
    MenuSettings after;
  } cases[] = {
      {{1, 0, 1}, MenuShowTitle, {0, 0, 1}},
      {{0, 0, 1}, MenuShowTitle, {1, 0, 1}},
      {{5, 0, 1}, MenuShowTitle, {0, 0, 1}},   // a nonzero value from the file turns off
      {{-3, 0, 1}, MenuShowTitle, {0, 0, 1}},
      {{1, 0, 1}, MenuShowLeadingZeros, {1, 1, 1}},
      {{1, 9, 1}, MenuShowLeadingZeros, {1, 0, 1}},
      {{1, 0, 4}, MenuLabelTitle, {1, 0, 6}},
      {{1, 0, 4}, MenuLabelUptime, {1, 0, 5}},
      {{1, 0, 4}, MenuHideLabel, {1, 0, 0}},
      {{1, 0, 3}, MenuLabelTitle, {1, 0, 2}},
      {{1, 0, 3}, MenuLabelUptime, {1, 0, 1}},
      {{1, 0, 2}, MenuHideLabel, {1, 0, 6}},
      {{1, 0, 6}, MenuHideLabel, {1, 0, 2}},
      {{1, 0, 1}, MenuLabelTitle, {1, 0, 2}},
      {{1, 0, 7}, MenuLabelUptime, {1, 0, 5}},
      {{1, 0, 0}, MenuLabelUptime, {1, 0, 1}},
      {{1, 0, 0x19}, MenuLabelTitle, {1, 0, 2}},   // unknown bits go with the content bits
      {{1, 0, 0x19}, MenuHideLabel, {1, 0, 0x1D}}, // but stay when only hiding flips
      {{1, 0, 1}, MenuUpdateNow, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " from labelData " +
                 std::to_string(c.before.labelData) + ", showTitle " +
                 std::to_string(c.before.showTitle));
    MenuOutcome out = ApplyMenuChoice(c.before, c.id);
    EXPECT_EQ(out.settings.showTitle, c.after.showTitle);
    EXPECT_EQ(out.settings.showLeadingZeros, c.after.showLeadingZeros);
    EXPECT_EQ(out.settings.labelData, c.after.labelData);
    EXPECT_TRUE(out.startUpdate);
    EXPECT_FALSE(out.openConfigure);
    EXPECT_FALSE(out.openAbout);
  }
}

TEST(MenuChoice, ShowTitleTwiceFromFiveGivesZeroThenOne) {
  MenuOutcome first = ApplyMenuChoice({5, 0, 1}, MenuShowTitle);
  MenuOutcome second = ApplyMenuChoice(first.settings, MenuShowTitle);
  EXPECT_EQ(first.settings.showTitle, 0);
  EXPECT_EQ(second.settings.showTitle, 1);
}

TEST(MenuChoice, DialogsSeparatorsAndNoChoiceLeaveSettingsAndStartNoUpdate) {
  struct Case {
    int id;
    bool configure;
    bool about;
  } cases[] = {
      {MenuConfigure, true, false}, {MenuAbout, false, true},  {0, false, false},
      {MenuFirstSeparator, false, false}, {MenuSecondSeparator, false, false},
      {11, false, false}, {-1, false, false}, {0x7FFFFFFF, false, false},
  };
  const MenuSettings before = {5, 7, 0x13};
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    MenuOutcome out = ApplyMenuChoice(before, c.id);
    EXPECT_EQ(out.settings.showTitle, 5);
    EXPECT_EQ(out.settings.showLeadingZeros, 7);
    EXPECT_EQ(out.settings.labelData, 0x13);
    EXPECT_FALSE(out.startUpdate);
    EXPECT_EQ(out.openConfigure, c.configure);
    EXPECT_EQ(out.openAbout, c.about);
  }
}

}  // namespace
