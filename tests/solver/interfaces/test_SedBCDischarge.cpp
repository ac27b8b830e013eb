/*
 * Tests a boundary that imposes a water discharge Q and a sediment discharge Qs on a cell with a
 * sediment layer. For a wet cell the mass flux is Q itself, and the momentum fluxes follow
 * imposed(), which branches on the cell's Froude number. The layer flux is Qs / (1 - p), with p
 * read from the global Globals_Sed::g_sedimentsPorosity, so each test sets it first. Flux() adds
 * minus the edge length times every flux into fluxBalance. Dry cells take inflow only and no
 * sediment, and the water fluxes must match HydroBCDischarge bit for bit.
 */
#include "solver/CellSWE_Exner.hpp"
#include "solver/Globals.hpp"
#include "solver/MeshNode.hpp"
#include "solver/interfaces/HydroBCDischarge.hpp"
#include "solver/interfaces/SedBCDischarge.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// The layer hs is part of the bed (zb = zbr + hs), and the bed load and dqsdh are fixed, so only
// the water state and hs vary between cases.
void setState(CellSWE_Exner& cell, double h, double qx, double qy, double hs) {
  cell.U.set_values(h, qx, qy, hs, 0.01, -0.02);
  cell.zbr = 0.5;
  cell.zb = cell.zbr + hs;
  cell.waterLevel = cell.zb + h;
  cell.dqsdh = -0.1;
}

struct WaterFlux {
  double Fqn, Fqt;
};

// Momentum fluxes of an imposed discharge Q, with the signed excess qn - Q of the cell over the
// boundary, for the normal (1, 0) (qn = qx, qt = qy).
WaterFlux imposed(double h, double qn, double qt, double Q) {
  const double c = std::sqrt(h * 9.81);
  // Fr is an absolute value, so a Froude number of exactly 1 fails Fr < 1 and takes the
  // supercritical form: with h = 1 and qn = sqrt(9.81), c = sqrt(9.81) and Fr = 1.
  const double Fr = std::fabs(qn / (c * h));
  const double vn = qn / h, vt = qt / h;
  const double sigma = 4.905 * h * h + (qn * qn) / h;
  const double mu = (qn * qt) / h;
  // Negative Q and qn mean inflow, so dq > 0 says the cell carries more outwards than the boundary
  // allows.
  const double dq = qn - Q;
  WaterFlux f{};
  if (Fr < 1) {
    f.Fqn = dq * (c * (1 + Fr)) + sigma;
  } else {
    f.Fqn = (sigma + dq * (2 * std::fabs(vn))) -
            ((dq - (h * c) * (1 - Fr)) * (vn * vn - c * c)) / (std::fabs(vn) * 1.5);
  }
  // The tangential flux starts from mu and adjusts it by the discharge mismatch Q - qn, weighted
  // by Fr / (Fr + 1).
  f.Fqt = ((0 - qt) * vn + (mu + (Q - qn) * vt)) - (Q - qn) * ((Fr * vt) / (Fr + 1));
  return f;
}

struct DischargeCase {
  const char* what;
  double h, qn, qt, Q, Qs, p;
};

} // namespace

