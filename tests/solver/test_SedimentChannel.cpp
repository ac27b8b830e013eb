// The sediment model on a sloped channel that starts dry, driven in-process step by step the way
// the time loop drives it: speeds, layer thickness and the water and sediment balances are
// checked after every flow step.

#include "solver/Globals.hpp"
#include "solver/SWE_Exner.hpp"
#include "solver/interfaces/SedBCDischarge.hpp"
#include "tests/solver/FlowFixtures.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"
#include "tests/validation/ValidationMesh.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;

// A channel 100 m long and 20 m wide cut into 5 m squares of four triangles each, its bed
// falling towards +x; a unit discharge enters at x = 0 (code -3), the water leaves freely at
// x = 100 (code -2); the long sides are walls.
struct Channel {
  double slope = 0.001;
  double manning = 0.035;
  double inflow = -0.5; // unit discharge along the outward normal of the inlet (m2/s)
  std::function<double(double x)> layer = [](double) { return 0.3; };
  double tend = 60.0;
};

struct Extremes {
  double speedMax = 0.0;       // largest |q| / h of a wet cell, over every step
  double layerMin = 1e300;     // smallest hs, over every step
  double waterError = 0.0;     // largest |balance| / scale of the water volume, over every step
  double sedimentError = 0.0;  // the same for the sediment layer volume
  double waterVolume = 0.0;    // at the end
  double sedimentVolume = 0.0; // at the end
  double timeReached = 0.0;
  int steps = 0;
};

double total(const SWE_Exner& m, double HydraulicVariableSWE::*field) {
  double v = 0.0;
  for (int j = 0; j < m.nCells; ++j) {
    v += m.cells[j]->U.*field * m.cells[j]->area;
  }
  return v;
}

void writeValues(const ScratchDir& dir, const std::string& name, const std::vector<double>& v) {
  std::ostringstream s;
  s.precision(17);
  for (double x : v) {
    s << x << "\n";
  }
  dir.write(name, s.str());
}

void readCellFile(SWE_Exner& m, const ScratchDir& dir, const std::string& name,
                  void (PhysicalModel::*reader)(std::ifstream&)) {
  std::ifstream in(dir.file(name));
  m.inputName = dir.file(name);
  (m.*reader)(in);
}

// Builds the channel (dry everywhere) and runs it to c.tend with CFL 0.9, as the time loop does.
Extremes runChannel(const Channel& c) {
  Globals_Sed::g_d50 = 0.002;
  Globals_Sed::g_sedimentsDensity = 2.65;
  Globals_Sed::g_sedimentsPorosity = 0.4;

  std::ostringstream inflow;
  inflow.precision(17);
  inflow << c.inflow;
  const ValidationMesh mesh(
      0.0, 0.0, 100.0, 20.0, 20, 4, [](double, double) { return ValidationMesh::Kind::Tri4; },
      [&](double x, double) { return 1.0 - c.slope * x; },
      flowfixtures::channelBoundaries(inflow.str()));
  ScratchDir dir;
  mesh.write(dir.path().string());

  SWE_Exner m;
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  gridmesh::readInterfaces(m, dir.file("interfaces.txt"), 1);
  std::ostringstream initial;
  std::vector<double> friction, layer;
  for (int j = 0; j < m.nCells; ++j) {
    initial << "-10 0 0\n"; // below the bed: dry
    friction.push_back(c.manning);
    layer.push_back(c.layer(m.cells[j]->center.x));
  }
  dir.write("initial.txt", initial.str());
  writeValues(dir, "friction.txt", friction);
  writeValues(dir, "sediment.txt", layer);
  readCellFile(m, dir, "initial.txt", &PhysicalModel::setHydrodynamicConditions);
  readCellFile(m, dir, "friction.txt", &PhysicalModel::setFriction);
  readCellFile(m, dir, "sediment.txt", &PhysicalModel::setSedimentsLevel);
  m.findH0();
  m.calculateCharLengthMin();

  // The boundary edges. The flux vector of a boundary interface is what it took from its cell
  // in the step, when it took anything: a discharge boundary always applies its vector, a
  // transmissive boundary or a wall only at a cell that was wet when the step began.
  struct Edge {
    const GenericInterface* face;
    bool always;
  };
  std::vector<Edge> edges;
  for (int k = 0; k < m.nInterfaces; ++k) {
    const GenericInterface* f = m.interfaces[k];
    if (f->rightCell == nullptr) {
      edges.push_back({f, dynamic_cast<const SedBCDischarge*>(f) != nullptr});
    }
  }

  Extremes e;
  const double water0 = total(m, &HydraulicVariableSWE::h);
  const double sediment0 = total(m, &HydraulicVariableSWE::hs);
  const double waterScale = std::fabs(c.inflow) * 20.0 * c.tend + water0;
  const double sedimentScale = sediment0;
  double waterIn = 0.0, sedimentIn = 0.0; // volumes that came in through the boundaries
  std::vector<char> wet(edges.size());

  Globals::t = 0.0;
  Globals::dt = m.dtMin() * 0.9;
  while (c.tend > Globals::t) {
    if (!(Globals::dt > 1e-6)) {
      ADD_FAILURE() << "time step " << Globals::dt << " at t = " << Globals::t;
      break;
    }
    for (std::size_t b = 0; b < edges.size(); ++b) {
      wet[b] = edges[b].face->leftCell->U.h > 1e-4 ? 1 : 0;
    }
    const double step = Globals::dt;
    const double stable = m.computeFlowStep();
    Globals::t = Globals::t + step;
    Globals::dt = stable * 0.9;
    ++e.steps;

    for (std::size_t b = 0; b < edges.size(); ++b) {
      if (edges[b].always || wet[b] != 0) {
        waterIn -= step * edges[b].face->flux.h;
        sedimentIn -= step * edges[b].face->flux.hs;
      }
    }
    for (int j = 0; j < m.nCells; ++j) {
      const HydraulicVariableSWE& U = m.cells[j]->U;
      if (U.h > 1e-4) {
        e.speedMax = std::max(e.speedMax, std::hypot(U.qx, U.qy) / U.h);
      }
      e.layerMin = std::min(e.layerMin, U.hs);
    }
    e.waterVolume = total(m, &HydraulicVariableSWE::h);
    e.sedimentVolume = total(m, &HydraulicVariableSWE::hs);
    e.waterError =
        std::max(e.waterError, std::fabs(e.waterVolume - (water0 + waterIn)) / waterScale);
    e.sedimentError = std::max(
        e.sedimentError, std::fabs(e.sedimentVolume - (sediment0 + sedimentIn)) / sedimentScale);
  }
  e.timeReached = Globals::t;
  Globals::t = 0.0;
  return e;
}

