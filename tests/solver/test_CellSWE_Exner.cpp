/*
 * Checks CellSWE_Exner, a cell that also carries a sediment layer hs and bed-load discharges.
 * compute_qs_MPM is compared exactly with mpm, which repeats the formula in the same order of
 * operations, through the threshold, the 1e-4 limits and the cap at the water discharge. Update is
 * checked for moving the layer into the bed height zb and for keeping discharges where the plain
 * cell drops them. The per-axis friction limits are checked too. SetUp fixes the grain size and
 * density the cell reads to match the constants in mpm, and TearDown zeroes them again.
 */
#include "solver/CellSWE_Exner.hpp"
#include "solver/Globals.hpp"
#include "tests/solver/CellFixture.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using testsupport::CellOnNodes;

class CellSWE_ExnerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Globals_Sed::g_d50 = 0.002;
    Globals_Sed::g_sedimentsDensity = 2.65;
  }
  void TearDown() override {
    Globals_Sed::g_d50 = 0.0;
    Globals_Sed::g_sedimentsDensity = 0.0;
  }
};

// Bed load written out from the Meyer-Peter and Mueller formula in the evaluation order.
struct BedLoad {
  double qsx = 0, qsy = 0, dqsdh = 0;
};
// theta is n^2 q^2 / ((s - 1) d h^(7/3)); the negated comparison also returns zeros when theta is
// not a number.
BedLoad mpm(double n, double h, double qx, double qy) {
  const double d = 0.002;
  const double s = 2.65;
  BedLoad r;
  const double q = std::sqrt(qx * qx + qy * qy);
  const double theta = (((n * n) * q) * q) / (((s - 1) * d) * std::pow(h, 7.0 / 3.0));
  if (!(theta > 0.047)) {
    return r;
  }
  // qs = 8 sqrt((s - 1) g d^3) (theta - 0.047)^1.5, and dqsdh is its derivative in h: the power
  // gives 1.5 * 8 = 12, and theta gives -7/3 theta / h, hence the 7, the 3 and h^(10/3).
  const double qs = std::pow(theta - 0.047, 1.5) * (std::sqrt(((s - 1) * 9.81) * pow(d, 3)) * 8);
  r.dqsdh =
      ((((((-12) * std::sqrt((((s - 1) * 9.81) * pow(d, 3)) * (theta - 0.047))) * 7) * q) * q) *
       n) *
      n / ((((s - 1) * d) * 3) * std::pow(h, 10.0 / 3.0));
  // The bed load points along the water discharge, scaled by its unit vector.
  r.qsx = qs * (qx / q);
  r.qsy = qs * (qy / q);
  return r;
}