TEST(SedBCDischarge, WetCell) {
  const double sqrtG = std::sqrt(9.81);
  const std::vector<DischargeCase> cases = {
      {"subcritical inflow", 1.0, -0.4, 0.1, -0.5, 0.0, 0.4},
      {"subcritical outflow", 1.0, 0.4, 0.1, 0.3, 0.0, 0.4},
      {"boundary closed (Q = 0) while the cell flows out", 1.0, 0.6, -0.2, 0.0, 0.0, 0.4},
      {"supercritical inflow", 0.1, -1.5, 0.05, -1.0, 0.0, 0.4},
      {"supercritical outflow against Q = 0", 0.1, 1.5, 0.05, 0.0, 0.0, 0.4},
      {"Froude exactly 1 uses the supercritical form", 1.0, sqrtG, 0.0, 2.0, 0.0, 0.4},
      {"imposed sediment discharge", 1.0, -0.4, 0.1, -0.5, 0.012, 0.3},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // Porosity is global state shared by all tests and must be set before Flux() runs.
    Globals_Sed::g_sedimentsPorosity = tc.p;
    CellSWE_Exner cell;
    setState(cell, tc.h, tc.qn, tc.qt, 0.2);
    MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 2.0, 0.0); // normal (1, 0), length 2
    SedBCDischarge bc(cell, n1, n2, tc.Q, tc.Qs);

    bc.Flux();

    const WaterFlux f = imposed(tc.h, tc.qn, tc.qt, tc.Q);
    // Exact: the wet mass flux is Q copied, not recomputed.
    EXPECT_EQ(bc.Fh, tc.Q);
    EXPECT_DOUBLE_EQ(bc.Fqn, f.Fqn);
    EXPECT_NEAR(bc.Fqt, f.Fqt, 1e-12);
    // For the last case this is 0.012 / (1 - 0.3) ≈ 0.01714 per unit length.
    EXPECT_DOUBLE_EQ(bc.Fhs, tc.Qs / (1 - tc.p));
    // With length 2 and normal (1, 0), each balance is -2 times its flux.
    EXPECT_DOUBLE_EQ(cell.fluxBalance.h, -tc.Q * 2.0);
    EXPECT_DOUBLE_EQ(cell.fluxBalance.qx, -f.Fqn * 2.0);
    EXPECT_NEAR(cell.fluxBalance.qy, -f.Fqt * 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(cell.fluxBalance.hs, -(tc.Qs / (1 - tc.p)) * 2.0);
  }
}

// Every inflow (Q <= 0 and qn <= 0) gives exactly the bits of |Q| - |qn|.
TEST(SedBCDischarge, InflowMatchesTheAbsoluteFormBitForBit) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct Inflow {
    const char* what;
    double h, qn, qt, Q;
  };
  // The cell at rest has vn = 0 and Fr = 0, so only the subcritical form, which does not divide by
  // vn, is evaluated.
  const std::vector<Inflow> cases = {
      {"subcritical", 1.3, -0.7, 0.2, -0.45},
      {"subcritical, cell at rest", 0.8, 0.0, 0.0, -0.3},
      {"supercritical", 0.05, -0.9, -0.01, -0.35},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    CellSWE_Exner cell;
    setState(cell, tc.h, tc.qn, tc.qt, 0.0);
    MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 1.0, 0.0);
    SedBCDischarge bc(cell, n1, n2, tc.Q, 0.0);

    bc.Flux();

    const double c = std::sqrt(tc.h * 9.81);
    const double Fr = std::fabs(tc.qn / (c * tc.h));
    const double vn = tc.qn / tc.h;
    const double sigma = 4.905 * tc.h * tc.h + (tc.qn * tc.qn) / tc.h;
    // For qn, Q <= 0 this equals qn - Q, and the test requires the boundary's value to carry
    // exactly these bits.
    const double dq = std::fabs(tc.Q) - std::fabs(tc.qn);
    const double written =
        Fr < 1 ? dq * (c * (1 + Fr)) + sigma
               : (sigma + dq * (std::fabs(vn) + std::fabs(vn))) -
                     ((dq - (tc.h * c) * (1 - Fr)) * (vn * vn - c * c)) / (std::fabs(vn) * 1.5);
    EXPECT_EQ(bc.Fqn, written);
  }
}

TEST(SedBCDischarge, ClosedBoundaryPushesBackOnOutflow) {
  // With Q = 0 an outflowing cell is held back harder than by the hydrostatic thrust alone,
  // like at a wall.
  Globals_Sed::g_sedimentsPorosity = 0.4;
  CellSWE_Exner cell;
  setState(cell, 1.0, 0.6, 0.0, 0.0);
  MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 1.0, 0.0);
  SedBCDischarge bc(cell, n1, n2, 0.0, 0.0);

  bc.Flux();

  // sigma = 4.905 * 1^2 + 0.6^2 / 1 = 5.265; with Q = 0 the excess dq = 0.6 adds 0.6 c (1 + Fr) on
  // top.
  const double sigma = 4.905 + 0.36;
  EXPECT_GT(bc.Fqn, sigma);
  // With length 1 the x balance is just -Fqn.
  EXPECT_LT(cell.fluxBalance.qx, -sigma);
}

