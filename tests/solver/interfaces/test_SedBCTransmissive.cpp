/*
 * Tests a free-outflow boundary for a cell carrying a sediment layer. outflow() writes out the
 * expected behaviour: a supercritical cell passes its own fluxes, a subcritical one gets a
 * critical-depth correction, and the layer flux combines bed load with the jump zbr - zb times the
 * slowest outgoing wave Smin, divided by 1 - p. The tests compare each flux and the balances,
 * which receive minus the edge length times each flux. They also check that a thin layer is not
 * drained, that dry cells are skipped and that water fluxes equal those of HydroBCTransmissive
 * exactly.
 */
#include "solver/CellSWE_Exner.hpp"
#include "solver/Globals.hpp"
#include "solver/MeshNode.hpp"
#include "solver/interfaces/HydroBCTransmissive.hpp"
#include "solver/interfaces/SedBCTransmissive.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

struct Side {
  // dqsdh enters only the coupled wave speed lambda; with dqsdh = 0 that speed reduces to |vn -
  // c|.
  double h, qx, qy, hs, qsx, qsy, dqsdh;
  double zbr, zb; // fixed and current bed level
};

void setState(CellSWE_Exner& cell, const Side& s) {
  cell.U.set_values(s.h, s.qx, s.qy, s.hs, s.qsx, s.qsy);
  cell.zbr = s.zbr;
  cell.zb = s.zb;
  // The surface uses the current bed zb, so a layer counted in zb raises the water level.
  cell.waterLevel = s.zb + s.h;
  cell.dqsdh = s.dqsdh;
}

struct Expected {
  double Fh, Fqn, Fqt, Fhs, lambda;
};

// Free outflow with a critical-depth correction, and the sediment layer leaving at the slowest
// wave of the coupled system, written out for the normal (nx, ny).
Expected outflow(const Side& s, double nx, double ny, double p) {
  const double g = 9.81;
  const double qn = s.qx * nx + s.qy * ny;
  const double qt = nx * s.qy - ny * s.qx;
  const double qsn = s.qsx * nx + s.qsy * ny;
  const double c = std::sqrt(s.h * g);
  const double vn = qn / s.h, vt = qt / s.h;
  const double sigma = 4.905 * s.h * s.h + (qn * qn) / s.h;
  const double mu = (qn * qt) / s.h;
  const double Fr = qn / (c * s.h);
  Expected e{};
  // The coupling term divides by |vn + c|, so near zero the speed falls back to |vn - c|, its
  // value without bed load coupling.
  if (std::fabs(vn + c) > 1e-4) {
    e.lambda =
        std::sqrt((vn - c) * (vn - c) - ((s.h * 39.24) * s.dqsdh) / ((1 - p) * std::fabs(vn + c)));
  } else {
    e.lambda = std::fabs(vn - c);
  }
  // For outflow the speed is the mean of vn - c and -lambda; for inflow it is vn - c alone.
  const double S1 = vn >= 0 ? 0.5 * ((vn - c) - e.lambda) : vn - c;
  // Smin is clipped at zero, so a positive speed moves no layer through the jump term.
  const double Smin = S1 < 0 ? S1 : 0.0;
  // Strictly above 1 only: Fr = 1 takes the critical-depth branch here, unlike in the discharge
  // boundary.
  if (std::fabs(Fr) > 1) {
    e.Fh = qn;
    e.Fqn = sigma;
    e.Fqt = mu;
  } else {
    // Critical depth; qn = 0 gives hc = 0.
    const double hc = std::pow(std::fabs(qn) / std::sqrt(g), 2.0 / 3.0);
    e.Fh = (hc - s.h) * (vn - c) + qn;
    e.Fqn = (hc - s.h) * ((vn - c) * (vn - c)) + sigma;
    e.Fqt = (e.Fh - qn) * vt + mu;
  }
  // With the layer inside the bed, zbr - zb = -hs.
  e.Fhs = ((s.zbr - s.zb) * Smin + qsn) / (1 - p);
  return e;
}

struct TransCase {
  const char* what;
  Side s;
  double p;
};

} // namespace

