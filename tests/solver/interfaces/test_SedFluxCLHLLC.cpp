#include "solver/CellSWE_Exner.hpp"
#include "solver/Globals.hpp"
#include "solver/MeshNode.hpp"
#include "solver/interfaces/HydroFluxLHLLC.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

const double kG = 9.81;

struct Side {
  double h, qx, qy, hs, qsx, qsy, dqsdh, zbr;
};

// A sediment cell after an update: the layer is part of the bed and of the free surface.
void setState(CellSWE_Exner& cell, const Side& s) {
  cell.U.set_values(s.h, s.qx, s.qy, s.hs, s.qsx, s.qsy);
  cell.zbr = s.zbr;
  cell.zb = s.zbr + s.hs;
  cell.waterLevel = s.h + (s.zbr + s.hs);
  cell.dqsdh = s.dqsdh;
}

struct Waves {
  double lambda, S1, S2, S3;
};

// The three waves of the coupled water/bed system on a wet side; the spread lambda belongs to
// the speed |vn| along the normal's line.
Waves waves(double h, double vn, double dqsdh, double p) {
  const double c = std::sqrt(h * kG);
  const double u = std::fabs(vn);
  Waves w{};
  w.lambda =
      std::fabs(u + c) > 1e-4
          ? std::sqrt((u - c) * (u - c) - (4 * kG * h * dqsdh) / ((1 - p) * std::fabs(u + c)))
          : std::fabs(u - c);
  if (vn >= 0) {
    w.S1 = ((vn - c) - w.lambda) / 2;
    w.S2 = ((vn - c) + w.lambda) / 2;
    w.S3 = c + vn;
  } else {
    w.S1 = vn - c;
    w.S2 = ((c + vn) - w.lambda) / 2;
    w.S3 = ((vn + c) + w.lambda) / 2;
  }
  return w;
}

// Two cells across the edge (0, 0) -> (0, L): normal (1, 0), left cell at x < 0.
struct Pair {
  CellSWE_Exner left, right;
  MeshNode n1{0.0, 0.0, 0.0}, n2;
  SedFluxCLHLLC flux;
  explicit Pair(double L = 1.0) : n2(0.0, L, 0.0), flux(left, right, n1, n2) {}
  void set(const Side& l, const Side& r) {
    setState(left, l);
    setState(right, r);
  }
};

} // namespace

TEST(SedFluxCLHLLC, WaveSpeedsOfAWetSide) {
  const double c1 = std::sqrt(kG);
  struct WaveCase {
    const char* what;
    bool leftWet; // the other side is dry and lower, so it adds nothing to the waves
    double h, qn, dqsdh, p;
    Waves expected;
  };
  const std::vector<WaveCase> cases = {
      {"at rest, no bed load: lambda = c", true, 1.0, 0.0, 0.0, 0.4, {c1, -c1, 0.0, c1}},
      {"vn < 0, no bed load", true, 1.0, -1.0, 0.0, 0.4, {c1 - 1, -1 - c1, 0.0, c1 - 1}},
      {"vn = -c with bed load", false, 1.0, -c1, -0.2, 0.4, waves(1.0, -c1, -0.2, 0.4)},
      {"vn >= 0 with bed load", true, 0.5, 1.2, -0.04, 0.4, waves(0.5, 2.4, -0.04, 0.4)},
      {"vn < 0 with bed load", false, 0.5, -1.2, -0.04, 0.3, waves(0.5, -2.4, -0.04, 0.3)},
      {"supercritical, vn >= 0, bed load", false, 0.1, 0.5, -0.3, 0.4, waves(0.1, 5.0, -0.3, 0.4)},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Globals_Sed::g_sedimentsPorosity = tc.p;
    Pair pr;
    const Side wet{tc.h, tc.qn, 0.3, 0.2, 0.0, 0.0, tc.dqsdh, 0.0};
    const Side dry{0.0, 0.0, 0.0, 0.2, 0.0, 0.0, 0.0, -5.0};
    if (tc.leftWet) {
      pr.set(wet, dry);
    } else {
      pr.set(dry, wet);
    }

    pr.flux.Flux();

    EXPECT_DOUBLE_EQ(pr.flux.lambda, tc.expected.lambda);
    const double S1 = tc.leftWet ? pr.flux.S1L : pr.flux.S1R;
    const double S2 = tc.leftWet ? pr.flux.S2L : pr.flux.S2R;
    const double S3 = tc.leftWet ? pr.flux.S3L : pr.flux.S3R;
    EXPECT_NEAR(S1, tc.expected.S1, 1e-14);
    EXPECT_NEAR(S2, tc.expected.S2, 1e-14);
    EXPECT_NEAR(S3, tc.expected.S3, 1e-14);
    // The dry side brings zeros.
    EXPECT_EQ(tc.leftWet ? pr.flux.S1R : pr.flux.S1L, 0.0);
    EXPECT_EQ(tc.leftWet ? pr.flux.S3R : pr.flux.S3L, 0.0);
  }
}

