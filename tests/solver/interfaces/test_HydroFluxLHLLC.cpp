/*
 * Exercises a two-cell interface flux that returns a mass flux Fh, a tangential flux Fqt and a
 * separate normal momentum flux for each side, FqnL and FqnR, which differ when the beds differ.
 * Pair wires two cells to an edge with normal (1, 0) and length 1, so written-out values compare
 * directly; a slanted edge checks the rotation back into x and y. The cases cover lakes at rest
 * over bed steps, wet cells beside dry beds above and below their surface, both sides dry, a
 * general wet state in HLL form, reuse of one interface after a cell dries, and exact symmetry
 * when the cells are numbered the other way.
 */
#include "solver/CellSWE.hpp"
#include "solver/interfaces/HydroFluxLHLLC.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Side {
  double h, qx, qy, zbr;
};

// waterLevel is kept equal to bed plus depth, since the interface may read the surface level as
// well as the depth.
void setCell(CellSWE& cell, const Side& s) {
  cell.U.set_values(s.h, s.qx, s.qy);
  cell.setZbr(s.zbr);
  cell.waterLevel = s.zbr + s.h;
}

// Edge (0,0) -> (0,1): normal (1, 0), so qn = qx, qt = qy; L = 1.
struct Pair {
  CellSWE left;
  CellSWE right;
  MeshNode n1{0.0, 0.0, 0.0};
  MeshNode n2{0.0, 1.0, 0.0};
  // Members are built in declaration order, so both cells and nodes exist before flux takes them;
  // the states are filled in afterwards and need to be in place only by the time Flux() runs.
  HydroFluxLHLLC flux{left, right, n1, n2};
  Pair(const Side& l, const Side& r) {
    setCell(left, l);
    setCell(right, r);
  }
};

// Expected values written out for one edge case each.
struct LhllcCase {
  std::string what;
  Side left, right;
  // FqnL and FqnR are the normal momentum fluxes each side receives; they coincide on a flat bed.
  double Fh, FqnL, FqnR, Fqt;
};

TEST(HydroFluxLHLLC, EdgeCases) {
  // Wet left at rest, flowing onto a dry right cell whose bed is below the left surface.
  const double qn = 0.5;
  const double cw = std::sqrt(9.81);
  // SLw = min(0.5 - 3.13, 0) ≈ -2.63 and SRw ≈ 3.63, both from the wet side alone.
  const double SLw = std::min(qn - cw, 0.0);
  const double SRw = cw + qn;
  const double FhFlow = ((-0.5 - 1.0) * (SLw * SRw) + qn * SRw) / (SRw - SLw);
  const double FqFlow = ((0.0 - qn) * (SLw * SRw) + (4.905 + qn * qn) * SRw) / (SRw - SLw);
  // The left side gets an extra term from its bed step of -0.5; the right side, whose bed is
  // lower, gets none.
  const double FqnLFlow = FqFlow - (1.0 * ((SLw * 0.5 * 9.81) * (-0.5))) / (SRw - SLw);
  const double FqnRFlow = FqFlow; // the right bed is below the left one: -hR = 0
  // In the lake-at-rest cases each side feels its own hydrostatic thrust, 4.905 * 2^2 = 19.62 and
  // 4.905 * 1.5^2 = 11.03625, with no mass flux. Beside a higher dry bed the dry side gets 9.81 -
  // 14.715 = -4.905; a film of 5e-5 makes the depth in that term 2.00005 and adds 2.4525 * 5e-5 *
  // 2.0 on the wet side.
  const std::vector<LhllcCase> cases = {
      {"lake at rest over a bed step",
       {2.0, 0, 0, 0.0},
       {1.5, 0, 0, 0.5},
       0.0,
       19.62,
       11.03625,
       0.0},
      {"lake at rest, step the other way",
       {1.5, 0, 0, 0.5},
       {2.0, 0, 0, 0.0},
       0.0,
       11.03625,
       19.62,
       0.0},
      {"wet left at rest, dry right bed above its surface",
       {2.0, 0, 0, 0.0},
       {0.0, 0, 0, 3.0},
       0.0,
       19.62,
       9.81 - 2.0 * 4.905 * 3.0 / 2.0,
       0.0},
      {"mirror: dry left bed above the surface, wet right at rest",
       {0.0, 0, 0, 3.0},
       {2.0, 0, 0, 0.0},
       0.0,
       9.81 - 2.0 * 4.905 * 3.0 / 2.0,
       19.62,
       0.0},
      {"mirror with a film on the dry left",
       {5e-5, 0, 0, 3.0},
       {2.0, 0, 0, 0.0},
       0.0,
       9.81 - 2.00005 * 4.905 * 3.0 / 2.0,
       4.905 * 4.0 + 2.4525 * 5e-5 * 2.0,
       0.0},
      {"flow onto a lower dry cell passes",
       {1.0, qn, 0.7, 0.0},
       {0.0, 0, 0, -0.5},
       FhFlow,
       FqnLFlow,
       FqnRFlow,
       FhFlow * 0.7},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Pair p(k.left, k.right);
    p.flux.Flux();
    const double tol = 1e-12;
    EXPECT_NEAR(p.flux.Fh, k.Fh, tol);
    EXPECT_NEAR(p.flux.FqnR, k.FqnR, tol);
    EXPECT_NEAR(p.flux.Fqt, k.Fqt, tol);
    EXPECT_NEAR(p.flux.FqnL, k.FqnL, tol);
    // Both cells receive the same mass and tangential flux, each its own normal flux.
    EXPECT_NEAR(p.left.fluxBalance.h, -k.Fh, tol);
    EXPECT_NEAR(p.right.fluxBalance.h, k.Fh, tol);
    EXPECT_NEAR(p.right.fluxBalance.qx, k.FqnR, tol);
    EXPECT_NEAR(p.left.fluxBalance.qy, -k.Fqt, tol);
    EXPECT_NEAR(p.right.fluxBalance.qy, k.Fqt, tol);
  }
}

