// Small validation cases run by CI: each builds a mesh, runs the real solver and compares with
// an exact solution or a conservation law. The limits sit about a quarter above what the
// scheme reaches on these meshes (observed orders about 0.15 below), so a broken flux, a lost
// well-balance or a leak fails them while the rounding of another machine does not.

#include "tests/support/TestSupport.hpp"
#include "tests/validation/studies.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using testsupport::ScratchDir;

std::string folder(const ScratchDir& dir) { return dir.path().string(); }

// Still water over an uneven bed, on meshes that mix quadrilaterals and triangles. The pictures
// carry six significant digits, so a depth that does not move prints as it started.
TEST(LakeAtRest, StaysAtRestOverBumpAndEmergedIsland) {
  struct Case {
    const char* what;
    studies::LakeBed bed;
    bool expectDryCells;
  };
  const Case cases[] = {
      {"submerged bump", studies::LakeBed::SubmergedBump, false},
      {"emerged island with bed steps, imposed level and zero discharge",
       studies::LakeBed::EmergedIsland, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto r = studies::lakeAtRest(TARNWICK_SERIAL_EXE, folder(dir), c.bed, 20, 10.0);
    EXPECT_GT(r.quads, 0);
    EXPECT_GT(r.triangles, 0);
    EXPECT_GT(r.passes, 300);
    EXPECT_EQ(r.dryCells > 0, c.expectDryCells);
    EXPECT_LT(r.maxUnitDischarge, 1e-10);
    EXPECT_LE(r.maxDepthChange, 1e-6);
    EXPECT_LT(std::abs(r.volumeChange), 1e-9);
  }
}

// Ritter (dry bed, quadrilaterals) and Stoker (wet bed, four triangles per square) at two
// resolutions: L1 errors of depth and velocity and the order observed between them.
TEST(DamBreak, ConvergesToRitterAndStoker) {
  struct Case {
    const char* what;
    studies::DamBreakSetup setup;
    double maxDepthError, maxVelocityError; // L1, on the finer mesh
    double minDepthOrder, minVelocityOrder;
    bool checkBore; // the bore within two grid steps of its exact place
  };
  const Case cases[] = {
      {"Ritter, quadrilaterals", {0.0, false, 6.0}, 0.0088, 0.10, 0.45, 0.7, false},
      {"Stoker, triangles", {0.1, true, 6.0}, 0.0038, 0.018, 0.6, 0.6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir coarseDir, fineDir;
    const auto coarse = studies::damBreak(TARNWICK_SERIAL_EXE, folder(coarseDir), c.setup, 100);
    const auto fine = studies::damBreak(TARNWICK_SERIAL_EXE, folder(fineDir), c.setup, 200);
    for (const auto* r : {&coarse, &fine}) {
      EXPECT_GE(r->time, 6.0);
      EXPECT_LT(r->time, 6.1);
      EXPECT_LT(std::abs(r->volumeChange), 1e-6);
    }
    EXPECT_LT(fine.l1Depth, c.maxDepthError);
    EXPECT_LT(fine.l1Velocity, c.maxVelocityError);
    EXPECT_GT(studies::observedOrder(coarse.l1Depth, fine.l1Depth, 2.0), c.minDepthOrder);
    EXPECT_GT(studies::observedOrder(coarse.l1Velocity, fine.l1Velocity, 2.0), c.minVelocityOrder);
    if (c.checkBore) {
      EXPECT_NEAR(fine.front, fine.frontExact, 2.0 * fine.dx);
    }
  }
}

// The planar surface circling in the paraboloid, with its shoreline moving over the dry bowl.
TEST(Thacker, PlanarOscillationFollowsTheExactSolution) {
  ScratchDir dir;
  const auto r = studies::thacker(TARNWICK_SERIAL_EXE, folder(dir), 32);
  ASSERT_EQ(r.snapshots.size(), 16u);
  struct Limit {
    double maxRelativeDepthError, maxCentreError;
  };
  const Limit limits[] = {{0.16, 0.07}, {0.27, 0.16}, {0.34, 0.2}, {0.44, 0.26}};
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& s = r.snapshots[4 * k + 3];
    SCOPED_TRACE("quarter periods: " + std::to_string(k + 1));
    EXPECT_GE(s.time, s.requested - 1e-8);
    EXPECT_LT(s.time - s.requested, 0.02 * r.period);
    EXPECT_LT(s.l1DepthRelative, limits[k].maxRelativeDepthError);
    EXPECT_LT(s.centreError, limits[k].maxCentreError);
    EXPECT_LT(std::abs(s.volumeChange), 1e-6);
  }
}

// Subcritical flow over the bump between an imposed inflow and an imposed level, run to its
// steady state.
TEST(SteadyBump, ReachesTheBernoulliProfile) {
  ScratchDir dir;
  const auto r = studies::steadyBump(TARNWICK_SERIAL_EXE, folder(dir), 50, 200.0);
  EXPECT_LT(r.lastChange, 1e-4);
  EXPECT_LT(r.l1Depth, 0.0042);
  EXPECT_LT(r.maxDepthError, 0.027);
  EXPECT_LT(r.maxDischargeError, 0.013);
  EXPECT_LT(r.sectionError, 0.0046);
}

// Volumes in a closed basin and the balance of a hydrograph inflow. Pictures carry six
// significant digits, which bounds what a volume summed from them can show (about 1e-7).
TEST(Conservation, ClosedBasinKeepsWaterAndSediment) {
  struct Case {
    const char* what;
    std::string exe;
    bool sediment;
    std::string environment;
  };
  const Case cases[] = {
      {"shallow-water model, serial", TARNWICK_SERIAL_EXE, false, ""},
      {"shallow-water model, two threads", TARNWICK_EXE, false, "OMP_NUM_THREADS=2"},
      {"sediment model, serial", TARNWICK_SERIAL_EXE, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto r = studies::closedBasin(c.exe, folder(dir), c.sediment, 20, 20.0, c.environment);
    EXPECT_GT(r.maxSpeed, 1.0);
    EXPECT_LT(r.maxWaterChange, 1e-6);
    if (c.sediment) {
      EXPECT_GT(r.maxBedChange, 0.01);
      EXPECT_LT(r.maxSedimentChange, 1e-6);
    }
  }
}

TEST(Conservation, HydrographInflowIsStored) {
  ScratchDir dir;
  const auto r = studies::hydrographBalance(TARNWICK_SERIAL_EXE, folder(dir), 10, 80.0);
  ASSERT_GT(r.times.size(), 5u);
  EXPECT_GT(r.stored.back(), 70.0);
  EXPECT_LT(r.maxBalanceError, 1e-5);
  EXPECT_LT(r.maxIntegralError, 0.01);
}

} // namespace