TEST(SedFluxCLHLLC, StillWaterExchangesNothing) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct StillCase {
    const char* what;
    Side l, r;
    double fqnL, fqnR; // expected normal momentum fluxes; < 0 means not checked
  };
  const std::vector<StillCase> cases = {
      {"equal depths over a flat bed, equal layers",
       {1.5, 0, 0, 0.2, 0, 0, 0, 0.0},
       {1.5, 0, 0, 0.2, 0, 0, 0, 0.0},
       4.905 * 1.5 * 1.5,
       4.905 * 1.5 * 1.5},
      // The water stands on the bed with its layer: each side feels its own hydrostatic thrust
      // G h^2 / 2, as over a step of the fixed bed.
      {"step of the sediment layer, equal surface",
       {1.0, 0, 0, 0.5, 0, 0, 0, 0.0},
       {1.3, 0, 0, 0.2, 0, 0, 0, 0.0},
       4.905 * 1.0 * 1.0,
       4.905 * 1.3 * 1.3},
      {"layer on one side only",
       {2.0, 0, 0, 0.0, 0, 0, 0, 0.0},
       {1.6, 0, 0, 0.4, 0, 0, 0, 0.0},
       4.905 * 2.0 * 2.0,
       4.905 * 1.6 * 1.6},
      {"step of the fixed bed against a thicker layer",
       {1.0, 0, 0, 0.5, 0, 0, 0, 0.0},
       {1.1, 0, 0, 0.0, 0, 0, 0, 0.4},
       4.905 * 1.0 * 1.0,
       4.905 * 1.1 * 1.1},
      {"step of the fixed bed (lake at rest)",
       {2.0, 0, 0, 0.3, 0, 0, 0, 0.0},
       {1.5, 0, 0, 0.3, 0, 0, 0, 0.5},
       19.62,
       11.03625},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Pair pr(2.0);
    pr.set(tc.l, tc.r);
    ASSERT_EQ(pr.left.waterLevel, pr.right.waterLevel);

    pr.flux.Flux();

    EXPECT_EQ(pr.flux.Fh, 0.0);
    EXPECT_EQ(pr.flux.Fqt, 0.0);
    EXPECT_EQ(pr.flux.Fhs, 0.0);
    EXPECT_EQ(pr.left.fluxBalance.h, 0.0);
    EXPECT_EQ(pr.right.fluxBalance.h, 0.0);
    EXPECT_EQ(pr.left.fluxBalance.hs, 0.0);
    EXPECT_EQ(pr.right.fluxBalance.hs, 0.0);
    if (tc.fqnL >= 0) {
      EXPECT_NEAR(pr.flux.FqnL, tc.fqnL, 1e-12);
      EXPECT_NEAR(pr.flux.FqnR, tc.fqnR, 1e-12);
      EXPECT_NEAR(pr.left.fluxBalance.qx, -tc.fqnL * 2.0, 1e-12);
      EXPECT_NEAR(pr.right.fluxBalance.qx, tc.fqnR * 2.0, 1e-12);
    }
  }
}

