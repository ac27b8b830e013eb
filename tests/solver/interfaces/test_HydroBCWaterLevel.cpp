/*
 * Checks a boundary that imposes a surface level etaB on one cell edge. Each case puts a cell in a
 * known state, runs Flux() and compares the mass and momentum fluxes with expectedFlux, which
 * writes out the formula of the regime the case names. Flux() must store Fh, Fqn, Fqt and hB on
 * the boundary and add minus the edge length times each flux to the cell's fluxBalance. Two more
 * tests pin a lake at rest and a dry cell filling, and show that a level below the bed gives
 * results bit-identical to HydroBCTransmissive.
 */
#include "solver/CellSWE.hpp"
#include "solver/interfaces/HydroBCTransmissive.hpp"
#include "solver/interfaces/HydroBCWaterLevel.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Edge (0,0) -> (0,2): normal (1, 0), L = 2; qn = qx, qt = qy.
struct LevelCase {
  std::string what;
  double etaB, zbr, h, qn, qt;
  // The regime is set by hand, not derived: expectedFlux trusts it to pick the formula, so a case
  // whose state the boundary puts in another regime shows up as a mismatch.
  char regime; // 'A'..'D', or '-' for a dry cell
};

struct Expected {
  double Fh, Fqn, Fqt;
};

// The four regimes written out; fields as the boundary defines them.
Expected expectedFlux(const LevelCase& k) {
  // Boundary depth: 1.5 - 0.5 = 1.0 for the first dry case, 0.2 - 0.5 = -0.3 for the second.
  const double hB = k.etaB - k.zbr;
  // At or below 1e-4 the boundary celerity is zero, so a level at or under the bed passes no mass
  // and the square root never sees a negative depth.
  const double cB = hB > 1e-4 ? std::sqrt(hB * 9.81) : 0.0;
  if (k.regime == '-') {
    // A dry cell receives only mass, and a negative Fh means inflow: with hB = 1.0, Fh =
    // -sqrt(9.81) ≈ -3.13, which over length 2 adds about +6.26 to fluxBalance.h.
    return {-hB * cB, 0.0, 0.0};
  }
  const double h = k.h, qn = k.qn;
  const double c = std::sqrt(h * 9.81);
  const double Fr = qn / (c * h);
  const double vn = qn / h, vt = k.qt / h;
  // 4.905 is 9.81 / 2, so sigma is the hydrostatic thrust plus the advected normal momentum.
  const double sigma = 4.905 * h * h + qn * qn / h;
  const double mu = qn * k.qt / h;
  // X is forced to zero when the boundary has no celerity, as in the case with the level at the
  // bed.
  const double X = cB > 1e-4 ? (1.0 + h / hB) * Fr / (1.0 + cB / c) : 0.0;
  switch (k.regime) {
  case 'A': {
    const double Fh = (hB - h) * (c * (Fr - 1.0)) + qn;
    // Tangential momentum leaves only with outflow (vn > 0). Lake at rest: hB = h = 2 and qn = 0
    // give Fh = 0 and Fqn = sigma = 4.905 * 4 = 19.62.
    return {Fh, (hB - h) * (c * c * (Fr - 1.0) * (Fr - 1.0)) + sigma, vn > 0.0 ? Fh * vt : 0.0};
  }
  case 'B':
    return {qn, (1.0 - Fr) * ((vn * vn - c * c) * h * c) / (1.5 * vn) + sigma, mu};
  case 'C': {
    const double Fh = (hB - h) * (c * (X - 1.0)) + qn;
    return {Fh, (hB - h) * (c * c * (X - 1.0) * (X - 1.0)) + sigma, (Fh - qn) * vt + mu};
  }
  default:
    // Regime D takes the cell's own fluxes and ignores the imposed level.
    return {qn, sigma, mu};
  }
}