TEST_F(CellSWE_ExnerTest, BedLoadAboveAndBelowTheShieldsThreshold) {
  struct Case {
    const char* description;
    double n, h, qx, qy, hs;
    bool moving;
  };
  // The limits are strict: a layer or a depth of exactly 1e-4 gives no bed load, and neither does
  // a cell at rest, where theta is 0.
  const Case cases[] = {
      {"strong flow moves sediment", 0.03, 0.5, 2.0, -1.0, 0.5, true},
      {"flow along y only", 0.03, 0.3, 0.0, 1.5, 0.5, true},
      {"weak flow below the threshold", 0.03, 2.0, 0.1, 0.0, 0.5, false},
      {"layer exactly 1e-4 thick", 0.03, 0.5, 2.0, -1.0, 1e-4, false},
      {"depth exactly 1e-4", 0.03, 1e-4, 2.0, -1.0, 0.5, false},
      {"at rest", 0.03, 1.0, 0.0, 0.0, 0.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    CellOnNodes<CellSWE_Exner> f(testsupport::unitSquare());
    CellSWE_Exner& cell = *f.cell;
    cell.setFriction(c.n);
    // Bed-load parts and dqsdh start at 9, so the cases without movement show they are overwritten
    // with zeros.
    cell.U.set_values(c.h, c.qx, c.qy, c.hs, 9.0, 9.0);
    cell.dqsdh = 9.0;
    cell.compute_qs_MPM();
    const BedLoad e = c.moving ? mpm(c.n, c.h, c.qx, c.qy) : BedLoad{};
    EXPECT_EQ(cell.U.qsx, e.qsx);
    EXPECT_EQ(cell.U.qsy, e.qsy);
    EXPECT_EQ(cell.dqsdh, e.dqsdh);
    // Guards the table: each case's moving flag must agree with the formula.
    EXPECT_EQ(c.moving, e.qsx != 0.0 || e.qsy != 0.0);
    if (c.moving) {
      EXPECT_LT(cell.dqsdh, 0.0);
    }
  }
}

TEST_F(CellSWE_ExnerTest, ShieldsNumberExactlyAtTheThresholdGivesNoBedLoad) {
  // theta = n^2 q^2 / ((s - 1) d h^(7/3)) with h = 1: choose q so that theta is 0.047.
  CellOnNodes<CellSWE_Exner> f(testsupport::unitSquare());
  const double n = 0.03;
  // theta lands on 0.047 only up to rounding, which may fall on either side, so the checks branch
  // on the theta recomputed below.
  const double q = std::sqrt(0.047 * ((2.65 - 1) * 0.002)) / n;
  f.cell->setFriction(n);
  f.cell->U.set_values(1.0, q, 0.0, 0.5, 0, 0);
  f.cell->compute_qs_MPM();
  const double theta = (((n * n) * q) * q) / (((2.65 - 1) * 0.002) * std::pow(1.0, 7.0 / 3.0));
  if (theta <= 0.047) {
    EXPECT_EQ(f.cell->U.qsx, 0.0);
    EXPECT_EQ(f.cell->dqsdh, 0.0);
  } else {
    EXPECT_GT(f.cell->U.qsx, 0.0);
  }
}

TEST_F(CellSWE_ExnerTest, UpdateCarriesTheLayerIntoTheBedAndComputesBedLoad) {
  const std::vector<MeshNode> sloping = {MeshNode(0, 0, 0), MeshNode(1, 0, 0), MeshNode(1, 1, 2),
                                         MeshNode(0, 1, 2)}; // zbr = 1, zMax = 2
  CellOnNodes<CellSWE_Exner> f(sloping);
  CellSWE_Exner& cell = *f.cell;
  cell.setFriction(0.03);
  cell.set_hs(0.3);
  EXPECT_EQ(cell.zb, 0.3 + 1.0); // the layer lies on the bed as soon as it is set
  cell.U.set_values(0.5, 2.0, -1.0, 0.3, 0, 0);
  // Six parts: h, qx, qy, hs, then the two bed-load parts; the bed-load balance of 5 does not
  // show, since bed load is recomputed from the new state.
  cell.fluxBalance.set_values(0.1, 0.0, 0.0, -0.2, 5.0, 5.0);
  Globals::dt = 0.5;
  cell.Update();
  // On a unit area h = 0.5 + 0.1 * 0.5 = 0.55 and hs = 0.3 - 0.2 * 0.5 = 0.2, so zb = 1.2 and the
  // surface at 1.75 lies below the highest node at 2.
  const double h = 0.5 + 0.1 * 0.5;
  const double hs = 0.3 + (-0.2 * 0.5);
  EXPECT_EQ(cell.U.h, h);
  EXPECT_EQ(cell.U.hs, hs);
  EXPECT_EQ(cell.zb, hs + 1.0);
  EXPECT_EQ(cell.waterLevel, h + (1.0 + hs));
  // The free surface lies below the highest node, yet the sediment cell keeps its discharges.
  EXPECT_EQ(cell.U.qx, 2.0);
  EXPECT_EQ(cell.U.qy, -1.0);
  const BedLoad e = mpm(0.03, h, 2.0, -1.0);
  EXPECT_EQ(cell.U.qsx, e.qsx);
  EXPECT_EQ(cell.U.qsy, e.qsy);
  EXPECT_EQ(cell.maxRecord.h, h);
  EXPECT_EQ(cell.fluxBalance.hs, 0.0);
  EXPECT_EQ(cell.fluxBalance.qsx, 0.0);

  // Next step: the cell dries; depth and layer are kept, every discharge is dropped.
  cell.fluxBalance.set_values(-2 * h, 0, 0, 0, 0, 0);
  Globals::dt = 1.0;
  cell.Update();
  EXPECT_EQ(cell.U.h, h + (-2 * h));
  EXPECT_EQ(cell.U.hs, hs);
  EXPECT_EQ(cell.U.qx, 0.0);
  EXPECT_EQ(cell.U.qsx, 0.0);
  EXPECT_EQ(cell.U.qsy, 0.0);
  EXPECT_EQ(cell.dqsdh, 0.0);
  EXPECT_EQ(cell.maxRecord.h, h);
}

TEST_F(CellSWE_ExnerTest, BedLoadNeverExceedsTheWaterDischarge) {
  struct Case {
    const char* description;
    double n, h, qx, qy;
    bool capped;
  };
  const Case cases[] = {
      // theta about 43: the formula would give about 0.8 m2/s for q = 0.05 m2/s.
      {"thin fast water: the bed load is the discharge", 0.035, 0.01, 0.03, -0.04, true},
      {"thin water flowing along -y", 0.035, 0.005, 0.0, -0.02, true},
      {"deep strong flow: the formula", 0.03, 0.5, 2.0, -1.0, false},
  };
  // When the formula's magnitude exceeds the water discharge's, the bed load equals the discharge
  // part by part and dqsdh is 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    CellOnNodes<CellSWE_Exner> f(testsupport::unitSquare());
    CellSWE_Exner& cell = *f.cell;
    cell.setFriction(c.n);
    cell.U.set_values(c.h, c.qx, c.qy, 0.3, 9.0, 9.0);
    cell.dqsdh = 9.0;
    cell.compute_qs_MPM();
    const BedLoad e = mpm(c.n, c.h, c.qx, c.qy);
    const double q = std::hypot(c.qx, c.qy);
    // Guards the table: each capped flag must agree with whether the formula overshoots.
    EXPECT_EQ(c.capped, std::hypot(e.qsx, e.qsy) > q);
    if (c.capped) {
      EXPECT_EQ(cell.U.qsx, c.qx);
      EXPECT_EQ(cell.U.qsy, c.qy);
      EXPECT_EQ(cell.dqsdh, 0.0);
    } else {
      EXPECT_EQ(cell.U.qsx, e.qsx);
      EXPECT_EQ(cell.U.qsy, e.qsy);
      EXPECT_EQ(cell.dqsdh, e.dqsdh);
    }
  }
}