TEST(SedFluxCLHLLC, DryBankExchangesNoWaterAndNoSediment) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct BankCase {
    const char* what;
    Side l, r;
    double fqnWet; // expected normal momentum flux of the wet side; < 0 means not checked
  };
  const double h = 2.0;
  const std::vector<BankCase> cases = {
      // Surface of the wet cell at 2.3, dry bed at 3.
      {"wet left at rest, higher dry right",
       {h, 0, 0, 0.3, 0, 0, 0, 0.0},
       {0.0, 0, 0, 0.5, 0, 0, 0, 3.0},
       4.905 * h * h},
      {"higher dry left, wet right at rest",
       {0.0, 0, 0, 0.5, 0, 0, 0, 3.0},
       {h, 0, 0, 0.3, 0, 0, 0, 0.0},
       4.905 * h * h},
      {"wet left pushing towards a higher dry right",
       {h, 0.8, 0.2, 0.3, 0.01, 0, -0.05, 0.0},
       {0.0, 0, 0, 0.5, 0, 0, 0, 3.0},
       -1},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Pair pr;
    pr.set(tc.l, tc.r);

    pr.flux.Flux();

    EXPECT_EQ(pr.flux.Fh, 0.0);
    EXPECT_EQ(pr.flux.Fhs, 0.0);
    EXPECT_EQ(pr.flux.Fqt, 0.0);
    EXPECT_EQ(pr.left.fluxBalance.h, 0.0);
    EXPECT_EQ(pr.right.fluxBalance.h, 0.0);
    EXPECT_EQ(pr.left.fluxBalance.hs, 0.0);
    EXPECT_EQ(pr.right.fluxBalance.hs, 0.0);
    if (tc.fqnWet >= 0) {
      // The wet cell feels its own hydrostatic thrust: nothing pushes it towards the step.
      const bool leftWet = tc.l.h > 0;
      EXPECT_NEAR(leftWet ? pr.flux.FqnL : pr.flux.FqnR, tc.fqnWet, 1e-12);
      EXPECT_NEAR(leftWet ? pr.left.fluxBalance.qx : pr.right.fluxBalance.qx,
                  leftWet ? -tc.fqnWet : tc.fqnWet, 1e-12);
    }
  }
}

TEST(SedFluxCLHLLC, BothSidesDryAddNothing) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  Pair pr;
  pr.set({1e-4, 0.3, 0.1, 0.2, 0.1, 0, -0.1, 0.0}, {0.0, 0, 0, 0.5, 0, 0, 0, -1.0});
  pr.left.fluxBalance.set_values(1, 2, 3, 4, 0, 0);
  pr.right.fluxBalance.set_values(5, 6, 7, 8, 0, 0);

  pr.flux.Flux();

  EXPECT_EQ(pr.left.fluxBalance.h, 1);
  EXPECT_EQ(pr.left.fluxBalance.qx, 2);
  EXPECT_EQ(pr.left.fluxBalance.qy, 3);
  EXPECT_EQ(pr.left.fluxBalance.hs, 4);
  EXPECT_EQ(pr.right.fluxBalance.h, 5);
  EXPECT_EQ(pr.right.fluxBalance.qx, 6);
  EXPECT_EQ(pr.right.fluxBalance.qy, 7);
  EXPECT_EQ(pr.right.fluxBalance.hs, 8);
}