TEST(SedBCTransmissive, WaterAndSedimentFluxes) {
  const double sqrtG = std::sqrt(9.81);
  // The Froude-1 case sets zbr = zb = 0 and has no bed load, so its Fhs is zero.
  const std::vector<TransCase> cases = {
      {"subcritical, no bed load", {1.0, 0.5, 0.2, 0.0, 0.0, 0.0, 0.0, 2.0, 2.0}, 0.4},
      {"supercritical, no bed load", {0.2, 2.0, -0.3, 0.0, 0.0, 0.0, 0.0, 2.0, 2.0}, 0.4},
      {"Froude exactly 1 takes the critical-depth branch",
       {1.0, sqrtG, 0.0, 0.0, 0, 0, 0, 0, 0},
       0.4},
      {"inflow, subcritical", {1.0, -0.5, 0.3, 0.0, 0.0, 0.0, 0.0, 2.0, 2.0}, 0.4},
      {"bed load leaving, layer on the bed",
       {0.5, 1.2, 0.4, 0.3, 0.02, 0.01, -0.03, 2.0, 2.3},
       0.4},
      {"bed load entering (vn < 0)", {0.5, -1.2, 0.4, 0.3, -0.02, 0.01, -0.03, 2.0, 2.3}, 0.35},
      {"layer not yet in the bed level (zb = zbr)",
       {0.5, 1.2, 0.4, 0.3, 0.02, 0.01, -0.03, 2.0, 2.0},
       0.4},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Globals_Sed::g_sedimentsPorosity = tc.p;
    CellSWE_Exner cell;
    setState(cell, tc.s);
    // With normal (1, 0) and length 3, the balances are -3 times the fluxes.
    MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 3.0, 0.0); // normal (1, 0), length 3
    SedBCTransmissive bc(cell, n1, n2);

    bc.Flux();

    const Expected e = outflow(tc.s, 1.0, 0.0, tc.p);
    // lambda is stored on the boundary and checked too.
    EXPECT_DOUBLE_EQ(bc.lambda, e.lambda);
    EXPECT_DOUBLE_EQ(bc.Fh, e.Fh);
    EXPECT_DOUBLE_EQ(bc.Fqn, e.Fqn);
    EXPECT_NEAR(bc.Fqt, e.Fqt, 1e-12);
    // Sediment fluxes are tiny, hence the 1e-15 tolerance.
    EXPECT_NEAR(bc.Fhs, e.Fhs, 1e-15);
    EXPECT_DOUBLE_EQ(cell.fluxBalance.h, -e.Fh * 3.0);
    EXPECT_DOUBLE_EQ(cell.fluxBalance.qx, -e.Fqn * 3.0);
    EXPECT_NEAR(cell.fluxBalance.qy, -e.Fqt * 3.0, 1e-12);
    EXPECT_NEAR(cell.fluxBalance.hs, -e.Fhs * 3.0, 1e-15);
  }
}

TEST(SedBCTransmissive, NoLayerLeavesACellThatHasNone) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct LayerCase {
    const char* what;
    Side s;
    bool zero; // Fhs is 0 where the formula would take layer out
  };
  // A leaving layer of 5e-5 or exactly 1e-4 is not taken out, while one of 2e-4 is; sediment
  // entering a bare cell is kept.
  const std::vector<LayerCase> cases = {
      {"layer 5e-5 carried out at the outgoing wave",
       {0.5, 0.6, 0.0, 5e-5, 0.0, 0.0, 0.0, 2.0, 2.0 + 5e-5},
       true},
      {"layer exactly 1e-4", {0.5, 0.6, 0.0, 1e-4, 0.0, 0.0, 0.0, 2.0, 2.0 + 1e-4}, true},
      {"layer 2e-4 leaves", {0.5, 0.6, 0.0, 2e-4, 0.0, 0.0, 0.0, 2.0, 2.0 + 2e-4}, false},
      {"bed load entering a bare cell", {0.5, -0.6, 0.0, 0.0, -0.01, 0.0, 0.0, 2.0, 2.0}, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    CellSWE_Exner cell;
    setState(cell, tc.s);
    MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 3.0, 0.0); // normal (1, 0), length 3
    SedBCTransmissive bc(cell, n1, n2);

    bc.Flux();

    const Expected e = outflow(tc.s, 1.0, 0.0, 0.4);
    // Confirms the formula alone would move sediment, so a zero from the boundary means the
    // threshold acted.
    EXPECT_NE(e.Fhs, 0.0);
    if (tc.zero) {
      EXPECT_EQ(bc.Fhs, 0.0);
    } else {
      EXPECT_NEAR(bc.Fhs, e.Fhs, 1e-15);
    }
    // The balance follows whatever Fhs the boundary kept.
    EXPECT_EQ(cell.fluxBalance.hs, -(bc.Fhs * 3.0));
    EXPECT_DOUBLE_EQ(bc.Fh, e.Fh); // the water is not affected
  }
}