TEST(HydroFluxLHLLC, LakeAtRestHasNoMassFluxExactly) {
  Pair p({2.0, 0, 0, 0.0}, {1.5, 0, 0, 0.5});
  p.flux.Flux();
  // EXPECT_EQ: at rest over the step the mass flux must be exactly zero, not just small.
  EXPECT_EQ(p.flux.Fh, 0.0);
  EXPECT_EQ(p.flux.Fqt, 0.0);
  // The min of -sqrt(2 g), -sqrt(1.5 g) and 0 picks the deeper left side, and the max picks it
  // again for SR.
  EXPECT_EQ(p.flux.SL, -std::sqrt(2.0 * 9.81));
  EXPECT_EQ(p.flux.SR, std::sqrt(2.0 * 9.81));
}

TEST(HydroFluxLHLLC, WetLeftBesideHigherDryBed) {
  Pair p({2.0, 0, 0, 0.0}, {0.0, 0, 0, 3.0});
  p.flux.Flux();
  // The dry right side adds no wave of its own, so both speeds come from the left depth.
  const double cL = std::sqrt(2.0 * 9.81);
  EXPECT_EQ(p.flux.SL, -cL);
  EXPECT_EQ(p.flux.SR, cL);
  EXPECT_NEAR(p.flux.FqnL, 19.62, 1e-12);
  EXPECT_EQ(p.left.fluxBalance.h, 0.0);
}

TEST(HydroFluxLHLLC, BothDryAddsNothing) {
  // Depths 0 and 1e-4 both count as dry, whatever the discharges.
  Pair p({0.0, 0.3, 0.1, 0.0}, {1e-4, 0.2, 0.0, 0.0});
  p.flux.Flux();
  for (const CellSWE* c : {&p.left, &p.right}) {
    EXPECT_EQ(c->fluxBalance.h, 0.0);
    EXPECT_EQ(c->fluxBalance.qx, 0.0);
    EXPECT_EQ(c->fluxBalance.qy, 0.0);
  }
}

TEST(HydroFluxLHLLC, GeneralWetStateFollowsTheHllForm) {
  // Both wet, flat bed, different surfaces and discharges, on a slanted edge of length 5.
  CellSWE left;
  CellSWE right;
  setCell(left, {1.2, 0.4, -0.3, 0.1});
  setCell(right, {0.8, -0.2, 0.5, 0.1});
  // Edge (3,0) -> (0,4): length 5 and normal (dy, -dx) / L = (0.8, 0.6).
  MeshNode n1(3.0, 0.0, 0.0);
  MeshNode n2(0.0, 4.0, 0.0);
  HydroFluxLHLLC f(left, right, n1, n2);
  f.Flux();
  const double nx = 0.8;
  const double ny = 0.6;
  // Rotation: qn = q . n and qt = nx qy - ny qx; the right cell's parts use the same normal.
  const double qnL = 0.4 * nx + -0.3 * ny, qtL = nx * -0.3 - ny * 0.4;
  const double qnR = -0.2 * nx + 0.5 * ny, qtR = nx * 0.5 - ny * -0.2;
  const double cL = std::sqrt(1.2 * 9.81), cR = std::sqrt(0.8 * 9.81);
  // HLL bounds clipped so that SL <= 0 <= SR.
  const double SL = std::min({qnL / 1.2 - cL, qnR / 0.8 - cR, 0.0});
  const double SR = std::max({qnL / 1.2 + cL, qnR / 0.8 + cR, 0.0});
  const double sigL = 4.905 * 1.2 * 1.2 + qnL * qnL / 1.2;
  const double sigR = 4.905 * 0.8 * 0.8 + qnR * qnR / 0.8;
  // The surfaces are 0.1 + 1.2 = 1.3 on the left and 0.1 + 0.8 = 0.9 on the right.
  const double Fh = ((0.9 - 1.3) * SL * SR + (qnL * SR - SL * qnR)) / (SR - SL);
  const double Fq = ((qnR - qnL) * SL * SR + (sigL * SR - SL * sigR)) / (SR - SL);
  // Tangential momentum is upwinded by the sign of the mass flux.
  const double Fqt = Fh > 0 ? Fh * qtL / 1.2 : Fh * qtR / 0.8;
  EXPECT_NEAR(f.Fh, Fh, 1e-13);
  EXPECT_NEAR(f.FqnL, Fq, 1e-13); // dz = 0: no correction
  EXPECT_NEAR(f.FqnR, Fq, 1e-13);
  EXPECT_NEAR(f.Fqt, Fqt, 1e-13);
  // Back into x and y: x = nx Fq - ny Fqt and y = ny Fq + nx Fqt, times the length 5; the left
  // cell loses and the right gains.
  EXPECT_NEAR(left.fluxBalance.qx, -5.0 * (nx * Fq - ny * Fqt), 1e-12);
  EXPECT_NEAR(right.fluxBalance.qy, 5.0 * (ny * Fq + nx * Fqt), 1e-12);
}