// Moving water with bed load: the water fluxes use the outer waves S1 and S3, the sediment-layer
// flux replaces the downstream bound by the middle waves S2.
TEST(SedFluxCLHLLC, FluxesOfMovingWaterWithBedLoad) {
  struct FlowCase {
    const char* what;
    Side l, r;
    double p;
  };
  const std::vector<FlowCase> cases = {
      {"left to right",
       {1.0, 1.2, 0.3, 0.4, 0.02, 0.005, -0.06, 0.0},
       {0.8, 1.0, 0.1, 0.3, 0.015, 0.002, -0.05, 0.1},
       0.4},
      {"right to left",
       {0.8, -1.0, 0.1, 0.3, -0.015, 0.002, -0.05, 0.1},
       {1.0, -1.2, 0.3, 0.4, -0.02, 0.005, -0.06, 0.0},
       0.35},
      {"opposite flows meeting, mean towards the right",
       {1.0, 1.5, 0.0, 0.4, 0.03, 0, -0.07, 0.0},
       {1.0, -0.5, 0.2, 0.2, -0.004, 0, -0.01, 0.0},
       0.4},
      {"supercritical to the right",
       {0.2, 1.0, 0.0, 0.4, 0.05, 0, -0.2, 0.0},
       {0.15, 0.7, 0.0, 0.4, 0.04, 0, -0.25, 0.0},
       0.4},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Globals_Sed::g_sedimentsPorosity = tc.p;
    Pair pr;
    pr.set(tc.l, tc.r);

    pr.flux.Flux();

    // Written out for normal (1, 0): qn = qx, qt = qy, equal beds within the surfaces' reach;
    // the water stands on the bed with its layer, so the bed step is that of zbr + hs.
    const Side& l = tc.l;
    const Side& r = tc.r;
    const double vnL = l.qx / l.h, vnR = r.qx / r.h;
    const Waves wL = waves(l.h, vnL, l.dqsdh, tc.p), wR = waves(r.h, vnR, r.dqsdh, tc.p);
    const double etaL = l.h + l.zbr + l.hs, etaR = r.h + r.zbr + r.hs;
    double SL = std::min({wL.S1, wR.S1, 0.0}), SR = std::max({wL.S3, wR.S3, 0.0});
    const double Fh = ((etaR - etaL) * (SL * SR) + (l.qx * SR - SL * r.qx)) / (SR - SL);
    const double sigmaL = 4.905 * l.h * l.h + l.qx * l.qx / l.h;
    const double sigmaR = 4.905 * r.h * r.h + r.qx * r.qx / r.h;
    const double Fq = ((r.qx - l.qx) * (SL * SR) + (sigmaL * SR - SL * sigmaR)) / (SR - SL);
    const double dz = (r.zbr + r.hs) - (l.zbr + l.hs);
    const double FqnL = Fq - ((r.h + l.h) * (SL * 0.5 * kG * dz)) / (SR - SL);
    const double FqnR = Fq - ((r.h + l.h) * (SR * 0.5 * kG * dz)) / (SR - SL);
    const double Fqt = Fh > 0 ? Fh * (l.qy / l.h) : Fh * (r.qy / r.h);
    if (0.5 * (vnL + vnR) > 0) {
      SR = std::max({wL.S2, wR.S2, 0.0});
    } else {
      SL = std::min({wL.S2, wR.S2, 0.0});
    }
    const double Fhs =
        ((r.hs - l.hs) * (SL * SR) + (l.qsx * SR - SL * r.qsx)) / ((1 - tc.p) * (SR - SL));

    EXPECT_NEAR(pr.flux.Fh, Fh, 1e-13);
    EXPECT_NEAR(pr.flux.FqnL, FqnL, 1e-12);
    EXPECT_NEAR(pr.flux.FqnR, FqnR, 1e-12);
    EXPECT_NEAR(pr.flux.Fqt, Fqt, 1e-13);
    EXPECT_NEAR(pr.flux.Fhs, Fhs, 1e-15);
    EXPECT_NE(pr.flux.Fhs, 0.0);
    EXPECT_NEAR(pr.left.fluxBalance.hs, -Fhs, 1e-15);
    EXPECT_NEAR(pr.right.fluxBalance.hs, Fhs, 1e-15);
    EXPECT_EQ(pr.left.fluxBalance.h, -pr.right.fluxBalance.h);
    EXPECT_EQ(pr.left.fluxBalance.qy, -pr.right.fluxBalance.qy);
  }
}

