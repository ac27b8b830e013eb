#include "solver/Globals.hpp"
#include "solver/SWE_Exner.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"
#include "solver/interfaces/SedimentLayerBudget.hpp"
#include "tests/solver/FlowFixtures.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif
#include <vector>

namespace {

using gridmesh::Grid;
using testsupport::ScratchDir;

// A row of five 1 m squares, walls along the sides and at x = 0, free outflow at x = 5; water
// 0.5 m deep flows along +x at 1.5 m2/s and carries 0.01 m2/s of bed load. Cells 0 and 1 hold
// 0.3 m of layer, cells 2 to 4 only `thinLayer`: in a step of 0.5 s their bed load would take
// some 8 mm out of each.
struct Row {
  ScratchDir dir;
  SWE_Exner m;
  explicit Row(double thinLayer = 0.001) {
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
      const double hs = j >= 2 ? thinLayer : 0.3;
      c.U.set_values(0.5, 1.5, 0.0, hs, 0.01, 0.0);
      c.dqsdh = -0.02;
      c.zb = c.zbr + hs;
      c.waterLevel = 0.5 + c.zb;
    }
  }
  double layerFlux(int k) const {
    const GenericInterface* f = m.interfaces[k];
    if (const auto* s = dynamic_cast<const SedFluxCLHLLC*>(f)) {
      EXPECT_EQ(s->fluxL.hs, s->fluxR.hs);
      return s->fluxL.hs;
    }
    return f->flux.hs;
  }
  // The layer volume that leaves cell j in a step dt, from the interfaces' flux vectors.
  double outgoing(int j, double dt) const {
    const ComputationalCell* c = m.cells[j];
    double out = 0.0;
    for (int k = 0; k < m.nInterfaces; ++k) {
      const GenericInterface* f = m.interfaces[k];
      const double F = layerFlux(k);
      if (f->leftCell == c && F > 0.0) {
        out += F;
      } else if (f->rightCell == c && F < 0.0) {
        out -= F;
      }
    }
    return dt * out;
  }
  // Flux loop in index order, or backwards, followed by the layer budget.
  void fluxes(bool backwards) {
    SedimentLayerBudget::clear();
    for (int i = 0; i < m.nInterfaces; ++i) {
      m.interfaces[backwards ? m.nInterfaces - 1 - i : i]->Flux();
    }
    SedimentLayerBudget::limit();
  }
};

} // namespace

TEST(SedimentLayerBudget, ACellGivesAwayNoMoreLayerThanItHolds) {
  Globals::dt = 0.5;
  Row row;
  SedimentLayerBudget::clear();
  row.m.computeFluxes();
  std::vector<double> before;
  for (int k = 0; k < row.m.nInterfaces; ++k) {
    before.push_back(row.layerFlux(k));
  }
  for (int j : {2, 3, 4}) {
    ASSERT_GT(row.outgoing(j, 0.5), 0.004); // the loop alone would take more than the layer
  }

  SedimentLayerBudget::limit();

  // The thin cells give exactly their layer; the thick ones keep their fluxes.
  for (int j : {2, 3, 4}) {
    EXPECT_NEAR(row.outgoing(j, 0.5), 0.001, 1e-17);
  }
  int scaled = 0;
  for (int k = 0; k < row.m.nInterfaces; ++k) {
    const GenericInterface* f = row.m.interfaces[k];
    const auto gives = [&](const ComputationalCell* c) { return c->U.hs < 0.01; };
    const bool fromThin = (before[k] > 0.0 && gives(f->leftCell)) ||
                          (before[k] < 0.0 && f->rightCell != nullptr && gives(f->rightCell));
    if (fromThin) {
      ++scaled;
      EXPECT_LT(std::fabs(row.layerFlux(k)), std::fabs(before[k]));
    } else {
      EXPECT_EQ(row.layerFlux(k), before[k]);
    }
  }
  EXPECT_EQ(scaled, 3); // 2 -> 3, 3 -> 4 and the outlet

  // Both sides of the scaled flux were corrected: the accumulators still sum to what left
  // through the outlet.
  double sum = 0.0, outlet = 0.0;
  for (int j = 0; j < row.m.nCells; ++j) {
    sum += row.m.cells[j]->fluxBalance.hs;
  }
  for (int k = 0; k < row.m.nInterfaces; ++k) {
    if (row.m.interfaces[k]->rightCell == nullptr) {
      outlet += row.layerFlux(k);
    }
  }
  EXPECT_NEAR(sum, -outlet, 1e-15);

  row.m.computeFiniteVolumeBalance();
  SedimentLayerBudget::settle();
  for (int j = 0; j < row.m.nCells; ++j) {
    EXPECT_GE(row.m.cells[j]->U.hs, 0.0);
  }
  // Cells 3 and 4 gave their whole layer and received the whole layer of the cell upstream.
  EXPECT_NEAR(row.m.cells[3]->U.hs, 0.001, 1e-15);
  EXPECT_NEAR(row.m.cells[4]->U.hs, 0.001, 1e-15);
}

