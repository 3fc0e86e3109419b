#include "core/label_bits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The setting's values as the INI file holds them, so that a change of a bit's value
// shows here as well as in the label.
TEST(LabelContent, HiddenWinsOverTheTitleAndTheTitleOverTheUptime) {
  struct Case {
    int labelData;
    LabelContent shown;
  } cases[] = {
      {0, LabelLeftAlone},   {1, LabelShowsUptime}, {2, LabelShowsTitle},
      {3, LabelShowsTitle},  {4, LabelEmptied},     {5, LabelEmptied},
      {6, LabelEmptied},     {7, LabelEmptied},     {8, LabelLeftAlone},  // no meaning
      {0x19, LabelShowsUptime}, {-1, LabelEmptied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("labelData " + std::to_string(c.labelData));
    EXPECT_EQ(LabelContentFor(c.labelData), c.shown);
  }
}

TEST(LabelChecks, EachBoxShowsItsOwnBit) {
  struct Case {
    int labelData;
    bool title, uptime, hidden;
  } cases[] = {
      {0, false, false, false}, {1, false, true, false}, {2, true, false, false},
      {3, true, true, false},   {4, false, false, true}, {5, false, true, true},
      {6, true, false, true},   {7, true, true, true},   {8, false, false, false},
      {-1, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("labelData " + std::to_string(c.labelData));
    LabelChecks checks = LabelChecksFor(c.labelData);
    EXPECT_EQ(checks.title, c.title);
    EXPECT_EQ(checks.uptime, c.uptime);
    EXPECT_EQ(checks.hidden, c.hidden);
  }
}

TEST(LabelChecks, OkGivesBackWhatAnUntouchedDialogShowed) {
  struct Case {
    int labelData;
    int afterOk;
  } cases[] = {
      {1, 1}, {6, 6}, {5, 5}, {2, 2},
      {4, 0},   // no radio button: the old value flipped by the checked box
      {0, 0},
      {3, 2},   // both radio buttons shown: the title one wins
      {7, 6},
      {0x11, 1}, {0x18, 0x18},  // unknown bits survive only without a radio button
      {0x1C, 0x18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("labelData " + std::to_string(c.labelData));
    EXPECT_EQ(LabelDataFromChecks(LabelChecksFor(c.labelData), c.labelData), c.afterOk);
  }
}

TEST(LabelChecks, OkAfterTheUserChangedTheBoxes) {
  struct Case {
    int old;
    LabelChecks checks;
    int afterOk;
  } cases[] = {
      {4, {false, false, false}, 4},  // hide cleared by the user: the old bit stays
      {0, {false, false, true}, 4},   // hide checked by the user
      {0, {true, false, true}, 6},
      {4, {true, false, true}, 6},
      {1, {true, false, false}, 2},
      {2, {false, true, false}, 1},
      {6, {false, true, false}, 1},   // radio picked, hide cleared: hidden goes
      {5, {false, true, true}, 5},
      {1, {false, true, true}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("old " + std::to_string(c.old));
    EXPECT_EQ(LabelDataFromChecks(c.checks, c.old), c.afterOk);
  }
}

}  // namespace