// A side that dries up brings zeros, not the values of its last wet evaluation.
TEST(SedFluxCLHLLC, DrySideBringsZerosWhateverCameBefore) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct DryCase {
    const char* what;
    Side before, after; // the right side; the left side stays wet
  };
  const Side left{1.0, 0.4, 0.2, 0.3, 0.01, 0.0, -0.03, 0.0};
  const std::vector<DryCase> cases = {
      {"right side moving, then dry",
       {0.9, -1.1, 0.6, 0.3, -0.02, 0.01, -0.08, 0.0},
       {0.0, -1.1, 0.6, 0.3, -0.02, 0.01, -0.08, 0.0}},
      {"right side fast, then at the wet limit",
       {0.3, 2.0, -0.4, 0.3, 0.05, 0.0, -0.3, 0.0},
       {1e-4, 2.0, -0.4, 0.3, 0.05, 0.0, -0.3, 0.0}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Pair reused;
    reused.set(left, tc.before);
    reused.flux.Flux();
    reused.set(left, tc.after);
    reused.left.fluxBalance.set_values(0, 0, 0, 0, 0, 0);
    reused.right.fluxBalance.set_values(0, 0, 0, 0, 0, 0);
    reused.flux.Flux();

    Pair fresh;
    fresh.set(left, tc.after);
    fresh.flux.Flux();

    EXPECT_EQ(reused.flux.S1R, 0.0);
    EXPECT_EQ(reused.flux.S3R, 0.0);
    EXPECT_EQ(reused.flux.qnR, 0.0);
    EXPECT_EQ(reused.flux.vtR, 0.0);
    EXPECT_EQ(reused.flux.qsnR, 0.0);
    EXPECT_EQ(reused.flux.Fh, fresh.flux.Fh);
    EXPECT_EQ(reused.flux.FqnL, fresh.flux.FqnL);
    EXPECT_EQ(reused.flux.FqnR, fresh.flux.FqnR);
    EXPECT_EQ(reused.flux.Fqt, fresh.flux.Fqt);
    EXPECT_EQ(reused.flux.Fhs, fresh.flux.Fhs);
    EXPECT_EQ(reused.left.fluxBalance.h, fresh.left.fluxBalance.h);
    EXPECT_EQ(reused.left.fluxBalance.qx, fresh.left.fluxBalance.qx);
    EXPECT_EQ(reused.left.fluxBalance.qy, fresh.left.fluxBalance.qy);
    EXPECT_EQ(reused.left.fluxBalance.hs, fresh.left.fluxBalance.hs);
    EXPECT_EQ(reused.right.fluxBalance.hs, fresh.right.fluxBalance.hs);
  }
}

// Critical flow (vn = c exactly) without bed load into a dry, lower cell: the sediment bounds
// close (S1 = S2 = 0 on the wet side), so no layer moves, even right after an evaluation that
// moved some.
TEST(SedFluxCLHLLC, ClosedSedimentBoundsMoveNoLayer) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  const double c1 = std::sqrt(kG);
  Pair pr;
  pr.set({1.0, 0.5, 0.0, 0.4, 0.02, 0.0, -0.05, 0.0}, {0.0, 0, 0, 0.1, 0, 0, 0, -1.0});
  pr.flux.Flux();
  ASSERT_NE(pr.flux.Fhs, 0.0);

  pr.set({1.0, c1, 0.0, 0.4, 0.0, 0.0, 0.0, 0.0}, {0.0, 0, 0, 0.1, 0, 0, 0, -1.0});
  pr.left.fluxBalance.set_values(0, 0, 0, 0, 0, 0);
  pr.right.fluxBalance.set_values(0, 0, 0, 0, 0, 0);
  pr.flux.Flux();

  ASSERT_EQ(pr.flux.S1L, 0.0);
  ASSERT_EQ(pr.flux.S2L, 0.0);
  EXPECT_EQ(pr.flux.SL, 0.0);
  EXPECT_EQ(pr.flux.SR, 0.0);
  EXPECT_EQ(pr.flux.Fhs, 0.0);
  EXPECT_EQ(pr.left.fluxBalance.hs, 0.0);
  EXPECT_EQ(pr.right.fluxBalance.hs, 0.0);
  // The water still leaves the cell.
  EXPECT_GT(pr.flux.Fh, 0.0);
  EXPECT_LT(pr.left.fluxBalance.h, 0.0);
}

