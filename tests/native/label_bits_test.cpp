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

}  // namespace
