/*
 * Checks the transmissive boundary against fluxes written out in the test. A dry cell adds
 * nothing. A cell with |Fr| at most 1 has its fluxes corrected towards the critical depth hc =
 * (|qn| / sqrt(9.81))^(2/3). A faster cell passes on its own fluxes (qn, sigma, mu). In every wet
 * case the accumulator ends up holding minus the edge length times each flux.
 */
#include "solver/CellSWE.hpp"
#include "solver/interfaces/HydroBCTransmissive.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Edge (0,0) -> (0,2): normal (1, 0), tangent (0, 1), L = 2.
struct TransmissiveCase {
  std::string what;
  double h, qn, qt;
  enum Branch { Dry, Critical, Own } branch;
};

TEST(HydroBCTransmissive, TableOfRegimes) {
  // With h = 1, a discharge of qn = c1 makes Fr exactly 1, the point where the two branches meet.
  const double c1 = std::sqrt(1.0 * 9.81);
  const std::vector<TransmissiveCase> cases = {
      {"dry cell: nothing added", 5e-5, 0.3, 0.0, TransmissiveCase::Dry},
      {"still water flows out at h c", 1.5, 0.0, 0.0, TransmissiveCase::Critical},
      {"subcritical outflow with tangential flow", 1.2, 0.9, -0.4, TransmissiveCase::Critical},
      {"subcritical inflow", 1.2, -0.9, 0.4, TransmissiveCase::Critical},
      {"|Fr| exactly 1 takes the critical-depth branch", 1.0, c1, 0.2, TransmissiveCase::Critical},
      {"|Fr| exactly 1, inflow", 1.0, -c1, 0.2, TransmissiveCase::Critical},
      {"|Fr| just above 1: the cell's own flux", 1.0, c1 * (1.0 + 1e-9), 0.2,
       TransmissiveCase::Own},
      {"supercritical inflow: the cell's own flux", 0.5, -3.0, 1.0, TransmissiveCase::Own},
  };
  MeshNode n1(0.0, 0.0, 0.0);
  MeshNode n2(0.0, 2.0, 0.0);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CellSWE cell;
    cell.U.set_values(k.h, k.qn, k.qt); // normal (1,0): qx = qn, qy = qt
    HydroBCTransmissive bc(cell, n1, n2);
    bc.Flux();
    if (k.branch == TransmissiveCase::Dry) {
      EXPECT_EQ(cell.fluxBalance.h, 0.0);
      EXPECT_EQ(cell.fluxBalance.qx, 0.0);
      EXPECT_EQ(cell.fluxBalance.qy, 0.0);
      continue;
    }
    const double h = k.h;
    const double sigma = 4.905 * h * h + k.qn * k.qn / h;
    const double mu = k.qn * k.qt / h;
    double Fh = k.qn;
    double Fqn = sigma;
    double Fqt = mu;
    if (k.branch == TransmissiveCase::Critical) {
      const double c = std::sqrt(h * 9.81);
      const double hc = std::pow(std::fabs(k.qn) / std::sqrt(9.81), 2.0 / 3.0);
      // d is the normal velocity minus the wave speed; each correction term is scaled by hc - h.
      const double d = k.qn / h - c;
      Fh = (hc - h) * d + k.qn;
      Fqn = (hc - h) * d * d + sigma;
      Fqt = (Fh - k.qn) * (k.qt / h) + mu;
      EXPECT_NEAR(bc.hc, hc, 1e-14);
    }
    EXPECT_NEAR(bc.Fh, Fh, 1e-13);
    EXPECT_NEAR(bc.Fqn, Fqn, 1e-13);
    EXPECT_NEAR(bc.Fqt, Fqt, 1e-13);
    // L = 2 here, so each accumulator entry is -2 times its flux.
    EXPECT_NEAR(cell.fluxBalance.h, -2.0 * Fh, 1e-12);
    EXPECT_NEAR(cell.fluxBalance.qx, -2.0 * Fqn, 1e-12);
    EXPECT_NEAR(cell.fluxBalance.qy, -2.0 * Fqt, 1e-12);
  }
}

TEST(HydroBCTransmissive, StillWaterOutflowAndThrust) {
  // hc = 0: Fh = h c, Fqn = sigma - h c^2 = -4.905 h^2, Fqt = 0.
  MeshNode n1(0.0, 0.0, 0.0);
  MeshNode n2(0.0, 1.0, 0.0);
  CellSWE cell;
  cell.U.set_values(2.0, 0.0, 0.0);
  HydroBCTransmissive bc(cell, n1, n2);
  bc.Flux();
  // pow(0, 2/3) is exactly 0, so hc is compared with ==. With h = 2, c^2 = 19.62, so Fh = 2c and
  // Fqn = 4.905 * 4 - 2 * 19.62 = -19.62.
  EXPECT_EQ(bc.hc, 0.0);
  EXPECT_NEAR(bc.Fh, 2.0 * std::sqrt(19.62), 1e-13);
  EXPECT_NEAR(bc.Fqn, -19.62, 1e-12);
  EXPECT_EQ(bc.Fqt, 0.0);
}

} // namespace
