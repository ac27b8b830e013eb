/*
 * Checks the hydrograph boundary. At construction it reads a count followed by that many
 * time-discharge pairs. On each Flux call it takes the discharge at Globals::t by linear
 * interpolation and applies it as a discharge boundary. Each case sets the shared global time,
 * clears the cell's accumulator and calls Flux, so every test puts Globals::t back to 0 when it
 * ends. A badly formed file must end the process during construction, with status 255 and a
 * message that names the file.
 */
#include "solver/CellSWE.hpp"
#include "solver/Globals.hpp"
#include "solver/interfaces/HydroBCDischarge.hpp"
#include "solver/interfaces/HydroBCHydrograph.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;

struct SeriesCase {
  std::string what;
  double t;
  double Q;
  int index;
};

// Times 0, 10, 30 with discharges 0, 5, -5; the time only moves forward within one series.
// Past the last time the series holds its last value.
TEST(HydroBCHydrograph, InterpolatesAndMovesOnAtAKnot) {
  ScratchDir dir;
  // Tokens may be separated by spaces, tabs or newlines. Worked values: t = 4 gives 0 + 4/10 * 5 =
  // 2, t = 20 gives 5 + 10/20 * (-10) = 0, and t = -2 extends the first slope back to -1.
  dir.write("hydro.txt", "3\n0 0\n10\t5\n30 -5\n");
  MeshNode n1(0.0, 0.0, 0.0);
  MeshNode n2(0.0, 1.0, 0.0);
  CellSWE cell;
  HydroBCHydrograph bc(cell, n1, n2, dir.file("hydro.txt"));
  ASSERT_EQ(bc.series.times.size(), 3u);
  const std::vector<SeriesCase> cases = {
      {"before the first time: first segment extended", -2.0, -1.0, 0},
      {"between knots", 4.0, 2.0, 0},
      {"at a knot: the knot value exactly, next segment", 10.0, 5.0, 1},
      {"second segment", 20.0, 0.0, 1},
      {"at the last knot: last segment kept", 30.0, -5.0, 1},
      {"past the last knot: the last value held", 40.0, -5.0, 1},
      {"long after the last knot", 1e6, -5.0, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Globals::t = k.t;
    // Flux adds into fluxBalance, so the accumulator is zeroed before each case to check that case
    // alone.
    cell.fluxBalance.set_values(0.0, 0.0, 0.0);
    bc.Flux();
    // Reaching the knot at t = 10 already moves the index on to 1.
    EXPECT_EQ(bc.series.currentIndex, k.index);
    EXPECT_NEAR(bc.Q, k.Q, 1e-12);
    EXPECT_EQ(bc.Qt, 0.0);
    // Dry cell: the mass of an inflow only, L = 1; an outflow passes nothing.
    EXPECT_NEAR(cell.fluxBalance.h, k.Q > 0.0 ? 0.0 : -k.Q, 1e-12);
  }
  Globals::t = 10.0;
  // A new object starts at index 0, so this checks that its first call at t = 10 also lands
  // exactly on the knot value, without first passing through earlier times.
  HydroBCHydrograph fresh(cell, n1, n2, dir.file("hydro.txt"));
  fresh.Flux();
  EXPECT_EQ(fresh.Q, 5.0); // exactly at the knot
  Globals::t = 0.0;
}

TEST(HydroBCHydrograph, ActsAsTheDischargeBoundaryOfItsCurrentValue) {
  ScratchDir dir;
  // The count and both pairs sit on one line. At t = 4 the value is 4/10 * (-5) = -2, which is the
  // constant discharge compared below.
  dir.write("hydro.txt", "2 0 0 10 -5");
  MeshNode n1(3.0, 0.0, 0.0);
  MeshNode n2(0.0, 4.0, 0.0);
  CellSWE a, b;
  a.U.set_values(1.2, 0.3, -0.7);
  b.U.set_values(1.2, 0.3, -0.7);
  Globals::t = 4.0;
  HydroBCHydrograph series(a, n1, n2, dir.file("hydro.txt"));
  // Both boundaries get the same cell state, so equal accumulators show the series does nothing
  // beyond picking Q.
  HydroBCDischarge constant(b, n1, n2, -2.0);
  series.Flux();
  constant.Flux();
  EXPECT_EQ(series.Q, -2.0);
  EXPECT_EQ(a.fluxBalance.h, b.fluxBalance.h);
  EXPECT_EQ(a.fluxBalance.qx, b.fluxBalance.qx);
  EXPECT_EQ(a.fluxBalance.qy, b.fluxBalance.qy);
  Globals::t = 0.0;
}

struct BadFile {
  std::string what;
  std::string content; // empty: the file is not created
  std::string message;
};

TEST(HydroBCHydrographDeathTest, BadFilesStopAtSetUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<BadFile> cases = {
      {"missing file", "", "cannot open file .*nofile.txt for input"},
      {"negative count", "-2 0 0 1 1", "bad.txt: the number of pairs -2 is negative"},
      {"one pair", "1 0 3", "bad.txt: a time series needs at least 2 pairs"},
      {"count not a number", "two 0 0 1 1", "bad.txt: expected the number of pairs"},
      {"file shorter than its count", "3 0 0 10 1", "bad.txt, pair 2: expected the time.*ends"},
      {"token not a number", "2 0 0 10 x", "bad.txt, pair 1: expected the value.*\"x\""},
      {"times not increasing", "3 0 0 10 1 10 2", "bad.txt, pair 2: time 10 does not come after"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    // This path is used when no file is written, so the constructor meets a name that does not
    // exist.
    std::string name = dir.file("nofile.txt");
    if (!k.content.empty()) {
      dir.write("bad.txt", k.content);
      name = dir.file("bad.txt");
    }
    MeshNode n1(0.0, 0.0, 0.0);
    MeshNode n2(0.0, 1.0, 0.0);
    CellSWE cell;
    EXPECT_EXIT(HydroBCHydrograph(cell, n1, n2, name), ::testing::ExitedWithCode(255), k.message);
  }
}

} // namespace
