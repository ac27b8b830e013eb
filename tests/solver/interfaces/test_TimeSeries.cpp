#include "solver/interfaces/TimeSeries.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;

// The straight line of segment i, as the series evaluates it.
double line(const TimeSeries& s, int i, double t) {
  return (s.values[i + 1] - s.values[i]) * ((t - s.times[i]) / (s.times[i + 1] - s.times[i])) +
         s.values[i];
}

// Times 100, 1000, 3600 with values -2, -3.7, 0.1: the last segment ends on a value its line
// reaches only up to rounding, and any line continued past 3600 changes sign.
TEST(TimeSeries, HoldsTheLastValuePastTheLastTime) {
  ScratchDir dir;
  dir.write("series.txt", "3\n100 -2\n1000 -3.7\n3600 0.1\n");
  struct Case {
    const char* what;
    double t;
    int index;
    bool held; // the last pair's value exactly; otherwise the segment's line
  };
  const std::vector<Case> cases = {
      {"before the first time: the first segment extended backward", 0.0, 0, false},
      {"inside the first segment", 550.0, 0, false},
      {"inside the last segment", 2000.0, 1, false},
      {"at the last time: still the last segment's line", 3600.0, 1, false},
      {"just past the last time", 3600.0000001, 1, true},
      {"long after the last time", 6000.0, 1, true},
  };
  for (auto rule : {TimeSeries::KnotRule::AtKnot, TimeSeries::KnotRule::PastKnot}) {
    SCOPED_TRACE(rule == TimeSeries::KnotRule::AtKnot ? "hydrograph rule" : "limnigraph rule");
    TimeSeries s(dir.file("series.txt"), rule);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const int i = s.advance(c.t);
      EXPECT_EQ(i, c.index);
      EXPECT_EQ(s.valueAt(i, c.t), c.held ? 0.1 : line(s, i, c.t));
    }
  }
}

} // namespace