// Numbering the two cells the other way round (and reversing the edge) gives each cell the same
// contribution, dry beds above the other surface included.
TEST(SedFluxCLHLLC, SwappingTheCellsChangesNothingForWaterAtRest) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct SwapCase {
    const char* what;
    Side a, b;
  };
  const std::vector<SwapCase> cases = {
      {"lake at rest over a bed step",
       {2.0, 0, 0, 0.3, 0, 0, 0, 0.0},
       {1.5, 0, 0, 0.3, 0, 0, 0, 0.5}},
      {"wet cell beside a higher dry bed",
       {2.0, 0, 0, 0.3, 0, 0, 0, 0.0},
       {0.0, 0, 0, 0.5, 0, 0, 0, 3.0}},
      {"wet cell beside a lower dry bed",
       {2.0, 0, 0, 0.3, 0, 0, 0, 0.0},
       {0.0, 0, 0, 0.5, 0, 0, 0, -3.0}},
      {"dry bed just below the surface",
       {1.0, 0, 0, 0.0, 0, 0, 0, 0.0},
       {0.0, 0, 0, 0.0, 0, 0, 0, 0.9}},
      {"surfaces at different heights, both wet",
       {1.0, 0, 0, 0.0, 0, 0, 0, 0.0},
       {0.4, 0, 0, 0.0, 0, 0, 0, 0.9}},
      {"surface exactly at the other bed",
       {1.0, 0, 0, 0.0, 0, 0, 0, 0.0},
       {0.0, 0, 0, 0.0, 0, 0, 0, 1.0}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    CellSWE_Exner a1, b1, a2, b2;
    setState(a1, tc.a);
    setState(b1, tc.b);
    setState(a2, tc.a);
    setState(b2, tc.b);
    MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 1.0, 0.0);
    SedFluxCLHLLC ab(a1, b1, n1, n2);
    SedFluxCLHLLC ba(b2, a2, n2, n1);

    ab.Flux();
    ba.Flux();

    EXPECT_EQ(a1.fluxBalance.h, a2.fluxBalance.h);
    EXPECT_EQ(a1.fluxBalance.qx, a2.fluxBalance.qx);
    EXPECT_EQ(a1.fluxBalance.qy, a2.fluxBalance.qy);
    EXPECT_EQ(a1.fluxBalance.hs, a2.fluxBalance.hs);
    EXPECT_EQ(b1.fluxBalance.h, b2.fluxBalance.h);
    EXPECT_EQ(b1.fluxBalance.qx, b2.fluxBalance.qx);
    EXPECT_EQ(b1.fluxBalance.qy, b2.fluxBalance.qy);
    EXPECT_EQ(b1.fluxBalance.hs, b2.fluxBalance.hs);
  }
}

