// Thread-count cases of the OpenMP build: the time-step search must not depend on the number
// of threads, and the parallel flow step must agree with the one-thread (serial) order to
// rounding.

#include "solver/Globals.hpp"
#include "solver/SWE.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <omp.h>
#include <string>
#include <vector>

namespace {

using gridmesh::Grid;
using testsupport::ScratchDir;

// omp_set_num_threads changes the count for the whole process, so each test restores the count it
// found.
class Threads : public ::testing::Test {
protected:
  void SetUp() override { saved = omp_get_max_threads(); }
  void TearDown() override { omp_set_num_threads(saved); }
  int saved = 1;
};

// Per-cell initial depth and x discharge for the 35 cells of a 7 by 5 grid. h0 is stored into the
// model before the search.
struct Pattern {
  std::string what;
  double h0;
  // depth of cell j as a function of j (35 cells)
  double (*depth)(int j);
  double (*qx)(int j);
};

double none(int) { return 0.0; }

TEST_F(Threads, DtMinIsTheSameForAnyThreadCount) {
  const std::vector<Pattern> patterns = {
      {"dry-bound case, cell 0 wet", 3.0, [](int j) { return j % 3 == 0 ? 0.5 : 0.0; }, none},
      {"dry-bound case, cell 0 dry", 3.0, [](int j) { return j % 4 == 1 ? 0.5 : 0.0; }, none},
      {"dry-bound case, blocks all dry or all wet", 3.0, [](int j) { return j < 17 ? 0.0 : 0.5; },
       none},
      {"wet minimum below the bound, tied in two blocks", 3.0,
       [](int j) { return (j == 9 || j == 30) ? 2.0 : (j % 2 ? 0.3 : 0.0); },
       [](int j) { return (j == 9 || j == 30) ? 40.0 : 0.0; }},
      {"all wet, ties everywhere", 1.0, [](int) { return 1.0; }, none},
      {"dry start: no candidate", 0.0, [](int) { return 0.0; }, none},
  };
  ScratchDir dir;
  SWE m;
  Grid g;
  g.nx = 7;
  g.ny = 5;
  gridmesh::load(m, dir, g);
  m.calculateCharLengthMin();
  // b is charLengthMin / (2 sqrt(3 x 9.81)). For the dry-bound patterns, the search must return
  // exactly b with no cell (-1).
  const double b = m.charLengthMin / (2.0 * std::sqrt(3.0 * 9.81));
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.what);
    for (int j = 0; j < m.nCells; ++j) {
      m.cells[j]->U.set_values(p.depth(j), p.qx(j), 0.0);
    }
    m.h0 = p.h0;
    omp_set_num_threads(1);
    // The one-thread result is the reference. Every other count must equal it bit for bit and pick
    // the same cell, five times over, so that any outcome depending on scheduling shows up.
    const double one = m.dtMin();
    const int oneCell = m.minDtCell;
    for (int threads : {2, 3, 8, 13}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      omp_set_num_threads(threads);
      for (int repeat = 0; repeat < 5; ++repeat) {
        const double many = m.dtMin();
        EXPECT_EQ(many, one); // bit for bit
        EXPECT_EQ(m.minDtCell, oneCell);
      }
    }
    // rfind at position 0 tests whether the name starts with "dry-bound".
    if (p.what.rfind("dry-bound", 0) == 0) {
      EXPECT_EQ(one, b);
      EXPECT_EQ(oneCell, -1);
    }
    if (p.what == "wet minimum below the bound, tied in two blocks") {
      // Cells 9 and 30 tie for the minimum, and the lower index must be reported.
      EXPECT_EQ(oneCell, 9);
    }
    if (p.what == "all wet, ties everywhere") {
      EXPECT_EQ(oneCell, 0);
    }
    if (p.what == "dry start: no candidate") {
      // With no wet cell there is no candidate, and the step falls back to charLengthMin / 10.
      EXPECT_EQ(one, m.charLengthMin / 10.0);
    }
  }
}

struct State {
  std::vector<double> h, qx, qy;
};

// A dam break onto a shallower tail water in a walled channel, run with the given threads.
State damBreak(int threads, int steps) {
  // The thread count is set before the model is built so that every parallel loop of the run uses
  // it.
  omp_set_num_threads(threads);
  ScratchDir dir;
  SWE m;
  Grid g;
  g.nx = 40;
  g.ny = 6;
  g.dx = 0.5;
  g.right = "-2";
  gridmesh::load(m, dir, g);
  // Depth is 2 m upstream of the slanted line x = 8 + 0.3 y and 0.5 m downstream. The slant keeps
  // the front off the grid lines.
  gridmesh::setInitial(m, dir, [](double x, double y) { return x < 8.0 + 0.3 * y ? 2.0 : 0.5; });
  m.findH0();
  m.calculateCharLengthMin();
  Globals::t = 0.0;
  // Each step runs with 90% of the step the previous call returned, and the first comes from
  // dtMin.
  double dt = 0.9 * m.dtMin();
  for (int s = 0; s < steps; ++s) {
    Globals::dt = dt;
    dt = 0.9 * m.computeFlowStep();
    Globals::t += dt;
  }
  // Globals::t is reset so later tests do not start from this run's time.
  Globals::t = 0.0;
  State st;
  for (int j = 0; j < m.nCells; ++j) {
    st.h.push_back(m.cells[j]->U.h);
    st.qx.push_back(m.cells[j]->U.qx);
    st.qy.push_back(m.cells[j]->U.qy);
  }
  return st;
}

TEST_F(Threads, TheNonFiniteCellIsTheLowestForAnyThreadCount) {
  ScratchDir dir;
  SWE m;
  Grid g;
  g.nx = 7;
  g.ny = 5;
  gridmesh::load(m, dir, g);
  m.calculateCharLengthMin();
  for (int j = 0; j < m.nCells; ++j) {
    m.cells[j]->U.set_values(1.0, 0.0, 0.0);
  }
  m.h0 = 1.0;
  // Non-finite cells in several blocks; whichever thread enters the minimum first, cell 9 wins.
  m.cells[30]->U.h = std::nan("");
  m.cells[22]->U.qx = HUGE_VAL;
  m.cells[9]->U.qy = -HUGE_VAL;
  m.cells[34]->U.h = std::nan("");
  // 40 threads is more than the 35 cells, so some threads get no cell at all.
  for (int threads : {1, 2, 3, 8, 13, 40}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    omp_set_num_threads(threads);
    for (int repeat = 0; repeat < 5; ++repeat) {
      m.dtMin();
      EXPECT_EQ(m.nonFiniteCell, 9);
    }
  }
}

TEST_F(Threads, DamBreakAgreesWithTheSerialOrder) {
  const State serial = damBreak(1, 120);
  for (int threads : {3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const State parallel = damBreak(threads, 120);
    double moved = 0.0;
    for (std::size_t j = 0; j < serial.h.size(); ++j) {
      // The tolerance allows for sums taken in a different order rounding differently. Equality is
      // not required, unlike in the dtMin test.
      EXPECT_NEAR(parallel.h[j], serial.h[j], 1e-11);
      EXPECT_NEAR(parallel.qx[j], serial.qx[j], 1e-11);
      EXPECT_NEAR(parallel.qy[j], serial.qy[j], 1e-11);
      moved = std::max(moved, std::fabs(serial.qx[j]));
    }
    // Confirms the run did something: a serial x discharge above 0.5 shows the water moved.
    EXPECT_GT(moved, 0.5); // the dam did break
  }
}

} // namespace