TEST_F(CellSWE_ExnerTest, FrictionNeitherReversesNorPushesOnAReversedDischarge) {
  // Unit square, dt = 0.1, depth 0.5 throughout: the friction part adds
  // sourceTerm * (0.5 * (0.1 * 9.81)).
  const double s = 0.5 * (0.1 * 9.81);
  struct Case {
    const char* description;
    double q0;       // discharge before the step
    double flux;     // flux-part change of the discharge (fluxBalance * dt / area)
    double friction; // source term, computed from the state before the fluxes
    double expected;
  };
  // With s = 0.4905: 0.5 - 0.7 = -0.2, and friction -2 s = -0.981 outweighs the old 0.5, so -0.2
  // is kept; -0.5 s = -0.245 is less than 0.5, so it applies. Then 0.5 - 0.4 = 0.1, and -0.981
  // would turn it around, so it stops at 0; the negative-discharge case mirrors the first.
  const Case cases[] = {
      {"fluxes reverse it, friction would add more than q0: kept as after the fluxes", 0.5, -0.7,
       -2.0, 0.5 + -0.7},
      {"fluxes reverse it, friction adds less than q0: applied", 0.5, -0.7, -0.5,
       (0.5 + -0.7) + -0.5 * s},
      {"negative discharge reversed, friction would add more than |q0|", -0.3, 0.5, 1.5,
       -0.3 + 0.5},
      {"friction would turn it the other way: stopped", 0.5, -0.4, -2.0, 0.0},
      {"ordinary slowing down", 0.5, 0.1, -0.2, (0.5 + 0.1) + -0.2 * s},
      {"at rest before the step, set moving by the fluxes", 0.0, 0.2, 0.0, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    for (int axis = 0; axis < 2; ++axis) {
      SCOPED_TRACE(axis == 0 ? "qx" : "qy");
      CellOnNodes<CellSWE_Exner> f(testsupport::unitSquare());
      CellSWE_Exner& cell = *f.cell;
      const double kDt = 0.1;
      Globals::dt = kDt;
      if (axis == 0) {
        cell.U.set_values(0.5, c.q0, 0.0, 0.0, 0, 0);
        // The balance is flux / dt so that, multiplied by dt on a unit area, the flux part equals
        // flux.
        cell.fluxBalance.set_values(0.0, c.flux / kDt, 0.0, 0.0, 0, 0);
        cell.sourceTerm.set_values(0.0, c.friction, 0.0, 0.0, 0, 0);
      } else {
        cell.U.set_values(0.5, 0.0, c.q0, 0.0, 0, 0);
        cell.fluxBalance.set_values(0.0, 0.0, c.flux / kDt, 0.0, 0, 0);
        cell.sourceTerm.set_values(0.0, 0.0, c.friction, 0.0, 0, 0);
      }
      cell.Update();
      const double got = axis == 0 ? cell.U.qx : cell.U.qy;
      // A tolerance is used because flux / dt multiplied by dt need not return flux exactly.
      EXPECT_NEAR(got, c.expected, 1e-15);
      // The other axis starts at 0 and stays there.
      EXPECT_EQ(axis == 0 ? cell.U.qy : cell.U.qx, 0.0);
    }
  }
}

} // namespace
