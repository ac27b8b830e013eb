// The sediment model must not depend on how the cells happen to be numbered or which way an
// interface record lists its cells: a mirror-symmetric channel numbered from either side gives
// the mirror image, and a bed step moves no layer up onto the higher cell but through bed load.

#include "solver/CellSWE_Exner.hpp"
#include "solver/Globals.hpp"
#include "solver/SWE_Exner.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"
#include "tests/solver/FlowFixtures.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <vector>

namespace {

using flowfixtures::SedimentSide;
using testsupport::ScratchDir;

void setSediment() {
  Globals_Sed::g_d50 = 0.002;
  Globals_Sed::g_sedimentsDensity = 2.65;
  Globals_Sed::g_sedimentsPorosity = 0.4;
}

// The trapezoidal reach 40 m long with its normal discharge imposed at both ends, 0.3 m of
// erodible layer on the bottom and none on the shelves; the mesh files are numbered as written
// or, with `mirrored`, from the other side of the axis.
void loadChannel(SWE_Exner& m, const ScratchDir& dir, bool mirrored) {
  flowfixtures::reachMesh(40.0, 8, true).write(dir.path().string());
  if (mirrored) {
    flowfixtures::mirrorMeshFiles(dir);
  }
  flowfixtures::loadReach(m, dir, 7, true);
  std::vector<double> layer;
  for (int j = 0; j < m.nCells; ++j) {
    layer.push_back(flowfixtures::onShelf(m.cells[j]->center.y) ? 0.0 : 0.3);
  }
  flowfixtures::applyValues(m, dir, "sediment.txt", layer, &PhysicalModel::setSedimentsLevel);
  m.findH0();
  m.calculateCharLengthMin();
}

} // namespace

// Normal flow down the trapezoidal channel, computed on the mesh numbered from either side of
// its axis: cell j of one numbering is the mirror image of cell j of the other, so their layers
// agree at every step, and the shelves, a metre above the bed and its layer, gain no layer.
TEST(SedimentSymmetry, MirrorNumberedChannelGivesTheMirrorImage) {
  setSediment();
  ScratchDir normalDir, mirrorDir;
  SWE_Exner normal, mirror;
  loadChannel(normal, normalDir, false);
  loadChannel(mirror, mirrorDir, true);
  for (int j = 0; j < normal.nCells; ++j) {
    ASSERT_EQ(normal.cells[j]->center.x, mirror.cells[j]->center.x);
    ASSERT_EQ(normal.cells[j]->center.y, -mirror.cells[j]->center.y);
  }

  double mirrorDifference = 0.0, differenceTime = 0.0;
  double shelfLayer = 0.0, shelfTime = 0.0;
  flowfixtures::Extremes e;
  const flowfixtures::RunEnd end =
      flowfixtures::drive({&normal, &mirror}, 0.0, 600.0, 0.9, [&](double t) {
        e.observe(normal, t);
        e.observe(mirror, t);
        for (int j = 0; j < normal.nCells; ++j) {
          const double a = normal.cells[j]->U.hs;
          const double b = mirror.cells[j]->U.hs;
          if (std::fabs(a - b) > mirrorDifference) {
            mirrorDifference = std::fabs(a - b);
            differenceTime = t;
          }
          if (flowfixtures::onShelf(normal.cells[j]->center.y) && std::max(a, b) > shelfLayer) {
            shelfLayer = std::max(a, b);
            shelfTime = t;
          }
        }
        return true;
      });
  double finalDifference = 0.0;
  for (int j = 0; j < normal.nCells; ++j) {
    finalDifference =
        std::max(finalDifference, std::fabs(normal.cells[j]->U.hs - mirror.cells[j]->U.hs));
  }
  std::cout << "mirror channel: " << end.steps << " steps, " << e.text()
            << ", largest layer difference of mirror cells " << mirrorDifference
            << " m (t = " << differenceTime << " s; " << finalDifference
            << " m at the end), thickest shelf layer " << shelfLayer << " m (t = " << shelfTime
            << " s)\n";
  EXPECT_EQ(end.stop, "");
  EXPECT_GE(end.t, 600.0);
  EXPECT_LT(mirrorDifference, 1e-3);
  // The jump term never spreads layer up onto the shelves; only the bed load of the bottom cells
  // carries a little there, while the surface step relaxes at the start (the levels are given
  // without the layer, so the water over the bottom's layer stands 0.3 m higher): about
  // 1.3e-6 m.
  EXPECT_LT(shelfLayer, 1e-5);
}

// Two cells side by side, the upper one's fixed bed 0.5 m above the lower one's bed and its
// 0.3 m layer, both wet, neither carrying bed load: no layer crosses the edge, whichever cell
// the record lists first.
TEST(SedimentSymmetry, NoLayerClimbsABedStepWithoutBedLoad) {
  setSediment();
  struct Case {
    const char* what;
    double qLower, qUpper; // discharges along x, from the lower cell towards the upper one
  };
  const std::vector<Case> cases = {
      {"still water", 0.0, 0.0},
      {"slow flow up the step", 0.3, 0.3},
      {"slow flow down the step", -0.3, -0.3},
      {"the lower cell flowing towards the step, the upper at rest", 0.2, 0.0},
  };
  for (const Case& c : cases) {
    // Surface 1.3 m on both sides.
    const SedimentSide lower{1.0, c.qLower, 0.0, 0.3, 0.0, 0.0, 0.0, 0.0};
    const SedimentSide upper{0.5, c.qUpper, 0.0, 0.0, 0.0, 0.0, 0.0, 0.8};
    for (bool lowerFirst : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << c.what << (lowerFirst ? ", lower" : ", upper") << " cell first");
      // The edge x = 1 between the lower cell (x < 1) and the upper one.
      CellSWE_Exner low, high;
      MeshNode bottom(1.0, 0.0, 0.0), top(1.0, 1.0, 0.0);
      flowfixtures::setSedimentCell(low, lower);
      flowfixtures::setSedimentCell(high, upper);
      SedFluxCLHLLC face = lowerFirst ? SedFluxCLHLLC(low, high, bottom, top)
                                      : SedFluxCLHLLC(high, low, top, bottom);

      face.Flux();

      std::cout << "bed step, " << c.what << (lowerFirst ? ", lower" : ", upper")
                << " cell first: Fhs = " << face.Fhs << "\n";
      EXPECT_EQ(face.Fhs, 0.0);
      EXPECT_EQ(low.fluxBalance.hs, 0.0);
      EXPECT_EQ(high.fluxBalance.hs, 0.0);
    }
  }
}
