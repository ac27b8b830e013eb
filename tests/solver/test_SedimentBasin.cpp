// Water over an erodible layer that covers only part of a closed basin must come to rest with a
// flat surface: the water stands on the bed with its layer, so the level at rest is flat in
// zbr + hs + h, at the height that holds the basin's water.

#include "solver/Globals.hpp"
#include "solver/SWE_Exner.hpp"
#include "tests/solver/FlowFixtures.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <vector>

namespace {

using testsupport::ScratchDir;

struct BasinCase {
  const char* what;
  // Grid of 5 m quads from (0, y0): nx columns, ny rows, walls all round.
  double y0;
  int nx, ny;
  ValidationMesh::BedRule bed;
  std::function<bool(double xc, double yc)> layered; // cells under the 0.3 m layer
  double level;                                      // the flat level that holds the water
};

// A cross-section of the trapezoidal reach without its slope: the bottom at 98 m between
// y = -10 and 10, a shelf cell 1 m higher on each side.
double trapezoid(double /*x*/, double y) {
  return 100.0 - 2.0 * std::min(std::max((15.0 - std::fabs(y)) / 5.0, 0.0), 1.0);
}
double flat(double /*x*/, double /*y*/) { return 98.0; }

// Reads into `m` a basin of nx by ny quads of 5 m from (0, y0), walls all round, with Manning
// 0.03 in every cell.
void loadBasin(SWE_Exner& m, const ScratchDir& dir, double y0, int nx, int ny,
               const ValidationMesh::BedRule& bed) {
  ValidationMesh(
      0.0, y0, 5.0 * nx, 5.0 * ny, nx, ny,
      [](double, double) { return ValidationMesh::Kind::Quad; }, bed,
      [](double, double, double, double) {
        return ValidationMesh::Boundary{-5, ""};
      })
      .write(dir.path().string());
  flowfixtures::loadMesh(m, dir, 7);
  flowfixtures::applyValues(m, dir, "friction.txt", std::vector<double>(m.nCells, 0.03),
                            &PhysicalModel::setFriction);
}

} // namespace

// Level 99.5 m at the start, at rest; the depth is measured from the bed without the layer, so
// the layer lifts the water above it by 0.3 m and the surface steps at the layer's edges and
// must settle. From 300 s
// on every level lies within 1e-6 m of the flat level and every discharge below 1e-5 m2/s.
TEST(SedimentBasin, ClosedBasinComesToRestFlat) {
  Globals_Sed::g_d50 = 0.002;
  Globals_Sed::g_sedimentsDensity = 2.65;
  Globals_Sed::g_sedimentsPorosity = 0.4;
  const auto bottom = [](double, double yc) { return std::fabs(yc) < 10.0; };
  const auto firstTwo = [](double xc, double) { return xc < 10.0; };
  const auto everywhere = [](double, double) { return true; };
  // Water volume per plan area: the level at rest is 99.5 m plus the layer's share.
  const std::vector<BasinCase> cases = {
      {"six quads of the trapezoid, layer in the bottom four", -15.0, 1, 6, trapezoid, bottom,
       99.7},
      {"six quads of the trapezoid, layer everywhere", -15.0, 1, 6, trapezoid, everywhere, 99.8},
      {"four quads on a flat bed, layer in two", 0.0, 4, 1, flat, firstTwo, 99.65},
      {"four quads on a flat bed, layer everywhere", 0.0, 4, 1, flat, everywhere, 99.8},
  };
  for (const BasinCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    ScratchDir dir;
    SWE_Exner m;
    loadBasin(m, dir, tc.y0, tc.nx, tc.ny, tc.bed);
    flowfixtures::applyInitial(m, dir,
                               std::vector<flowfixtures::Initial>(m.nCells, {99.5, 0.0, 0.0}));
    std::vector<double> layer;
    for (int j = 0; j < m.nCells; ++j) {
      layer.push_back(tc.layered(m.cells[j]->center.x, m.cells[j]->center.y) ? 0.3 : 0.0);
    }
    flowfixtures::applyValues(m, dir, "sediment.txt", layer, &PhysicalModel::setSedimentsLevel);
    m.findH0();
    m.calculateCharLengthMin();

    double levelError = 0.0, discharge = 0.0, levelErrorTime = 0.0;
    const flowfixtures::RunEnd end = flowfixtures::drive(m, 0.0, 600.0, 0.9, [&](double t) {
      if (t < 300.0) {
        return true;
      }
      for (int j = 0; j < m.nCells; ++j) {
        const HydraulicVariableSWE& U = m.cells[j]->U;
        const double error = std::fabs(m.cells[j]->waterLevel - tc.level);
        if (error > levelError) {
          levelError = error;
          levelErrorTime = t;
        }
        discharge = std::max({discharge, std::fabs(U.qx), std::fabs(U.qy)});
      }
      return true;
    });
    std::cout << tc.what << ": " << end.steps << " steps, level off by at most " << levelError
              << " m (t = " << levelErrorTime << " s), largest discharge " << discharge
              << " m2/s from 300 s on\n";
    EXPECT_EQ(end.stop, "");
    EXPECT_GE(end.t, 600.0);
    EXPECT_LT(levelError, 1e-6);
    EXPECT_LT(discharge, 1e-5);
  }
}

// A lake at rest over an uneven layer: each cell is given the level L minus its layer, so that
// with the layer on the bed from the start the surface stands flat at L. Nothing may move, from
// the first step on.
TEST(SedimentBasin, LakeAtRestOverAnUnevenLayerStaysAtRestFromTheFirstStep) {
  Globals_Sed::g_d50 = 0.002;
  Globals_Sed::g_sedimentsDensity = 2.65;
  Globals_Sed::g_sedimentsPorosity = 0.4;
  const double L = 99.7;
  const std::vector<double> layer = {0.3, 0.3, 0.0, 0.1, 0.3, 0.0};
  ScratchDir dir;
  SWE_Exner m;
  loadBasin(m, dir, 0.0, 6, 1, flat);
  std::vector<flowfixtures::Initial> initial;
  for (double hs : layer) {
    initial.push_back({L - hs, 0.0, 0.0});
  }
  flowfixtures::applyInitial(m, dir, initial);
  flowfixtures::applyValues(m, dir, "sediment.txt", layer, &PhysicalModel::setSedimentsLevel);
  m.findH0();
  m.calculateCharLengthMin();
  for (int j = 0; j < m.nCells; ++j) {
    // As read: the bed carries its layer and the surface stands at L.
    EXPECT_EQ(m.cells[j]->zb, layer[static_cast<std::size_t>(j)] + 98.0);
    EXPECT_NEAR(m.cells[j]->waterLevel, L, 1e-12);
  }

  double levelError = 0.0, discharge = 0.0;
  const flowfixtures::RunEnd end = flowfixtures::drive(m, 0.0, 60.0, 0.9, [&](double) {
    for (int j = 0; j < m.nCells; ++j) {
      const HydraulicVariableSWE& U = m.cells[j]->U;
      levelError = std::max(levelError, std::fabs(m.cells[j]->waterLevel - L));
      discharge = std::max({discharge, std::fabs(U.qx), std::fabs(U.qy)});
    }
    return true;
  });
  std::cout << end.steps << " steps, level off by at most " << levelError
            << " m, largest discharge " << discharge << " m2/s\n";
  EXPECT_EQ(end.stop, "");
  EXPECT_GE(end.t, 60.0);
  EXPECT_LT(levelError, 1e-12);
  EXPECT_LT(discharge, 1e-12);
}