TEST(HydroBCWaterLevel, Regimes) {
  const std::vector<LevelCase> cases = {
      {"dry cell, level above the bed lets water in", 1.5, 0.5, 0.0, 0.0, 0.0, '-'},
      {"dry cell, level below the bed: nothing passes", 0.2, 0.5, 0.0, 0.0, 0.0, '-'},
      {"dry cell, level at the bed + ZERO_DEPTH: nothing passes", 0.5001, 0.5, 0.0, 0.0, 0.0, '-'},
      {"A: lake at rest", 2.0, 0.0, 2.0, 0.0, 0.0, 'A'},
      {"A: outflow carries tangential momentum", 2.3, 0.0, 2.0, 0.5, 0.4, 'A'},
      {"A: inflow carries none", 2.3, 0.0, 2.0, -0.5, 0.4, 'A'},
      {"B: subcritical cell, supercritical boundary state", 0.05, 0.0, 1.0, 1.0, 0.2, 'B'},
      {"C: supercritical cell, level at the bed (X = 0)", 0.0, 0.0, 0.5, 3.0, 0.2, 'C'},
      {"C: supercritical cell, high imposed level (|X| < 1)", 10.0, 0.0, 0.5, 3.0, -0.2, 'C'},
      {"D: supercritical cell and boundary", 0.5, 0.0, 0.5, 3.0, 0.2, 'D'},
  };
  // The edge runs along y with length 2, so the normal is (1, 0), qx and qy are qn and qt, and
  // every balance is -2 times a flux.
  MeshNode n1(0.0, 0.0, 0.0);
  MeshNode n2(0.0, 2.0, 0.0);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A new cell per case keeps balances from earlier cases from adding up.
    CellSWE cell;
    cell.setZbr(k.zbr);
    cell.U.set_values(k.h, k.qn, k.qt);
    HydroBCWaterLevel bc(cell, n1, n2, k.etaB);
    bc.Flux();
    const Expected e = expectedFlux(k);
    EXPECT_NEAR(bc.Fh, e.Fh, 1e-12);
    // For dry cells only the mass flux is compared directly; the balance checks below still
    // require zero momentum.
    if (k.regime != '-') {
      EXPECT_NEAR(bc.Fqn, e.Fqn, 1e-12);
      EXPECT_NEAR(bc.Fqt, e.Fqt, 1e-12);
    }
    EXPECT_NEAR(cell.fluxBalance.h, -2.0 * e.Fh, 1e-12);
    EXPECT_NEAR(cell.fluxBalance.qx, -2.0 * e.Fqn, 1e-12);
    EXPECT_NEAR(cell.fluxBalance.qy, -2.0 * e.Fqt, 1e-12);
    // hB is stored even when it is negative or the cell is dry.
    EXPECT_DOUBLE_EQ(bc.hB, k.etaB - k.zbr);
  }
}

TEST(HydroBCWaterLevel, LakeAtRestAndInflowOntoADryCell) {
  MeshNode n1(0.0, 0.0, 0.0);
  MeshNode n2(0.0, 1.0, 0.0);
  CellSWE wet;
  // There is no setZbr call: the test relies on the default bed giving hB = 2, equal to h.
  wet.U.set_values(2.0, 0.0, 0.0);
  HydroBCWaterLevel rest(wet, n1, n2, 2.0);
  rest.Flux();
  EXPECT_EQ(rest.Fh, 0.0);
  // Pure hydrostatic thrust, 4.905 * 2 * 2.
  EXPECT_NEAR(rest.Fqn, 19.62, 1e-12);
  EXPECT_EQ(rest.Fqt, 0.0);

  CellSWE dry;
  dry.setZbr(1.0);
  HydroBCWaterLevel fill(dry, n1, n2, 1.5);
  fill.Flux();
  // hB = 0.5, so Fh = -0.5 * sqrt(9.81 * 0.5); with length 1 the balance is its negative.
  EXPECT_DOUBLE_EQ(dry.fluxBalance.h, 0.5 * std::sqrt(9.81 * 0.5)); // water enters
}

// A level below the fixed bed holds nothing back: the wet cell drains over the edge exactly as
// over a transmissive boundary, bit for bit; a dry cell passes nothing.
TEST(HydroBCWaterLevel, LevelBelowTheBedIsAFreeOverfall) {
  struct Case {
    const char* what;
    double etaB, zbr, h, qx, qy;
  };
  const Case cases[] = {
      {"still pool, level 20 m below the bed", -20.0, 0.0, 0.5, 0.0, 0.0},
      {"subcritical outflow, level just below the bed", 0.999, 1.0, 0.8, 0.6, 0.1},
      {"subcritical inflow towards the cell", -0.3, 0.0, 1.0, -0.5, 0.2},
      {"supercritical outflow", 0.0, 2.0, 0.5, 3.0, -0.2},
      {"dry cell", -5.0, 0.0, 0.00005, 0.0, 0.0},
  };
  MeshNode n1(0.0, 0.0, 0.0);
  // Length sqrt(5) and a normal off the axes, so the rotation into normal and tangential parts is
  // exercised.
  MeshNode n2(1.0, 2.0, 0.0); // an oblique edge
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CellSWE level;
    CellSWE open;
    for (CellSWE* cell : {&level, &open}) {
      cell->setZbr(k.zbr);
      cell->U.set_values(k.h, k.qx, k.qy);
    }
    HydroBCWaterLevel bc(level, n1, n2, k.etaB);
    HydroBCTransmissive free(open, n1, n2);
    bc.Flux();
    free.Flux();
    // EXPECT_EQ, not NEAR: in this case the two boundaries must run the same arithmetic.
    EXPECT_EQ(level.fluxBalance.h, open.fluxBalance.h);
    EXPECT_EQ(level.fluxBalance.qx, open.fluxBalance.qx);
    EXPECT_EQ(level.fluxBalance.qy, open.fluxBalance.qy);
  }
}

} // namespace
