#include "solver/CellSWE.hpp"
#include "solver/interfaces/HydroBCDischarge.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Slanted edge (3,0) -> (0,4): normal (0.8, 0.6), L = 5.
struct Edge {
  MeshNode n1{3.0, 0.0, 0.0};
  MeshNode n2{0.0, 4.0, 0.0};
  static constexpr double nx = 0.8, ny = 0.6, L = 5.0;
};

// The cell's discharge is given in the interface frame and turned into x/y.
void setState(CellSWE& cell, double h, double qn, double qt) {
  cell.U.set_values(h, Edge::nx * qn - Edge::ny * qt, Edge::ny * qn + Edge::nx * qt);
}

// The accumulator an applied (Fh, Fqn, Fqt) leaves in a cell that held zeros, built in the
// written order.
HydraulicVariableSWE applied(double Fh, double Fqn, double Fqt) {
  HydraulicVariableSWE v;
  v.set_values(Fh, Edge::nx * Fqn - Edge::ny * Fqt, Edge::ny * Fqn + Edge::nx * Fqt);
  v *= Edge::L;
  HydraulicVariableSWE acc;
  acc -= v;
  return acc;
}

// The momentum fluxes with the unsigned mismatch |Q| - |qn|, which the signed one must match
// bit for bit on inflow.
struct Unsigned {
  double Fqn, Fqt;
};
Unsigned unsignedForm(double Q, double h, double qn, double qt) {
  const double c = std::sqrt(h * 9.81);
  const double Fr = qn / (c * h);
  const double vn = qn / h, vt = qt / h;
  const double sigma = 4.905 * h * h + (qn * qn) / h;
  const double mu = (qn * qt) / h;
  const double d = std::fabs(Q) - std::fabs(qn);
  const double aFr = std::fabs(Fr), aVn = std::fabs(vn);
  Unsigned w{};
  if (aFr < 1.0) {
    w.Fqn = d * (c * (1.0 + aFr)) + sigma;
  } else {
    w.Fqn =
        (sigma + d * (aVn + aVn)) - ((d - (h * c) * (1.0 - aFr)) * (vn * vn - c * c)) / (aVn * 1.5);
  }
  w.Fqt = ((0.0 - qt) * vn + (mu + (Q - qn) * vt)) - (Q - qn) * ((aFr * vt) / (aFr + 1.0));
  return w;
}

struct InflowCase {
  std::string what;
  double Q, h, qn, qt;
};

// For every inflow (Q <= 0, qn <= 0) the signed mismatch gives the unsigned form's bits exactly.
TEST(HydroBCDischarge, InflowMatchesTheUnsignedFormBitForBit) {
  const double c1 = std::sqrt(9.81);
  const std::vector<InflowCase> cases = {
      {"subcritical inflow, cell slower than imposed", -2.0, 1.5, -0.5, 0.3},
      {"subcritical inflow, cell faster than imposed", -0.2, 1.5, -1.1, -0.3},
      {"still cell, inflow imposed", -1.0, 0.8, 0.0, 0.0},
      {"Q = 0 on a still cell", 0.0, 0.8, 0.0, 0.0},
      {"|Fr| exactly 1 takes the supercritical form", -1.0, 1.0, -c1, 0.4},
      {"supercritical inflow", -3.0, 0.4, -2.5, 0.1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Edge e;
    CellSWE cell;
    setState(cell, k.h, k.qn, k.qt);
    HydroBCDischarge bc(cell, e.n1, e.n2, k.Q);
    bc.Flux();
    // qn as the interface computes it from the x/y discharges.
    const double qx = cell.U.qx, qy = cell.U.qy;
    const double qn = qx * Edge::nx + qy * Edge::ny;
    const double qt = Edge::nx * qy - Edge::ny * qx;
    const Unsigned w = unsignedForm(k.Q, k.h, qn, qt);
    EXPECT_EQ(bc.Fh, k.Q);
    EXPECT_EQ(bc.Fqn, w.Fqn);
    EXPECT_EQ(bc.Fqt, w.Fqt);
    const HydraulicVariableSWE acc = applied(k.Q, w.Fqn, w.Fqt);
    EXPECT_EQ(cell.fluxBalance.h, acc.h);
    EXPECT_EQ(cell.fluxBalance.qx, acc.qx);
    EXPECT_EQ(cell.fluxBalance.qy, acc.qy);
  }
}

struct OutflowCase {
  std::string what;
  double Q, h, qn;
};

// A cell flowing out through a boundary that imposes less outflow is pushed back: the normal
// momentum flux exceeds the cell's own sigma by (qn - Q) c (1 + |Fr|).
TEST(HydroBCDischarge, OutflowBeyondTheImposedDischargeIsPushedBack) {
  const std::vector<OutflowCase> cases = {
      {"Q = 0, subcritical outflow", 0.0, 1.0, 0.6},
      {"small imposed outflow, larger cell outflow", 0.2, 1.0, 0.9},
      {"imposed outflow larger than the cell's", 1.5, 1.0, 0.5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Edge e;
    CellSWE cell;
    setState(cell, k.h, k.qn, 0.0);
    HydroBCDischarge bc(cell, e.n1, e.n2, k.Q);
    bc.Flux();
    const double c = std::sqrt(k.h * 9.81);
    const double Fr = k.qn / (c * k.h);
    const double sigma = 4.905 * k.h * k.h + k.qn * k.qn / k.h;
    EXPECT_NEAR(bc.Fqn, (k.qn - k.Q) * c * (1.0 + Fr) + sigma, 1e-12);
    if (k.qn > k.Q) {
      EXPECT_GT(bc.Fqn, sigma);
    } else {
      EXPECT_LT(bc.Fqn, sigma);
    }
    EXPECT_EQ(bc.Fh, k.Q);
  }
}

TEST(HydroBCDischarge, DryCellTakesInflowOnlyAndNoMomentum) {
  struct DryCase {
    const char* what;
    double h, Q, Fh;
  };
  const std::vector<DryCase> cases = {
      {"inflow fills a dry cell", 0.0, -2.0, -2.0},
      {"outflow passes nothing: a dry cell has no water to give", 0.0, 1.5, 0.0},
      {"outflow at a depth of exactly 1e-4", 1e-4, 1.5, 0.0},
      {"outflow at a depth left negative", -0.02, 0.75, 0.0},
      {"no discharge", 0.0, 0.0, 0.0},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Edge e;
    CellSWE cell;
    cell.U.set_values(tc.h, 0.0, 0.0);
    HydroBCDischarge bc(cell, e.n1, e.n2, tc.Q);
    bc.Flux();
    EXPECT_EQ(bc.Fh, tc.Fh);
    EXPECT_EQ(cell.fluxBalance.h, -(tc.Fh * Edge::L));
    EXPECT_EQ(cell.fluxBalance.qx, 0.0);
    EXPECT_EQ(cell.fluxBalance.qy, 0.0);
  }
}

} // namespace
