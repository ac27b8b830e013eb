/*
 * Tests the time-step and per-cell input code of the shallow-water model on small rows of unit
 * cells. dtMin takes the smallest wet-cell step, bounded from above by a still-water step of depth
 * h0 when h0 is set, and falls back to a tenth of charLengthMin when nothing is wet. Every test
 * first loads a mesh and calls calculateCharLengthMin, then sets the cell states and h0, and only
 * then calls dtMin. Further tests cover the lowest cell with a non-finite state, findH0, the bed,
 * friction and initial-condition readers with their fatal errors on short or bad files, and the
 * base flow step.
 */
#include "solver/CellSWE.hpp"
#include "solver/SWE.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gridmesh::Grid;
using testsupport::ScratchDir;

// One row of four unit squares: every characteristic length is 2 * 1 / 4 = 0.5.
void loadRow(SWE& m, const ScratchDir& dir) {
  // Default walls round the row; only the row's size is set here.
  Grid g;
  g.nx = 4;
  g.ny = 1;
  gridmesh::load(m, dir, g);
}

// minDtCell is -1 when no wet cell gives the result, as with the dry bound or the dry fallback.
struct DtCase {
  std::string what;
  std::vector<double> h; // depth per cell, discharge qx per cell below
  std::vector<double> qx;
  double h0;
  double expected;
  int minDtCell;
};

// The wet step for a characteristic length of 0.5: 0.5 / (|q / h| + sqrt(g h)); for h = 4 and q =
// 0 that is 0.5 / 6.264, about 0.0798.
double wetDt(double h, double q) { return 0.5 / (std::fabs(q) / h + std::sqrt(h * 9.81)); }
// The dry bound is half the still-water step of depth h0: bound(4) = 0.5 / (2 * 6.264), about
// 0.0399, below wetDt(1, 0), about 0.160.
double bound(double h0) { return 0.5 / (2.0 * std::sqrt(h0 * 9.81)); }

