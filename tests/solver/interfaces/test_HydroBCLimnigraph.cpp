/*
 * Checks the limnigraph boundary. At construction it reads time-level pairs. On each Flux call it
 * takes the level etaB at Globals::t by linear interpolation and then acts as the fixed-level
 * boundary with that level. Unlike the hydrograph, its index stays on the earlier segment while t
 * equals a knot. Each test restores the shared global time to 0 before it ends.
 */
#include "solver/CellSWE.hpp"
#include "solver/Globals.hpp"
#include "solver/interfaces/HydroBCLimnigraph.hpp"
#include "solver/interfaces/HydroBCWaterLevel.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;

struct SeriesCase {
  std::string what;
  double t;
  double etaB;
  int index;
};

// Times 0, 10, 30 with levels 1, 2, 1.5: a knot is passed only once t is beyond it.
TEST(HydroBCLimnigraph, InterpolatesAndMovesOnPastAKnot) {
  ScratchDir dir;
  // Worked values: t = -5 gives 1 + (-5)/10 * 1 = 0.5, t = 4 gives 1.4, and t = 12 gives 2 + 2/20
  // * (-0.5) = 1.95.
  dir.write("limni.txt", "3 0 1\n10 2\n30 1.5\n");
  MeshNode n1(0.0, 0.0, 0.0);
  MeshNode n2(0.0, 1.0, 0.0);
  CellSWE cell; // dry, bed at 0
  HydroBCLimnigraph bc(cell, n1, n2, dir.file("limni.txt"));
  const std::vector<SeriesCase> cases = {
      {"before the first time: first segment extended", -5.0, 0.5, 0},
      {"between knots", 4.0, 1.4, 0},
      {"at a knot: still on the segment before", 10.0, 2.0, 0},
      {"just past the knot", 12.0, 1.95, 1},
      {"at the last knot", 30.0, 1.5, 1},
      {"past the last knot: the last value held", 50.0, 1.5, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Globals::t = k.t;
    // Cleared before each case because Flux accumulates into fluxBalance.
    cell.fluxBalance.set_values(0.0, 0.0, 0.0);
    bc.Flux();
    EXPECT_EQ(bc.series.currentIndex, k.index);
    EXPECT_NEAR(bc.etaB, k.etaB, 1e-12);
    // Dry cell: water enters with hB sqrt(9.81 hB), L = 1.
    EXPECT_NEAR(cell.fluxBalance.h, k.etaB * std::sqrt(9.81 * k.etaB), 1e-12);
  }
  Globals::t = 0.0;
}

TEST(HydroBCLimnigraph, ActsAsTheLevelBoundaryOfItsCurrentValue) {
  ScratchDir dir;
  // At t = 5 the level is 1 + 5/10 * 2 = 2, which matches the constant level boundary below.
  dir.write("limni.txt", "2 0 1 10 3");
  MeshNode n1(3.0, 0.0, 0.0);
  MeshNode n2(0.0, 4.0, 0.0);
  CellSWE a, b;
  a.U.set_values(1.2, 0.3, -0.7);
  b.U.set_values(1.2, 0.3, -0.7);
  Globals::t = 5.0;
  HydroBCLimnigraph series(a, n1, n2, dir.file("limni.txt"));
  HydroBCWaterLevel constant(b, n1, n2, 2.0);
  series.Flux();
  constant.Flux();
  EXPECT_EQ(series.etaB, 2.0);
  EXPECT_EQ(a.fluxBalance.h, b.fluxBalance.h);
  EXPECT_EQ(a.fluxBalance.qx, b.fluxBalance.qx);
  EXPECT_EQ(a.fluxBalance.qy, b.fluxBalance.qy);
  Globals::t = 0.0;
}

TEST(HydroBCLimnigraphDeathTest, BadFilesStopAtSetUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  // The third time, 5, comes before the second, 10, so set-up must stop at pair 2.
  dir.write("back.txt", "3 0 1 10 2 5 3");
  MeshNode n1(0.0, 0.0, 0.0);
  MeshNode n2(0.0, 1.0, 0.0);
  CellSWE cell;
  EXPECT_EXIT(HydroBCLimnigraph(cell, n1, n2, dir.file("missing.txt")),
              ::testing::ExitedWithCode(255), "cannot open file .*missing.txt for input");
  EXPECT_EXIT(HydroBCLimnigraph(cell, n1, n2, dir.file("back.txt")), ::testing::ExitedWithCode(255),
              "back.txt, pair 2: time 5 does not come after");
}

} // namespace
