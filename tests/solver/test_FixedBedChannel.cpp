// A bed given through the fixed bed level file must act as the same bed given through the node
// elevations: the cell keeps its relief (its highest node moves with its bed), so a channel cut
// into a terrain mesh through the file flows as if its nodes had been lowered.

#include "solver/Globals.hpp"
#include "solver/SWE.hpp"
#include "tests/solver/FlowFixtures.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <vector>

namespace {

using testsupport::ScratchDir;

// A channel 20 m long and 2 m wide of 1 m quads, its nodes falling 1 in 500 towards +x; a unit
// discharge of 0.3 m2/s enters at x = 0, the water leaves freely at x = 20, the long sides are
// walls. It starts dry, so the front runs down the channel over beds whose nodes the water
// tops only once it is deep enough.
double channelNodes(double x, double /*y*/) { return 10.0 - x / 500.0; }

ValidationMesh channelMesh(double shift) {
  return ValidationMesh(
      0.0, 0.0, 20.0, 2.0, 20, 2, [](double, double) { return ValidationMesh::Kind::Quad; },
      [shift](double x, double y) { return channelNodes(x, y) + shift; },
      flowfixtures::channelBoundaries("-0.3"));
}

// Reads the channel whose nodes stand `nodeShift` above channelNodes; with `bedShift` set, the
// fixed bed level file gives every cell the mean of its nodes plus bedShift.
void loadChannel(SWE& m, const ScratchDir& dir, double nodeShift, const double* bedShift) {
  channelMesh(nodeShift).write(dir.path().string());
  flowfixtures::loadMesh(m, dir, 3);
  flowfixtures::applyValues(m, dir, "friction.txt", std::vector<double>(m.nCells, 0.025),
                            &PhysicalModel::setFriction);
  if (bedShift != nullptr) {
    std::vector<double> bed;
    for (int j = 0; j < m.nCells; ++j) {
      bed.push_back(m.cells[j]->zbr + *bedShift);
    }
    flowfixtures::applyValues(m, dir, "bed.txt", bed, &PhysicalModel::setFixedBedLevel);
  }
  flowfixtures::applyInitial(m, dir, std::vector<flowfixtures::Initial>(m.nCells, {0.0, 0, 0}));
  m.findH0();
  m.calculateCharLengthMin();
}

} // namespace

// The two channels of each case are driven together, step by step, and compared at every step.
TEST(FixedBedChannel, BedThroughTheFileFlowsAsTheSameBedThroughTheNodes) {
  struct Case {
    const char* what;
    double shift; // of the bed below or above the nodes of the mesh read with the file
  };
  for (const Case& c : {Case{"bed lowered 0.5 m through the file", -0.5},
                        Case{"bed raised 0.5 m through the file", 0.5}}) {
    SCOPED_TRACE(c.what);
    ScratchDir nodesDir, fileDir;
    SWE byNodes, byFile;
    loadChannel(byNodes, nodesDir, c.shift, nullptr);
    loadChannel(byFile, fileDir, 0.0, &c.shift);

    double depthGap = 0.0, dischargeGap = 0.0, flowing = 0.0;
    const flowfixtures::RunEnd end =
        flowfixtures::drive({&byNodes, &byFile}, 0.0, 120.0, 0.9, [&](double) {
          for (int j = 0; j < byNodes.nCells; ++j) {
            const HydraulicVariableSWE& a = byNodes.cells[j]->U;
            const HydraulicVariableSWE& b = byFile.cells[j]->U;
            depthGap = std::max(depthGap, std::fabs(a.h - b.h));
            dischargeGap = std::max({dischargeGap, std::fabs(a.qx - b.qx), std::fabs(a.qy - b.qy)});
            flowing = std::max(flowing, b.qx);
          }
          return true;
        });
    std::cout << c.what << ": " << end.steps << " steps, depths within " << depthGap
              << " m, discharges within " << dischargeGap << " m2/s\n";
    EXPECT_EQ(end.stop, "");
    EXPECT_GT(flowing, 0.2); // the water does run down the channel
    EXPECT_LT(depthGap, 1e-9);
    EXPECT_LT(dischargeGap, 1e-9);
  }
}

// A file that gives every cell the mean of its nodes changes nothing, bit for bit: the cells
// are set up alike, so the serial program computes the same run. (The parallel one adds the
// fluxes into a cell in the order its threads reach it, so two runs of it may differ in rounding
// whatever their inputs.)
TEST(FixedBedChannel, FileEqualToTheNodeMeansChangesNothing) {
  ScratchDir plainDir, fileDir;
  SWE plain, withFile;
  const double none = 0.0;
  loadChannel(plain, plainDir, 0.0, nullptr);
  loadChannel(withFile, fileDir, 0.0, &none);
  for (int j = 0; j < plain.nCells; ++j) {
    ASSERT_EQ(plain.cells[j]->zbr, withFile.cells[j]->zbr);
    ASSERT_EQ(plain.cells[j]->zb, withFile.cells[j]->zb);
    ASSERT_EQ(plain.cells[j]->zMax, withFile.cells[j]->zMax);
  }
#ifndef _OPENMP
  int differing = 0;
  const flowfixtures::RunEnd end =
      flowfixtures::drive({&plain, &withFile}, 0.0, 60.0, 0.9, [&](double) {
        for (int j = 0; j < plain.nCells; ++j) {
          const HydraulicVariableSWE& a = plain.cells[j]->U;
          const HydraulicVariableSWE& b = withFile.cells[j]->U;
          differing += a.h != b.h || a.qx != b.qx || a.qy != b.qy ? 1 : 0;
        }
        return true;
      });
  EXPECT_EQ(end.stop, "");
  EXPECT_EQ(differing, 0);
#endif
}