TEST(PhysicalModel, DtMinCases) {
  // The first case ties cells 1 and 3 at h = 4 and expects cell 1. In the fast case, wetDt(4,
  // 100), about 0.016, beats bound(4), about 0.040. At h = h0 = 1e-4 everything is dry and the
  // result is 0.05, although bound(1e-4) would be about 8.
  const std::vector<DtCase> cases = {
      {"all wet: the smallest value, its lowest index",
       {1, 4, 2, 4},
       {0, 0, 0, 0},
       4.0,
       wetDt(4, 0),
       1},
      {"initially dry domain", {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0, 0.05, -1},
      {"dry cells, bound below every wet value, cell 0 dry",
       {0, 1, 0, 1},
       {0, 0, 0, 0},
       4.0,
       bound(4.0),
       -1},
      {"dry cells, bound below every wet value, cell 0 wet",
       {1, 0, 1, 0},
       {0, 0, 0, 0},
       4.0,
       bound(4.0),
       -1},
      {"no wet cell, h0 above ZERO_DEPTH: the bound",
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       1.0,
       bound(1.0),
       -1},
      {"a fast wet cell below the bound", {0, 4, 0, 1}, {0, 100, 0, 0}, 4.0, wetDt(4, 100), 1},
      {"wet cells appearing in a dry start: no bound",
       {0, 0.5, 0, 0},
       {0, 0.2, 0, 0},
       0.0,
       wetDt(0.5, 0.2),
       1},
      {"depth exactly ZERO_DEPTH is dry", {1e-4, 1e-4, 1e-4, 1e-4}, {0, 0, 0, 0}, 1e-4, 0.05, -1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    SWE m;
    loadRow(m, dir);
    m.calculateCharLengthMin();
    // The expected values above are built on a length of 0.5, so the run stops here if the length
    // differs.
    ASSERT_EQ(m.charLengthMin, 0.5);
    for (int j = 0; j < 4; ++j) {
      // The three-value form sets h, qx and qy.
      m.cells[j]->U.set_values(k.h[j], k.qx[j], 0.0);
    }
    m.h0 = k.h0;
    // EXPECT_DOUBLE_EQ allows a few units in the last place, since dtMin and the helpers may round
    // differently.
    EXPECT_DOUBLE_EQ(m.dtMin(), k.expected);
    EXPECT_EQ(m.minDtCell, k.minDtCell);
  }
}

// A non-finite value in any of h, qx, qy or hs marks a cell, and the lowest such index is kept,
// even for a dry cell.
TEST(PhysicalModel, DtMinNamesTheLowestCellWhoseStateIsNotFinite) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  struct Case {
    std::string what;
    std::vector<std::vector<double>> U; // h, qx, qy, hs per cell
    int expected;
  };
  const std::vector<Case> cases = {
      {"every value finite", {{1, 0, 0, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}, -1},
      {"huge but finite values",
       {{1e308, -1e308, 1e308, 1e308}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
       -1},
      {"a NaN depth", {{1, 0, 0, 0}, {1, 0, 0, 0}, {nan, 0, 0, 0}, {1, 0, 0, 0}}, 2},
      {"an infinite qx after a NaN qy",
       {{1, 0, 0, 0}, {1, 0, nan, 0}, {1, 0, 0, 0}, {1, inf, 0, 0}},
       1},
      {"an infinite depth in the first and last cells",
       {{inf, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {-inf, 0, 0, 0}},
       0},
      {"a NaN layer", {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, nan}}, 3},
      {"a NaN discharge in a dry cell",
       {{1, 0, 0, 0}, {0, nan, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
       1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    SWE m;
    loadRow(m, dir);
    m.calculateCharLengthMin();
    for (int j = 0; j < 4; ++j) {
      const std::vector<double>& u = k.U[static_cast<std::size_t>(j)];
      // The six-value form sets h, qx, qy and hs, with the last two fields at 0.
      m.cells[j]->U.set_values(u[0], u[1], u[2], u[3], 0.0, 0.0);
    }
    // findH0 must run after the states are set, since dtMin uses h0.
    m.findH0();
    m.dtMin();
    EXPECT_EQ(m.nonFiniteCell, k.expected);
  }
}

// The bound meets 0.05 where 0.5 / (2 sqrt(9.81 h0)) = 0.05, that is sqrt(9.81 h0) = 5 and h0 = 25
// / 9.81.
TEST(PhysicalModel, DryBoundAgainstTheTenthOfTheLength) {
  // Above h0 = 25 / 9.81 the bound is below charLengthMin / 10, under it above.
  EXPECT_LT(bound(25.0 / 9.81 * 1.01), 0.05);
  EXPECT_GT(bound(25.0 / 9.81 * 0.99), 0.05);
  ScratchDir dir;
  SWE m;
  loadRow(m, dir);
  m.calculateCharLengthMin();
  m.h0 = 25.0 / 9.81 * 0.99; // every cell dry
  // Just under that h0 the bound is above 0.05, yet dtMin still returns the bound rather than the
  // tenth of the length.
  EXPECT_DOUBLE_EQ(m.dtMin(), bound(m.h0));
}

// With no cells, charLengthMin stays at its start of 1e20 and dtMin gives a tenth of it.
TEST(PhysicalModel, EmptyModel) {
  SWE m;
  m.findH0();
  m.calculateCharLengthMin();
  EXPECT_EQ(m.h0, 0.0);
  EXPECT_EQ(m.charLengthMin, 1e20);
  EXPECT_EQ(m.dtMin(), 1e19);
  EXPECT_EQ(m.minDtCell, -1);
}

TEST(PhysicalModel, FindH0AndCharLengthMin) {
  ScratchDir dir;
  SWE m;
  Grid g;
  g.nx = 3;
  g.ny = 1;
  g.dx = 2.0; // 2 x 1 rectangles: 2 * 2 / 6
  gridmesh::load(m, dir, g);
  m.findH0();
  EXPECT_EQ(m.h0, 0.0);
  // h0 is not updated by writing depths; findH0 must run again, and it takes the largest depth,
  // 2.5 rather than 0.7.
  m.cells[1]->U.h = 2.5;
  m.cells[2]->U.h = 0.7;
  m.findH0();
  m.calculateCharLengthMin();
  EXPECT_EQ(m.h0, 2.5);
  EXPECT_DOUBLE_EQ(m.charLengthMin, 4.0 / 6.0);
}

// Records are read by whitespace, not by line, and extra values after the last cell are ignored.
TEST(PhysicalModel, PerCellFiles) {
  ScratchDir dir;
  SWE m;
  loadRow(m, dir);
  // Fixed bed level first, then the initial levels measured from it; extra records ignored.
  gridmesh::applyCellFile(m, dir, "bed.txt", "0.5 1\n2\n-1\n99 99\n",
                          &PhysicalModel::setFixedBedLevel);
  // Friction values may be split by tabs or spaces; the trailing 7 is left unread.
  gridmesh::applyCellFile(m, dir, "friction.txt", "0.01\t0.02 0.03 0.04 7",
                          &PhysicalModel::setFriction);
  // Each initial record is a water level, qx and qy; the depth is the level less the bed. For
  // example, 2.0 - 0.5 = 1.5 and 1.5 - 1.0 = 0.5, while 1.0 lies below the bed of 2.0, so cell 2
  // is dry with depth 0.
  gridmesh::applyCellFile(m, dir, "initial.txt", "2.0 0.1 0.2\n1.5\n0.3\n0.4\n1.0 0 0 0.5 5 5 junk",
                          &PhysicalModel::setHydrodynamicConditions);
  const std::vector<double> zbr = {0.5, 1.0, 2.0, -1.0};
  const std::vector<double> h = {1.5, 0.5, 0.0, 1.5};
  const std::vector<double> n = {0.01, 0.02, 0.03, 0.04};
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE("cell " + std::to_string(j));
    EXPECT_EQ(m.cells[j]->zbr, zbr[j]);
    EXPECT_EQ(m.cells[j]->U.h, h[j]);
    EXPECT_EQ(m.cells[j]->friction, n[j]);
  }
  EXPECT_EQ(m.cells[0]->U.qx, 0.1);
  EXPECT_EQ(m.cells[1]->U.qy, 0.4);
  EXPECT_EQ(m.cells[2]->U.qx, 0.0); // dry: discharges dropped
  EXPECT_EQ(m.cells[3]->U.qy, 5.0);
}

struct ShortFile {
  std::string what;
  std::string name;
  std::string text;
  // The reader is any PhysicalModel member taking the opened file, so one case table covers all
  // three readers.
  void (PhysicalModel::*reader)(std::ifstream&);
  std::string message;
};

TEST(PhysicalModelDeathTest, ShortOrBadPerCellFilesStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The cell in each message is the first record that cannot be completed. Three friction values
  // leave cell 3 short, and eight initial numbers fill cells 0 and 1 (three each) with only two
  // left for cell 2.
  const std::vector<ShortFile> cases = {
      {"friction file one record short", "friction_short.txt", "0.01 0.02 0.03",
       &PhysicalModel::setFriction,
       "Error: .*friction_short.txt, cell 3: expected a number, the file ends \\(records are "
       "counted from 0, one per cell\\)"},
      {"bed level token that is no number", "bed_bad.txt", "1 2 x 4",
       &PhysicalModel::setFixedBedLevel, "bed_bad.txt, cell 2: expected a number, read \"x\""},
      {"initial conditions cut inside a record", "initial_cut.txt", "1 0 0 1 0 0 1 0",
       &PhysicalModel::setHydrodynamicConditions, "initial_cut.txt, cell 2: expected a number"},
      {"empty initial-conditions file", "initial_empty.txt", "",
       &PhysicalModel::setHydrodynamicConditions, "initial_empty.txt, cell 0"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The whole setup runs inside the child, so the stop ends only the child.
    EXPECT_EXIT(
        {
          ScratchDir dir;
          SWE m;
          loadRow(m, dir);
          gridmesh::applyCellFile(m, dir, k.name, k.text, k.reader);
        },
        ::testing::ExitedWithCode(255), k.message);
  }
}

TEST(PhysicalModel, BaseFlowStepBelongsToNoModel) {
  // Bare overrides only buildCells, leaving computeFlowStep as the base class has it.
  struct Bare : PhysicalModel {
    void buildCells(std::ifstream&) override {}
  } bare;
  testing::internal::CaptureStdout();
  EXPECT_EQ(bare.computeFlowStep(), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "I am in PhysicalModel::computeFlowStep(), this is not correct!\n");
}

} // namespace