// Without bed load the coupled waves reduce to vn - c and c + vn on a side at rest or in
// subcritical flow along the normal (0 <= vn < c); there the water fluxes are exactly those of
// the shallow-water flux over the bed with its layer, steps of the bed or of the layer and dry
// sides included.
TEST(SedFluxCLHLLC, WaterFluxesAreThoseOfTheShallowWaterFlux) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct PairCase {
    const char* what;
    Side l, r;
  };
  const std::vector<PairCase> cases = {
      {"lake at rest over a bed step",
       {2.0, 0, 0, 0.3, 0, 0, 0, 0.0},
       {1.5, 0, 0, 0.3, 0, 0, 0, 0.5}},
      {"lake at rest over a step of the layer",
       {1.0, 0, 0, 0.5, 0, 0, 0, 0.0},
       {1.3, 0, 0, 0.2, 0, 0, 0, 0.0}},
      {"subcritical flow over a step of the layer",
       {1.0, 0.6, 0.1, 0.5, 0, 0, 0, 0.0},
       {1.1, 0.4, 0.0, 0.0, 0, 0, 0, 0.1}},
      {"subcritical flow along the normal",
       {1.0, 0.8, 0.3, 0.2, 0, 0, 0, 0.0},
       {0.9, 0.5, -0.2, 0.1, 0, 0, 0, 0.05}},
      {"surfaces at different heights",
       {1.2, 0.1, 0.0, 0.0, 0, 0, 0, 0.0},
       {0.4, 0.2, 0.1, 0.0, 0, 0, 0, 0.3}},
      {"wet beside a higher dry bed",
       {2.0, 0.4, 0.1, 0.3, 0, 0, 0, 0.0},
       {0.0, 0, 0, 0.5, 0, 0, 0, 3.0}},
      {"higher dry bed beside a wet cell",
       {0.0, 0, 0, 0.5, 0, 0, 0, 3.0},
       {2.0, 0.4, 0.1, 0.3, 0, 0, 0, 0.0}},
      {"wet onto a lower dry bed",
       {1.0, 0.5, 0.0, 0.0, 0, 0, 0, 0.0},
       {0.0, 0, 0, 0.0, 0, 0, 0, -0.5}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // The shallow-water flux over the bed with its layer: bed zbr + hs, no layer.
    const auto bare = [](const Side& s) {
      Side b = s;
      b.zbr = s.zbr + s.hs;
      b.hs = 0.0;
      return b;
    };
    CellSWE_Exner sl, sr, hl, hr;
    setState(sl, tc.l);
    setState(sr, tc.r);
    setState(hl, bare(tc.l));
    setState(hr, bare(tc.r));
    MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 1.5, 0.0);
    SedFluxCLHLLC sed(sl, sr, n1, n2);
    HydroFluxLHLLC hydro(hl, hr, n1, n2);

    sed.Flux();
    hydro.Flux();

    EXPECT_EQ(sl.fluxBalance.h, hl.fluxBalance.h);
    EXPECT_EQ(sl.fluxBalance.qx, hl.fluxBalance.qx);
    EXPECT_EQ(sl.fluxBalance.qy, hl.fluxBalance.qy);
    EXPECT_EQ(sr.fluxBalance.h, hr.fluxBalance.h);
    EXPECT_EQ(sr.fluxBalance.qx, hr.fluxBalance.qx);
    EXPECT_EQ(sr.fluxBalance.qy, hr.fluxBalance.qy);
  }
}

// A dry cell whose sediment layer stands above the other cell's surface exchanges nothing, even
// when its fixed bed lies below that surface; the bed-step corrections take the same beds.
TEST(SedFluxCLHLLC, DryBankTestCountsTheLayerOfTheDryCell) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct BankCase {
    const char* what;
    Side l, r;
    bool bank; // no water and no layer exchanged
  };
  const std::vector<BankCase> cases = {
      // Dry bed at 0 under a 0.3 m layer (zb = 0.3); the wet surface at 0.2.
      {"dry left with its layer above the wet surface",
       {1e-5, 0, 0, 0.3, 0, 0, 0, 0.0},
       {0.2, 0, 0, 0.0, 0, 0, 0, 0.0},
       true},
      {"dry right with its layer above the wet surface",
       {0.2, 0.05, 0, 0.0, 0, 0, 0, 0.0},
       {0.0, 0, 0, 0.3, 0, 0, 0, 0.0},
       true},
      // The same dry cell beside a surface at 0.5: water passes onto it.
      {"dry left below the wet surface",
       {1e-5, 0, 0, 0.3, 0, 0, 0, 0.0},
       {0.5, 0, 0, 0.0, 0, 0, 0, 0.0},
       false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Pair pr;
    pr.set(tc.l, tc.r);
    pr.flux.Flux();
    if (tc.bank) {
      EXPECT_EQ(pr.flux.Fh, 0.0);
      EXPECT_EQ(pr.flux.Fhs, 0.0);
      EXPECT_EQ(pr.left.fluxBalance.h, 0.0);
      EXPECT_EQ(pr.right.fluxBalance.h, 0.0);
      EXPECT_EQ(pr.left.fluxBalance.hs, 0.0);
      EXPECT_EQ(pr.right.fluxBalance.hs, 0.0);
    } else {
      EXPECT_LT(pr.flux.Fh, 0.0); // into the dry left cell
    }
    // The momentum fluxes take the beds with their layers: the step is that of zb.
    EXPECT_EQ(pr.flux.dz, pr.right.zb - pr.left.zb);
  }
}