TEST(HydroFluxLHLLC, DryRightSideContributesZerosNotItsLastWetValues) {
  // The same interface first sees a fast wet right cell, then that cell dry: the second
  // evaluation must equal a fresh interface's.
  Pair used({1.0, 0.2, 0.1, 0.0}, {0.5, -2.0, 1.5, 0.0});
  // The first call leaves the results for a fast wet right cell in the interface's members.
  used.flux.Flux();
  setCell(used.right, {0.0, 0.0, 0.0, 0.0});
  // Flux() adds into the balances, so they are cleared before the second call to compare with a
  // fresh interface.
  used.left.fluxBalance.set_values(0, 0, 0);
  used.right.fluxBalance.set_values(0, 0, 0);
  used.flux.Flux();
  Pair fresh({1.0, 0.2, 0.1, 0.0}, {0.0, 0.0, 0.0, 0.0});
  fresh.flux.Flux();
  EXPECT_EQ(used.flux.SL, fresh.flux.SL);
  EXPECT_EQ(used.flux.SR, fresh.flux.SR);
  EXPECT_EQ(used.flux.Fh, fresh.flux.Fh);
  EXPECT_EQ(used.flux.Fqt, fresh.flux.Fqt);
  EXPECT_EQ(used.left.fluxBalance.qx, fresh.left.fluxBalance.qx);
  EXPECT_EQ(used.right.fluxBalance.qy, fresh.right.fluxBalance.qy);
  // The dry side's tangential velocity must be reset to zero rather than kept from the earlier
  // call.
  EXPECT_EQ(used.flux.vtR, 0.0);
}

// Numbering the two cells the other way round (edge reversed, normal reversed) must give each
// cell exactly the same accumulator, in every state, dry beds and wet/dry fronts included.
TEST(HydroFluxLHLLC, SwappingTheCellsChangesNothing) {
  // The states include dry beds above and below wet neighbours, a 5e-5 film, a depth of exactly
  // 1e-4 and fast flows, and every ordered pair is tried.
  const std::vector<Side> states = {
      {2.0, 0.0, 0.0, 0.0},  {1.5, 0.0, 0.0, 0.5},    {0.0, 0.0, 0.0, 3.0},  {0.0, 0.0, 0.0, -0.5},
      {5e-5, 0.0, 0.0, 3.0}, {1.0, 0.5, 0.7, 0.0},    {0.3, -1.2, 0.4, 1.8}, {0.8, 3.5, -0.2, 0.2},
      {1e-4, 0.0, 0.0, 1.0}, {2.5, -0.3, -0.9, -1.0},
  };
  MeshNode a(0.3, -0.2, 0.0);
  MeshNode b(1.1, 0.9, 0.0);
  int compared = 0;
  for (std::size_t i = 0; i < states.size(); ++i) {
    for (std::size_t j = 0; j < states.size(); ++j) {
      SCOPED_TRACE("left state " + std::to_string(i) + ", right state " + std::to_string(j));
      CellSWE A, B, A2, B2;
      setCell(A, states[i]);
      setCell(B, states[j]);
      setCell(A2, states[i]);
      setCell(B2, states[j]);
      HydroFluxLHLLC ab(A, B, a, b);
      // Swapping both the cells and the node order reverses the normal, so each cell stays on the
      // same geometric side; EXPECT_EQ demands bit-identical accumulators.
      HydroFluxLHLLC ba(B2, A2, b, a);
      ab.Flux();
      ba.Flux();
      EXPECT_EQ(A.fluxBalance.h, A2.fluxBalance.h);
      EXPECT_EQ(A.fluxBalance.qx, A2.fluxBalance.qx);
      EXPECT_EQ(A.fluxBalance.qy, A2.fluxBalance.qy);
      EXPECT_EQ(B.fluxBalance.h, B2.fluxBalance.h);
      EXPECT_EQ(B.fluxBalance.qx, B2.fluxBalance.qx);
      EXPECT_EQ(B.fluxBalance.qy, B2.fluxBalance.qy);
      ++compared;
    }
  }
  // Guards that all 10 x 10 pairs ran.
  EXPECT_EQ(compared, 100);
}

} // namespace