TEST(SedimentLayerBudget, ScalingDoesNotDependOnTheOrderOfTheInterfaces) {
  Globals::dt = 0.5;
  Row forward, backward;
  forward.fluxes(false);
  backward.fluxes(true);
  for (int k = 0; k < forward.m.nInterfaces; ++k) {
    SCOPED_TRACE("interface " + std::to_string(k));
    EXPECT_EQ(forward.layerFlux(k), backward.layerFlux(k));
  }
  for (int j = 0; j < forward.m.nCells; ++j) {
    EXPECT_NEAR(forward.m.cells[j]->fluxBalance.hs, backward.m.cells[j]->fluxBalance.hs, 1e-16);
  }
#ifdef _OPENMP
  const int saved = omp_get_max_threads();
  std::vector<double> fluxes[2];
  for (int t : {0, 1}) {
    omp_set_num_threads(t == 0 ? 1 : 3);
    Row row;
    SedimentLayerBudget::clear();
    row.m.computeFluxes();
    SedimentLayerBudget::limit();
    for (int k = 0; k < row.m.nInterfaces; ++k) {
      fluxes[t].push_back(row.layerFlux(k));
    }
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(fluxes[0], fluxes[1]);
#endif
}

TEST(SedimentLayerBudget, NothingChangesWhereNoCellIsShort) {
  struct Case {
    const char* what;
    double dt, thinLayer;
  };
  const std::vector<Case> cases = {
      {"short step", 0.01, 0.001},
      {"thick layer everywhere", 0.5, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Globals::dt = c.dt;
    Row row(c.thinLayer);
    SedimentLayerBudget::clear();
    row.m.computeFluxes();
    std::vector<double> fluxes, balances;
    for (int k = 0; k < row.m.nInterfaces; ++k) {
      fluxes.push_back(row.layerFlux(k));
    }
    for (int j = 0; j < row.m.nCells; ++j) {
      balances.push_back(row.m.cells[j]->fluxBalance.hs);
    }
    SedimentLayerBudget::limit();
    for (int k = 0; k < row.m.nInterfaces; ++k) {
      EXPECT_EQ(row.layerFlux(k), fluxes[k]);
    }
    for (int j = 0; j < row.m.nCells; ++j) {
      EXPECT_EQ(row.m.cells[j]->fluxBalance.hs, balances[j]);
    }
  }
}

// A transmissive boundary at a dry cell applies nothing and keeps the vector of its last
// evaluation: the budget of that cell leaves it out.
TEST(SedimentLayerBudget, AnInterfaceThatAppliedNothingIsLeftOut) {
  Globals::dt = 0.5;
  Row row;
  ComputationalCell& last = *row.m.cells[4];
  last.U.set_values(0.0, 0.0, 0.0, 0.001, 0.0, 0.0);
  last.dqsdh = 0.0;
  last.waterLevel = last.zb;
  GenericInterface* outlet = nullptr;
  for (int k = 0; k < row.m.nInterfaces; ++k) {
    if (row.m.interfaces[k]->leftCell == &last && row.m.interfaces[k]->normal.x > 0.5) {
      outlet = row.m.interfaces[k];
    }
  }
  ASSERT_NE(outlet, nullptr);
  outlet->flux.hs = 1.0; // an earlier evaluation at a wet cell

  SedimentLayerBudget::clear();
  row.m.computeFluxes();
  SedimentLayerBudget::noteDonor(last, 1.0); // make it a candidate whatever its fluxes
  SedimentLayerBudget::limit();

  EXPECT_EQ(outlet->flux.hs, 1.0);
  // Walls and the silent outlet: the accumulators add up to nothing.
  double sum = 0.0;
  for (int j = 0; j < row.m.nCells; ++j) {
    sum += row.m.cells[j]->fluxBalance.hs;
  }
  EXPECT_NEAR(sum, 0.0, 1e-16);
}

// A cell whose outgoing layer fluxes were scaled gave its whole layer: what its update leaves
// below 0 is rounding and becomes 0, with the bed and the surface on the layer of 0. Anywhere
// else a layer below 0 is no rounding of the budget and is left as it is.
TEST(SedimentLayerBudget, SettleSetsTheRoundingOfAScaledCellToZero) {
  Globals::dt = 0.5;
  Row row;
  SedimentLayerBudget::clear();
  row.m.computeFluxes();
  SedimentLayerBudget::limit(); // scales the outgoing fluxes of cells 2, 3 and 4
  row.m.computeFiniteVolumeBalance();
  struct Case {
    const char* what;
    int cell;
    double hs;       // as the update left it
    double expected; // after settle
  };
  const Case cases[] = {
      {"scaled, a hair below 0", 3, -2.7e-20, 0.0},
      {"scaled, a layer left", 4, 0.001, 0.001},
      {"not scaled, below 0", 0, -2.7e-20, -2.7e-20},
  };
  for (const Case& c : cases) {
    row.m.cells[c.cell]->U.hs = c.hs;
  }
  SedimentLayerBudget::settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ComputationalCell& cell = *row.m.cells[c.cell];
    EXPECT_EQ(cell.U.hs, c.expected);
    if (c.hs < 0.0 && c.expected == 0.0) {
      EXPECT_EQ(cell.zb, 0.0 + cell.zbr);
      EXPECT_EQ(cell.waterLevel, cell.U.h + (cell.zbr + 0.0));
    }
  }
  // The scaled cells are forgotten: a second call changes nothing.
  row.m.cells[3]->U.hs = -2.7e-20;
  SedimentLayerBudget::settle();
  EXPECT_EQ(row.m.cells[3]->U.hs, -2.7e-20);
}

// A flume 200 m long of 2 m quads, its bed falling 1 in 1000, with a sill 0.35 m high over its
// last 4 m and 0.1 m of layer over its middle (50 to 150 m); 1.5 m2/s comes in at x = 0 and
// leaves freely over the sill. The layer eroded in the middle is deposited in thin sheets
// before the sill and on it, where the budget binds cells holding a few tenths of a millimetre:
// the rounding of such a cell's update may not leave its layer below 0, at any step.
TEST(SedimentLayerBudget, ThinDepositsOnASillNeverGoBelowZero) {
  Globals_Sed::g_d50 = 0.002;
  Globals_Sed::g_sedimentsDensity = 2.65;
  Globals_Sed::g_sedimentsPorosity = 0.4;
  ScratchDir dir;
  ValidationMesh(
      0.0, 0.0, 200.0, 4.0, 100, 2, [](double, double) { return ValidationMesh::Kind::Quad; },
      [](double x, double) { return 0.2 - x / 1000.0 + (x > 195.999 ? 0.35 : 0.0); },
      flowfixtures::channelBoundaries("-1.5"))
      .write(dir.path().string());
  SWE_Exner m;
  flowfixtures::loadMesh(m, dir, 7);
  flowfixtures::applyValues(m, dir, "friction.txt", std::vector<double>(m.nCells, 0.025),
                            &PhysicalModel::setFriction);
  flowfixtures::applyInitial(m, dir, std::vector<flowfixtures::Initial>(m.nCells, {0.5, 0, 0}));
  std::vector<double> layer;
  for (int j = 0; j < m.nCells; ++j) {
    const double x = m.cells[j]->center.x;
    layer.push_back(x > 50.0 && x < 150.0 ? 0.1 : 0.0);
  }
  flowfixtures::applyValues(m, dir, "sediment.txt", layer, &PhysicalModel::setSedimentsLevel);
  m.findH0();
  m.calculateCharLengthMin();

  double layerMin = 0.0, onSill = 0.0;
  int below = 0;
  const flowfixtures::RunEnd end = flowfixtures::drive(m, 0.0, 1200.0, 0.9, [&](double) {
    for (int j = 0; j < m.nCells; ++j) {
      const double hs = m.cells[j]->U.hs;
      layerMin = std::min(layerMin, hs);
      below += hs < 0.0 ? 1 : 0;
      if (m.cells[j]->center.x > 196.0) {
        onSill = std::max(onSill, hs);
      }
    }
    return true;
  });
  std::cout << end.steps << " steps, thinnest layer " << layerMin << " m (" << below
            << " cell states below 0), thickest layer on the sill " << onSill << " m\n";
  EXPECT_EQ(end.stop, "");
  EXPECT_GT(onSill, 0.0); // the layer did reach the sill
  EXPECT_EQ(below, 0);
}
