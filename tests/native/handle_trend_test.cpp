#include "tools/soak/handle_trend.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Eleven readings a tenth of a run apart, as the soak takes them: handles at the start
// plus what `gained(tenth)` says had been gained by then.
template <typename Gained>
HandleReadings Tenths(Gained gained) {
  HandleReadings readings;
  for (int tenth = 0; tenth <= 10; ++tenth) readings.push_back({tenth * 360, 79 + gained(tenth)});
  return readings;
}

TEST(HandleTrend, AHandleMadeOnceWhereverItComesMovesTheLineByAtMost1Point4) {
  for (int at = 1; at <= 10; ++at) {
    SCOPED_TRACE("made at tenth " + std::to_string(at));
    const double rise = FittedRise(Tenths([at](int t) { return t >= at ? 1 : 0; }));
    EXPECT_GT(rise, 0);
    EXPECT_LE(rise, 1.37);
  }
}

TEST(HandleTrend, GrowthThatGoesOnFailsAndHandlesMadeOncePass) {
  struct Case {
    const char* what;
    HandleReadings readings;
    bool passes;
  } cases[] = {
      {"flat", Tenths([](int) { return 0; }), true},
      {"one made at the end", Tenths([](int t) { return t == 10 ? 1 : 0; }), true},
      {"two made once, both mid-run", Tenths([](int t) { return t >= 5 ? 2 : 0; }), true},
      {"two made once, apart", Tenths([](int t) { return (t >= 2) + (t >= 7); }), true},
      {"one gone and back", Tenths([](int t) { return t == 4 ? -1 : 0; }), true},
      // A handle kept by each of three dialogs, at 500, 1500 and 2500 s of an hour.
      {"one per dialog, three", Tenths([](int t) { return (t >= 2) + (t >= 5) + (t >= 7); }),
       false},
      {"one a tenth", Tenths([](int t) { return t; }), false},
      {"a burst of ten, once, mid-run", Tenths([](int t) { return t >= 5 ? 10 : 0; }), false},
      {"fewer at the end than at the start", Tenths([](int t) { return -t; }), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FittedRise(c.readings) < AllowedHandleRise, c.passes) << FittedRise(c.readings);
  }
}

TEST(HandleTrend, ReadingsUnevenlySpacedAndTooFewForALine) {
  // The end reading a few seconds after the last tenth: the line still spans the run.
  EXPECT_NEAR(FittedRise({{0, 0}, {100, 100}, {200, 200}, {205, 205}}), 205, 1e-9);
  EXPECT_EQ(FittedRise({}), 0);
  EXPECT_EQ(FittedRise({{0, 79}}), 0);
  EXPECT_EQ(FittedRise({{0, 79}, {0, 81}}), 2);
}

}  // namespace
