// An interior edge of the sediment model gives the same exchange between its two cells whichever
// cell its record lists first: listing the cells the other way round (and the nodes with them,
// so the normal turns round) reverses the mass and layer fluxes, swaps the normal momentum
// fluxes of the two sides and keeps the tangential one, and each cell's accumulator receives
// exactly what it received before.

#include "solver/CellSWE_Exner.hpp"
#include "solver/Globals.hpp"
#include "solver/MeshNode.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"
#include "tests/solver/FlowFixtures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <utility>
#include <vector>

namespace {

using flowfixtures::SedimentSide;

// |b - a| relative to the size of a (absolute below 1).
double residual(double a, double b) { return std::fabs(b - a) / std::max(1.0, std::fabs(a)); }

} // namespace

TEST(SedFluxCLHLLCSwap, ListingTheCellsTheOtherWayRoundMirrorsTheFlux) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  // The edge from (0, 0) to (1.2, 1.6): length 2, normal (0.8, -0.6) from the first cell.
  const double nx = 0.8, ny = -0.6;
  const auto along = [&](double qn, double qt) {
    return std::array<double, 2>{qn * nx - qt * ny, qn * ny + qt * nx};
  };
  struct Case {
    const char* what;
    SedimentSide a, b; // a is the first cell of the first evaluation
  };
  const auto side = [&](double h, double qn, double qt, double hs, double qsn, double qst,
                        double dqsdh, double zbr) {
    const auto q = along(qn, qt);
    const auto qs = along(qsn, qst);
    return SedimentSide{h, q[0], q[1], hs, qs[0], qs[1], dqsdh, zbr};
  };
  // No side has a normal velocity of exactly 0 and no two sides equal and opposite normal
  // velocities: there the written rule breaks the tie one way.
  const std::vector<Case> cases = {
      {"flow along the normal", side(1.0, 0.5, 0.0, 0.3, 0, 0, 0, 0.0),
       side(0.8, 0.4, 0.0, 0.2, 0, 0, 0, 0.1)},
      {"flow against the normal", side(1.0, -0.5, 0.0, 0.3, 0, 0, 0, 0.0),
       side(0.8, -0.3, 0.0, 0.2, 0, 0, 0, 0.1)},
      {"oblique flow", side(1.2, 0.6, 0.4, 0.3, 0, 0, 0, 0.0),
       side(0.9, 0.2, -0.3, 0.25, 0, 0, 0, -0.1)},
      {"supercritical flow along the normal", side(0.5, 2.5, 0.1, 0.3, 0, 0, 0, 0.2),
       side(0.4, 2.2, 0.0, 0.3, 0, 0, 0, 0.0)},
      {"along the normal with bed load", side(1.0, 1.5, 0.0, 0.3, 0.01, 0.0, -0.05, 0.0),
       side(0.8, 1.3, 0.0, 0.2, 0.008, 0.0, -0.04, 0.1)},
      {"against the normal with bed load", side(1.0, -1.5, 0.0, 0.3, -0.01, 0.0, -0.05, 0.0),
       side(0.8, -1.1, 0.0, 0.2, -0.006, 0.0, -0.03, 0.1)},
      {"oblique with bed load", side(1.1, 1.4, 0.6, 0.3, 0.009, 0.004, -0.06, 0.0),
       side(0.7, 0.9, -0.5, 0.2, 0.005, -0.003, -0.02, 0.05)},
      {"bed load on one side only", side(0.6, 1.8, 0.2, 0.3, 0.02, 0.002, -0.1, 0.0),
       side(1.0, 0.7, 0.0, 0.3, 0.0, 0.0, 0.0, -0.2)},
      {"a dry side below the wet one's surface",
       side(1.0, 0.8, 0.3, 0.3, 0.004, 0.0015, -0.02, 0.5),
       side(0.0, 0.0, 0.0, 0.2, 0.0, 0.0, 0.0, 0.0)},
      {"a dry side, the wet one flowing away from it",
       side(1.0, -0.8, 0.3, 0.3, -0.004, 0.0015, -0.02, 0.5),
       side(0.0, 0.0, 0.0, 0.2, 0.0, 0.0, 0.0, 0.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshNode n1(0.0, 0.0, 0.0), n2(1.2, 1.6, 0.0);
    CellSWE_Exner a1, b1, a2, b2;
    for (auto [cell, s] : {std::pair{&a1, c.a}, {&b1, c.b}, {&a2, c.a}, {&b2, c.b}}) {
      flowfixtures::setSedimentCell(*cell, s);
    }
    SedFluxCLHLLC first(a1, b1, n1, n2);
    SedFluxCLHLLC swapped(b2, a2, n2, n1);
    ASSERT_EQ(first.normal.x, nx);
    ASSERT_EQ(swapped.normal.x, -nx);

    first.Flux();
    swapped.Flux();

    const double rFh = residual(-first.Fh, swapped.Fh);
    const double rFqnL = residual(first.FqnR, swapped.FqnL);
    const double rFqnR = residual(first.FqnL, swapped.FqnR);
    const double rFqt = residual(first.Fqt, swapped.Fqt);
    const double rFhs = residual(-first.Fhs, swapped.Fhs);
    double rCells = 0.0;
    for (auto [one, two] : {std::pair{&a1, &a2}, {&b1, &b2}}) {
      const HydraulicVariableSWE& u = one->fluxBalance;
      const HydraulicVariableSWE& v = two->fluxBalance;
      rCells = std::max({rCells, residual(u.h, v.h), residual(u.qx, v.qx), residual(u.qy, v.qy),
                         residual(u.hs, v.hs)});
    }
    std::cout << c.what << ": residuals Fh " << rFh << ", FqnL " << rFqnL << ", FqnR " << rFqnR
              << ", Fqt " << rFqt << ", Fhs " << rFhs << ", accumulators " << rCells << "\n";
    const double tol = 1e-12;
    EXPECT_LE(rFh, tol);
    EXPECT_LE(rFqnL, tol);
    EXPECT_LE(rFqnR, tol);
    EXPECT_LE(rFqt, tol);
    EXPECT_LE(rFhs, tol);
    EXPECT_LE(rCells, tol);
  }
}