TEST(SedBCDischarge, DryCellTakesInflowOnly) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct DryCase {
    const char* what;
    double h, Q, Qs, Fh;
  };
  // Depths of 1e-4, negative or NaN are expected to count as dry; NaN fails every comparison, so
  // the boundary has to place it on the dry side.
  const std::vector<DryCase> cases = {
      {"inflow fills a dry cell", 0.0, -0.5, 0.0, -0.5},
      {"outflow passes nothing: a dry cell has no water to give", 1e-4, 0.25, 0.0, 0.0},
      {"outflow at a depth left negative", -0.01, 0.25, 0.0, 0.0},
      {"no sediment on a dry cell, whatever Qs", 0.0, -0.5, 0.3, -0.5},
      {"depth not a number counts as dry", std::numeric_limits<double>::quiet_NaN(), -0.5, 0.0,
       -0.5},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    CellSWE_Exner cell;
    setState(cell, tc.h, 0.3, 0.4, 0.2);
    // The edge runs along x, giving normal (dy, -dx) / L = (0, -1) and length 3; fluxBalance.h =
    // -3 Fh, e.g. +1.5 for Q = -0.5.
    MeshNode n1(0.0, 0.0, 0.0), n2(3.0, 0.0, 0.0); // normal (0, -1), length 3
    SedBCDischarge bc(cell, n1, n2, tc.Q, tc.Qs);

    bc.Flux();

    EXPECT_EQ(bc.Fh, tc.Fh);
    EXPECT_EQ(cell.fluxBalance.h, -(tc.Fh * 3.0));
    // Only water enters: the momentum and sediment balances stay zero even with qx and qy nonzero
    // in the cell and Qs = 0.3.
    EXPECT_EQ(cell.fluxBalance.qx, 0.0);
    EXPECT_EQ(cell.fluxBalance.qy, 0.0);
    EXPECT_EQ(cell.fluxBalance.hs, 0.0);
  }
}

TEST(SedBCDischarge, NoSedimentDischargeNeverChangesTheLayer) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  // The loops cover dry, shallow and deep cells with inflow, closed and outflow Q.
  for (double h : {0.0, 0.05, 1.0}) {
    for (double Q : {-1.0, 0.0, 0.7}) {
      SCOPED_TRACE(testing::Message() << "h " << h << " Q " << Q);
      CellSWE_Exner cell;
      setState(cell, h, 0.2, -0.1, 0.6);
      MeshNode n1(0.0, 0.0, 0.0), n2(1.0, 1.0, 0.0);
      SedBCDischarge bc(cell, n1, n2, Q, 0.0);

      bc.Flux();

      EXPECT_EQ(cell.fluxBalance.hs, 0.0);
    }
  }
}

TEST(SedBCDischarge, WaterFluxesAreThoseOfTheShallowWaterBoundary) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct State {
    const char* what;
    double h, qx, qy, Q;
  };
  const std::vector<State> states = {
      {"subcritical inflow", 1.0, -0.3, 0.2, -0.5},
      {"subcritical outflow", 1.0, 0.3, 0.2, 0.4},
      {"outflow against a closed boundary", 1.0, 0.6, 0.2, 0.0},
      {"supercritical inflow", 0.1, -1.5, 0.1, -1.0},
      {"supercritical outflow", 0.1, 1.5, 0.1, 0.2},
      {"dry cell", 0.0, 0.0, 0.0, -0.5},
  };
  for (const auto& st : states) {
    SCOPED_TRACE(st.what);
    CellSWE_Exner sedCell, hydroCell;
    setState(sedCell, st.h, st.qx, st.qy, 0.3);
    setState(hydroCell, st.h, st.qx, st.qy, 0.3);
    // Length 1 on an oblique edge, so the rotation is exercised as well.
    MeshNode n1(0.0, 0.0, 0.0), n2(0.6, 0.8, 0.0);
    SedBCDischarge sed(sedCell, n1, n2, st.Q, 0.0);
    HydroBCDischarge hydro(hydroCell, n1, n2, st.Q);

    sed.Flux();
    hydro.Flux();

    // EXPECT_EQ: the water part must go through the same arithmetic as the shallow-water boundary.
    EXPECT_EQ(sedCell.fluxBalance.h, hydroCell.fluxBalance.h);
    EXPECT_EQ(sedCell.fluxBalance.qx, hydroCell.fluxBalance.qx);
    EXPECT_EQ(sedCell.fluxBalance.qy, hydroCell.fluxBalance.qy);
    EXPECT_EQ(sedCell.fluxBalance.hs, 0.0);
  }
}