TEST(SedBCTransmissive, NoBedLoadCarriesNoSediment) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  const std::vector<std::pair<const char*, Side>> cases = {
      {"still water", {1.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 2.0, 2.5}},
      {"outflow", {1.0, 0.8, 0.1, 0.5, 0.0, 0.0, 0.0, 2.0, 2.5}},
      {"inflow", {1.0, -0.8, 0.1, 0.5, 0.0, 0.0, 0.0, 2.0, 2.5}},
  };
  for (const auto& [what, s] : cases) {
    SCOPED_TRACE(what);
    // With the layer left out of the bed level (zb = zbr) no jump term acts: only bed load could
    // carry sediment.
    Side flat = s;
    // zb = zbr makes the jump term vanish, and qsx = qsy = 0 leaves no bed load.
    flat.zb = flat.zbr;
    CellSWE_Exner cell;
    setState(cell, flat);
    MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 1.0, 0.0);
    SedBCTransmissive bc(cell, n1, n2);

    bc.Flux();

    const double c = std::sqrt(s.h * 9.81);
    const double vn = s.qx / s.h;
    // dqsdh = 0, so lambda must reduce exactly to |vn - c|.
    EXPECT_EQ(bc.lambda, std::fabs(vn - c));
    EXPECT_EQ(bc.Fhs, 0.0);
    EXPECT_EQ(cell.fluxBalance.hs, 0.0);
  }
}

TEST(SedBCTransmissive, StillWaterFlowsOutAtTheCelerity) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  CellSWE_Exner cell;
  setState(cell, {2.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
  MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 1.0, 0.0);
  SedBCTransmissive bc(cell, n1, n2);

  bc.Flux();

  // Still water with h = 2: hc = 0, so Fh = (0 - 2)(0 - c) = 2c ≈ 8.86 and Fqn = -2c^2 + 4.905 * 4
  // = -19.62.
  const double c = std::sqrt(2.0 * 9.81);
  EXPECT_EQ(bc.hc, 0.0);
  EXPECT_DOUBLE_EQ(bc.Fh, 2.0 * c);
  EXPECT_NEAR(bc.Fqn, -4.905 * 2.0 * 2.0, 1e-12);
  EXPECT_EQ(bc.Fqt, 0.0);
}

TEST(SedBCTransmissive, DryCellIsLeftUntouched) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  // A depth of exactly 1e-4, zero or NaN counts as dry.
  for (double h : {1e-4, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(h);
    CellSWE_Exner cell;
    setState(cell, {h, 0.5, 0.5, 0.3, 0.1, 0.1, -0.1, 1.0, 1.3});
    // The balances are preset to nonzero values, so any addition by Flux() would show.
    cell.fluxBalance.set_values(1.0, 2.0, 3.0, 4.0, 0.0, 0.0);
    MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 1.0, 0.0);
    SedBCTransmissive bc(cell, n1, n2);

    bc.Flux();

    EXPECT_EQ(cell.fluxBalance.h, 1.0);
    EXPECT_EQ(cell.fluxBalance.qx, 2.0);
    EXPECT_EQ(cell.fluxBalance.qy, 3.0);
    EXPECT_EQ(cell.fluxBalance.hs, 4.0);
  }
}

TEST(SedBCTransmissive, WaterFluxesAreThoseOfTheShallowWaterBoundary) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  const std::vector<std::pair<const char*, Side>> cases = {
      {"still", {1.0, 0.0, 0.0, 0.2, 0.0, 0.0, 0.0, 1.0, 1.2}},
      {"subcritical outflow with bed load", {0.8, 0.9, -0.3, 0.2, 0.02, -0.01, -0.04, 1.0, 1.2}},
      {"subcritical inflow", {0.8, -0.9, -0.3, 0.2, 0.0, 0.0, 0.0, 1.0, 1.2}},
      {"supercritical", {0.1, 1.9, 0.4, 0.2, 0.1, 0.02, -0.5, 1.0, 1.2}},
      {"dry", {0.0, 0.9, -0.3, 0.2, 0.0, 0.0, 0.0, 1.0, 1.2}},
  };
  for (const auto& [what, s] : cases) {
    SCOPED_TRACE(what);
    CellSWE_Exner sedCell, hydroCell;
    setState(sedCell, s);
    setState(hydroCell, s);
    // Oblique edge of length 2.5, from (2,1) to (0.5,3).
    MeshNode n1(2.0, 1.0, 0.0), n2(0.5, 3.0, 0.0);
    SedBCTransmissive sed(sedCell, n1, n2);
    HydroBCTransmissive hydro(hydroCell, n1, n2);

    sed.Flux();
    hydro.Flux();

    // Only the water balances are compared; the sediment part is covered by the tests above.
    EXPECT_EQ(sedCell.fluxBalance.h, hydroCell.fluxBalance.h);
    EXPECT_EQ(sedCell.fluxBalance.qx, hydroCell.fluxBalance.qx);
    EXPECT_EQ(sedCell.fluxBalance.qy, hydroCell.fluxBalance.qy);
  }
}