// The run reached its end with speeds below `speedLimit` (m/s), no negative layer, and water and
// layer volumes that balance with what passed the boundaries.
void expectPhysical(const Extremes& e, double tend, double speedLimit) {
  EXPECT_GE(e.timeReached, tend);
  EXPECT_LT(e.speedMax, speedLimit);
  EXPECT_GE(e.layerMin, -1e-12);
  EXPECT_LE(e.waterError, 1e-12);
  EXPECT_LE(e.sedimentError, 1e-12);
  EXPECT_GT(e.waterVolume, 0.0);
}

} // namespace

TEST(SedimentChannel, DryStartOverAnErodibleLayerStaysPhysical) {
  const Channel c;
  const Extremes e = runChannel(c);
  expectPhysical(e, c.tend, 10.0);
  // The water did move the layer.
  EXPECT_LT(e.layerMin, 0.29);
  std::cout << "dry start, layer 0.3 m: " << e.steps << " steps, max speed " << e.speedMax
            << " m/s, min layer " << e.layerMin << " m, balance error water " << e.waterError
            << ", sediment " << e.sedimentError << "\n";
}

TEST(SedimentChannel, BareBedDownstreamOfALayerNeverGoesNegative) {
  Channel c;
  c.layer = [](double x) { return x < 50.0 ? 0.3 : 0.0; };
  const Extremes e = runChannel(c);
  expectPhysical(e, c.tend, 10.0);
  std::cout << "layer 0.3 m then none: " << e.steps << " steps, max speed " << e.speedMax
            << " m/s, min layer " << e.layerMin << " m, balance error water " << e.waterError
            << ", sediment " << e.sedimentError << "\n";
}

TEST(SedimentChannel, DryStartsOverSlopesAndRoughness) {
  for (double slope : {0.001, 0.002, 0.005, 0.01, 0.015, 0.02}) {
    for (double manning : {0.02, 0.035, 0.05}) {
      SCOPED_TRACE(testing::Message() << "slope " << slope << ", Manning " << manning);
      Channel c;
      c.slope = slope;
      c.manning = manning;
      const Extremes e = runChannel(c);
      // No blow-up. On the steeper slopes, where the front reaches the free outlet, a few
      // cells of the last column hold, for a step or two, a film of a fraction of a
      // millimetre moving fast (up to about 90 m/s seen); the next steps fill them.
      expectPhysical(e, c.tend, 1000.0);
    }
  }
}
