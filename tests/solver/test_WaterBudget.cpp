#include "solver/CellSWE.hpp"
#include "solver/Globals.hpp"
#include "solver/SWE.hpp"
#include "solver/SWE_Exner.hpp"
#include "solver/interfaces/HydroFluxLHLLC.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"
#include "solver/interfaces/WaterBudget.hpp"
#include "tests/solver/CellFixture.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif
#include <memory>
#include <vector>

namespace {

using gridmesh::Grid;
using testsupport::ScratchDir;

// A row of five 1 m squares on a flat bed, walls along the sides and at x = 0, free outflow at
// x = 5. Cells 0 and 1 hold 1 m of still water; cells 2 to 4 a film of `film` m running along
// +x at `speed` m/s: a film of 2 cm at 5 m/s loses more water in a step of 0.5 s than it holds.
template <class Model> struct Row {
  ScratchDir dir;
  Model m;
  explicit Row(double film = 0.02, double speed = 5.0) {
    Globals_Sed::g_d50 = 0.002;
    Globals_Sed::g_sedimentsDensity = 2.65;
    Globals_Sed::g_sedimentsPorosity = 0.4;
    Grid g;
    g.nx = 5;
    g.ny = 1;
    g.right = "-2";
    gridmesh::load(m, dir, g);
    for (int j = 0; j < m.nCells; ++j) {
      ComputationalCell& c = *m.cells[j];
      const double h = j >= 2 ? film : 1.0;
      c.U.set_values(h, j >= 2 ? speed * film : 0.0, 0.0, 0.1, 0.0, 0.0);
      c.waterLevel = h + c.zbr;
    }
  }
  // The vectors interface k applied: subtracted from its first cell, added to its second.
  std::pair<HydraulicVariableSWE, HydraulicVariableSWE> vectors(int k) const {
    const GenericInterface* f = m.interfaces[k];
    if (const auto* a = dynamic_cast<const HydroFluxLHLLC*>(f)) {
      return {a->fluxL, a->fluxR};
    }
    if (const auto* b = dynamic_cast<const SedFluxCLHLLC*>(f)) {
      return {b->fluxL, b->fluxR};
    }
    return {f->flux, HydraulicVariableSWE{}};
  }
  // The water volume that leaves cell j in a step dt, from the interfaces' vectors.
  double outgoing(int j, double dt) const {
    const ComputationalCell* c = m.cells[j];
    double out = 0.0;
    for (int k = 0; k < m.nInterfaces; ++k) {
      const double F = vectors(k).first.h;
      if (m.interfaces[k]->leftCell == c && F > 0.0) {
        out += F;
      } else if (m.interfaces[k]->rightCell == c && F < 0.0) {
        out -= F;
      }
    }
    return dt * out;
  }
  // Mass and x momentum of every interface's first vector, in interface order.
  std::vector<double> fluxValues() const {
    std::vector<double> v;
    for (int k = 0; k < m.nInterfaces; ++k) {
      v.push_back(vectors(k).first.h);
      v.push_back(vectors(k).first.qx);
    }
    return v;
  }
  // Mass and x momentum of every cell's accumulator, in cell order.
  std::vector<double> balanceValues() const {
    std::vector<double> v;
    for (int j = 0; j < m.nCells; ++j) {
      v.push_back(m.cells[j]->fluxBalance.h);
      v.push_back(m.cells[j]->fluxBalance.qx);
    }
    return v;
  }
  // Flux loop in index order, or backwards, then the water budget.
  void fluxes(bool backwards) {
    WaterBudget::clear();
    for (int i = 0; i < m.nInterfaces; ++i) {
      m.interfaces[backwards ? m.nInterfaces - 1 - i : i]->Flux();
    }
    WaterBudget::limit();
  }
};

template <class Model> void expectNoCellOverdraws() {
  const double dt = 0.5;
  Globals::dt = dt;
  Row<Model> row;
  WaterBudget::clear();
  row.m.computeFluxes();
  std::vector<std::pair<HydraulicVariableSWE, HydraulicVariableSWE>> before;
  std::vector<double> held;
  for (int k = 0; k < row.m.nInterfaces; ++k) {
    before.push_back(row.vectors(k));
  }
  for (int j = 0; j < row.m.nCells; ++j) {
    held.push_back(row.m.cells[j]->U.h * row.m.cells[j]->area);
  }
  std::vector<int> overdrawn;
  for (int j = 0; j < row.m.nCells; ++j) {
    if (row.outgoing(j, dt) > held[j]) {
      overdrawn.push_back(j);
    }
  }
  ASSERT_EQ(overdrawn, (std::vector<int>{2, 3, 4}));

  WaterBudget::limit();

  // Each film cell gives exactly what it held; the deep cells keep their fluxes.
  for (int j = 0; j < row.m.nCells; ++j) {
    SCOPED_TRACE("cell " + std::to_string(j));
    if (j >= 2) {
      EXPECT_NEAR(row.outgoing(j, dt), held[j], 1e-17);
      EXPECT_TRUE(row.m.cells[j]->drained);
    } else {
      EXPECT_FALSE(row.m.cells[j]->drained);
    }
  }
  // An interface whose water leaves a film cell is scaled whole, both vectors by one factor;
  // the sediment layer is left to its own budget. Every other interface is untouched.
  for (int k = 0; k < row.m.nInterfaces; ++k) {
    SCOPED_TRACE("interface " + std::to_string(k));
    const GenericInterface* f = row.m.interfaces[k];
    const auto [l0, r0] = before[k];
    const auto [l1, r1] = row.vectors(k);
    const bool fromFilm = l0.h > 0.0 && f->leftCell->id >= 2;
    if (fromFilm) {
      const double theta = l1.h / l0.h;
      EXPECT_LT(theta, 1.0);
      EXPECT_EQ(l1.qx, l0.qx * theta);
      EXPECT_EQ(l1.qy, l0.qy * theta);
      EXPECT_EQ(r1.h, r0.h * theta);
      EXPECT_EQ(r1.qx, r0.qx * theta);
    } else {
      EXPECT_EQ(l1.h, l0.h);
      EXPECT_EQ(l1.qx, l0.qx);
      EXPECT_EQ(r1.qx, r0.qx);
    }
    EXPECT_EQ(l1.hs, l0.hs);
  }
  // Both sides were corrected: the accumulators sum to what left through the outlet.
  double sum = 0.0, outlet = 0.0;
  for (int j = 0; j < row.m.nCells; ++j) {
    sum += row.m.cells[j]->fluxBalance.h;
  }
  for (int k = 0; k < row.m.nInterfaces; ++k) {
    if (row.m.interfaces[k]->rightCell == nullptr) {
      outlet += row.vectors(k).first.h;
    }
  }
  EXPECT_NEAR(sum, -outlet, 1e-15);

  row.m.computeFiniteVolumeBalance();
  for (int j = 0; j < row.m.nCells; ++j) {
    EXPECT_GE(row.m.cells[j]->U.h, 0.0) << "cell " << j;
    EXPECT_FALSE(row.m.cells[j]->drained);
    EXPECT_EQ(row.m.cells[j]->outflow, 0.0);
  }
}

TEST(WaterBudget, ACellGivesAwayNoMoreWaterThanItHolds) {
  {
    SCOPED_TRACE("shallow-water model");
    expectNoCellOverdraws<SWE>();
  }
  {
    SCOPED_TRACE("sediment model");
    expectNoCellOverdraws<SWE_Exner>();
  }
}

// Each film cell has two outgoing interfaces, whose sum is the same in any order, so the
// factors and every scaled vector are the same bit for bit whatever the order of the loop and
// the number of threads.
TEST(WaterBudget, ScalingDoesNotDependOnTheOrderOfTheInterfaces) {
  Globals::dt = 0.5;
  Row<SWE> forward, backward;
  forward.fluxes(false);
  backward.fluxes(true);
  for (int k = 0; k < forward.m.nInterfaces; ++k) {
    SCOPED_TRACE("interface " + std::to_string(k));
    EXPECT_EQ(forward.vectors(k).first.h, backward.vectors(k).first.h);
    EXPECT_EQ(forward.vectors(k).first.qx, backward.vectors(k).first.qx);
    EXPECT_EQ(forward.vectors(k).second.qx, backward.vectors(k).second.qx);
  }
  for (int j = 0; j < forward.m.nCells; ++j) {
    EXPECT_NEAR(forward.m.cells[j]->fluxBalance.h, backward.m.cells[j]->fluxBalance.h, 1e-16);
  }
#ifdef _OPENMP
  const int saved = omp_get_max_threads();
  std::vector<double> fluxes[2];
  for (int t : {0, 1}) {
    omp_set_num_threads(t == 0 ? 1 : 3);
    Row<SWE> row;
    WaterBudget::clear();
    row.m.computeFluxes();
    WaterBudget::limit();
    fluxes[t] = row.fluxValues();
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(fluxes[0], fluxes[1]);
#endif
}

TEST(WaterBudget, NothingChangesWhereNoCellOverdraws) {
  struct Case {
    const char* what;
    double dt, speed;
  };
  const std::vector<Case> cases = {
      {"short step", 0.001, 5.0},
      {"films at rest", 0.5, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Globals::dt = c.dt;
    Row<SWE> row(0.02, c.speed);
    WaterBudget::clear();
    row.m.computeFluxes();
    const std::vector<double> fluxes = row.fluxValues();
    const std::vector<double> balances = row.balanceValues();
    WaterBudget::limit();
    EXPECT_EQ(row.fluxValues(), fluxes);
    EXPECT_EQ(row.balanceValues(), balances);
    for (int j = 0; j < row.m.nCells; ++j) {
      EXPECT_FALSE(row.m.cells[j]->drained);
    }
  }
}

// The update of a scaled cell sets a depth that rounding left below 0 to 0; any other cell keeps
// a negative depth as it comes (with its discharges dropped by the dry rule).
TEST(WaterBudget, AScaledCellEndsAtZeroDepthNotBelow) {
  for (const bool drained : {true, false}) {
    SCOPED_TRACE(drained ? "scaled" : "not scaled");
    testsupport::CellOnNodes<CellSWE> f(testsupport::unitSquare(0.0));
    CellSWE& cell = *f.cell;
    Globals::dt = 0.5;
    cell.U.set_values(0.1, 0.2, 0.0);
    cell.fluxBalance.set_values(-0.2000000001, 0.0, 0.0); // 0.1 - 0.5 x 0.2000000001 < 0
    cell.drained = drained;
    cell.Update();
    if (drained) {
      EXPECT_EQ(cell.U.h, 0.0);
    } else {
      EXPECT_LT(cell.U.h, 0.0);
    }
    EXPECT_EQ(cell.U.qx, 0.0);
    EXPECT_FALSE(cell.drained);
  }
}

} // namespace