// A side whose layer is not thicker than 1e-4 gives no layer away, whichever way Fhs points;
// a side that has a layer still does.
TEST(SedFluxCLHLLC, NoLayerLeavesASideThatHasNone) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  enum class Way { None, LeftToRight, RightToLeft };
  struct LayerCase {
    const char* what;
    Side l, r;
    Way way;
  };
  // Water 1 m deep at 0.5 m/s on both sides, along +x or -x. Without bed-load derivatives the
  // sediment bounds along +x are SL = vn - c and 0, and the HLL form gives qsnR / (1 - p):
  // bed load downstream of the edge takes layer from the upstream side.
  const std::vector<LayerCase> cases = {
      {"bed load downstream of a bare left side",
       {1.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
       {1.0, 0.5, 0.0, 0.3, 0.01, 0.0, 0.0, 0.0},
       Way::None},
      {"left layer exactly 1e-4",
       {1.0, 0.5, 0.0, 1e-4, 0.0, 0.0, 0.0, 0.0},
       {1.0, 0.5, 0.0, 0.3, 0.01, 0.0, 0.0, 0.0},
       Way::None},
      {"left layer 2e-4 gives",
       {1.0, 0.5, 0.0, 2e-4, 0.0, 0.0, 0.0, 0.0},
       {1.0, 0.5, 0.0, 0.3, 0.01, 0.0, 0.0, 0.0},
       Way::LeftToRight},
      // Along -x the bed load of the left side, downstream, would take layer from the right.
      {"bed load downstream of a bare right side",
       {1.0, -0.5, 0.0, 0.01, -0.05, 0.0, 0.0, 0.0},
       {1.0, -0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
       Way::None},
      {"right layer 2e-4 gives",
       {1.0, -0.5, 0.0, 0.01, -0.05, 0.0, 0.0, 0.0},
       {1.0, -0.5, 0.0, 2e-4, 0.0, 0.0, 0.0, 0.0},
       Way::RightToLeft},
      {"a layered side gives to a bare one",
       {1.0, 0.5, 0.0, 0.3, 0.01, 0.0, -0.05, 0.0},
       {1.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
       Way::LeftToRight},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Pair pr;
    pr.set(tc.l, tc.r);
    pr.flux.Flux();
    switch (tc.way) {
    case Way::None:
      EXPECT_EQ(pr.flux.Fhs, 0.0);
      break;
    case Way::LeftToRight:
      EXPECT_GT(pr.flux.Fhs, 0.0);
      break;
    case Way::RightToLeft:
      EXPECT_LT(pr.flux.Fhs, 0.0);
      break;
    }
    EXPECT_GT(pr.flux.Fh * tc.l.qx, 0.0); // the water flows on
    EXPECT_EQ(pr.left.fluxBalance.hs, -pr.flux.Fhs);
    EXPECT_EQ(pr.right.fluxBalance.hs, pr.flux.Fhs);
  }
}
