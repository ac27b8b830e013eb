// Shallow-water flows in which cells are drained hard: a free outlet beside shelves, water spilling
// over a levee onto a dry bed, an outflow boundary that asks for more than the cells hold and an
// imposed level below the bed. Each is driven in-process step by step as the time loop drives a
// run, and the state is checked after every flow step.

#include "solver/Globals.hpp"
#include "solver/SWE.hpp"
#include "tests/solver/FlowFixtures.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"
#include "tests/validation/ValidationMesh.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using flowfixtures::Extremes;
using flowfixtures::RunEnd;
using testsupport::ScratchDir;

constexpr double kCfl = 0.9;

// Exact equality of two runs holds only when every flux reaches a cell's accumulator in the same
// order; the OpenMP build adds them in the order the threads reach the cell's lock.
#ifdef _OPENMP
constexpr double kSameRunTolerance = 1e-9;
#else
constexpr double kSameRunTolerance = 0.0;
#endif

// ---------------------------------------------------------------------------------------------
// Levee: a strip of 5 m squares along x over a bed falling 1 in 667, the fixed bed of the
// squares between x = 20 and 30 raised 0.3 m into a levee crest; Manning 0.06. Water stands left
// of the crest, the bed right of it is dry (its initial level at the bed).

struct Levee {
  int rows = 1;
  ValidationMesh::Kind kind = ValidationMesh::Kind::Quad;
  double level = 100.5; // initial level left of the crest
  bool closed = false;  // walls at both ends instead of the imposed level and the free outlet
};

void loadLevee(SWE& m, const ScratchDir& dir, const Levee& l) {
  const ValidationMesh mesh(
      0.0, 0.0, 80.0, 5.0 * l.rows, 16, l.rows, [&](double, double) { return l.kind; },
      [](double x, double) { return 100.0 - x / 667.0; },
      [&](double, double, double nx, double) -> ValidationMesh::Boundary {
        if (!l.closed && nx < -0.5) {
          return {-4, flowfixtures::token(l.level)};
        }
        if (!l.closed && nx > 0.5) {
          return {-2, ""};
        }
        return {-5, ""};
      });
  mesh.write(dir.path().string());
  flowfixtures::loadMesh(m, dir, 3);

  std::vector<double> bed, friction;
  std::vector<flowfixtures::Initial> initial;
  for (int j = 0; j < m.nCells; ++j) {
    const double x = m.cells[j]->center.x;
    const bool crest = x > 20.0 && x < 30.0;
    bed.push_back(m.cells[j]->zbr + (crest ? 0.3 : 0.0));
    friction.push_back(0.06);
    initial.push_back({x < 20.0 ? l.level : bed.back(), 0.0, 0.0});
  }
  flowfixtures::applyValues(m, dir, "friction.txt", friction, &PhysicalModel::setFriction);
  flowfixtures::applyValues(m, dir, "bed.txt", bed, &PhysicalModel::setFixedBedLevel);
  flowfixtures::applyInitial(m, dir, initial);
  m.findH0();
  m.calculateCharLengthMin();
}

} // namespace

// A reach of two columns of the trapezoidal section ending in a free outlet: the shelf cells
// beside the outlet hold 0.35 m of water which the outlet drains.
TEST(Draining, FreeOutletBesideShelvesNeverEmptiesACellBelowZero) {
  struct Case {
    const char* what;
    bool flowing;
  };
  for (const Case& c : {Case{"at rest", false}, Case{"normal flow", true}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    flowfixtures::reachMesh(10.0, 2, false).write(dir.path().string());
    SWE m;
    flowfixtures::loadReach(m, dir, 3, c.flowing);
    m.findH0();
    m.calculateCharLengthMin();

    const auto [end, e] = flowfixtures::watch(m, 300.0, kCfl);
    std::cout << "outlet bank, " << c.what << ": " << end.steps << " steps, " << e.text() << "\n";
    EXPECT_EQ(end.stop, "");
    EXPECT_GE(end.t, 300.0);
    EXPECT_GE(e.hMin, 0.0) << e.text();
  }
}

// Water at an imposed level spills over the levee crest onto the dry bed behind it and runs
// down to a free outlet: the thin film on the crest keeps a depth of at least 0 and a bounded
// speed.
TEST(Draining, SpillOverALeveeOntoADryBedStaysPhysical) {
  ScratchDir dir;
  SWE m;
  loadLevee(m, dir, Levee{});

  const auto [end, e] = flowfixtures::watch(m, 120.0, kCfl);
  std::cout << "levee strip: " << end.steps << " steps, " << e.text() << "\n";
  EXPECT_EQ(end.stop, "");
  EXPECT_GE(end.t, 120.0);
  EXPECT_GE(e.hMin, 0.0) << e.text();
  EXPECT_LE(e.speedMax, 20.0) << e.text();
}

// The levee strip two squares wide, each square cut into two triangles, closed at both ends:
// the water left of the crest spills over it onto the dry bed and the volume stays what it was.
TEST(Draining, ClosedBasinSpillOverALeveeConservesWaterAndStaysPhysical) {
  ScratchDir dir;
  SWE m;
  Levee l;
  l.rows = 2;
  l.kind = ValidationMesh::Kind::Tri2;
  l.level = 100.8;
  l.closed = true;
  loadLevee(m, dir, l);
  ASSERT_EQ(m.nCells, 64);

  const double volume0 = gridmesh::volume(m);
  double volumeError = 0.0;
  double volumeErrorTime = 0.0;
  Extremes e;
  const RunEnd end = flowfixtures::drive(m, 0.0, 120.0, kCfl, [&](double t) {
    e.observe(m, t);
    const double error = std::fabs(gridmesh::volume(m) - volume0) / volume0;
    if (error > volumeError) {
      volumeError = error;
      volumeErrorTime = t;
    }
    return true;
  });
  std::cout << "closed levee basin: " << end.steps << " steps, " << e.text()
            << ", largest relative volume error " << volumeError << " (t = " << volumeErrorTime
            << " s)\n";
  EXPECT_EQ(end.stop, "");
  EXPECT_GE(end.t, 120.0);
  EXPECT_GE(e.hMin, 0.0) << e.text();
  EXPECT_LE(e.speedMax, 20.0) << e.text();
  EXPECT_LE(volumeError, 1e-12);
}

// The dam-break example with an outflow at its upstream end instead of the inflow: the
// hydrograph with its sign turned, and a constant outflow of 50 m2/s that soon asks for more
// water than the reservoir cells hold.
TEST(Draining, OutflowBoundaryNeverTakesMoreThanTheCellsHold) {
  const std::string example = std::string(TARNWICK_SOURCE_DIR) + "/examples/dambreak/";
  struct Case {
    const char* what;
    std::string upstream; // what takes the place of "-33 hydrograph.txt" in the records
    double tend;
  };
  const ScratchDir dir;
  dir.write("outflow.txt", "4\n0 0.0\n20 0.5\n60 0.5\n600 0.2\n");
  const std::vector<Case> cases = {
      {"hydrograph turned into an outflow", "-33 " + dir.file("outflow.txt"), 120.0},
      {"constant outflow of 50 m2/s", "-3 50", 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream records(ScratchDir::readFile(example + "interfaces.txt"));
    std::string interfaces, line;
    while (std::getline(records, line)) {
      const std::size_t at = line.find("-33\thydrograph.txt");
      if (at != std::string::npos) {
        line = line.substr(0, at) + c.upstream;
      }
      interfaces += line + "\n";
    }
    dir.write("nodes.txt", ScratchDir::readFile(example + "nodes.txt"));
    dir.write("cells.txt", ScratchDir::readFile(example + "cells.txt"));
    dir.write("interfaces.txt", interfaces);
    SWE m;
    flowfixtures::loadMesh(m, dir, 3);
    gridmesh::applyCellFile(m, dir, "friction.txt", ScratchDir::readFile(example + "friction.txt"),
                            &PhysicalModel::setFriction);
    gridmesh::applyCellFile(m, dir, "initial.txt", ScratchDir::readFile(example + "initial.txt"),
                            &PhysicalModel::setHydrodynamicConditions);
    m.findH0();
    m.calculateCharLengthMin();

    const auto [end, e] = flowfixtures::watch(m, c.tend, kCfl);
    std::cout << "dam break, " << c.what << ": " << end.steps << " steps, " << e.text() << "\n";
    EXPECT_EQ(end.stop, "");
    EXPECT_GE(end.t, c.tend);
    EXPECT_GE(e.hMin, 0.0) << e.text();
  }
}

// A still pool 0.5 m deep in a row of twenty 1 m squares over a flat bed at 0, without friction,
// closed but at its right end. An imposed level below the bed there is a free overfall: the pool
// drains exactly as through a free outlet (code -2), step by step and bit for bit. A level at the
// bed drains it too and never below an empty cell.
TEST(Draining, LevelBelowTheBedDrainsLikeAFreeOutlet) {
  const auto pool = [](SWE& m, const ScratchDir& dir, const std::string& right) {
    gridmesh::Grid g;
    g.nx = 20;
    g.ny = 1;
    g.right = right;
    gridmesh::load(m, dir, g);
    gridmesh::setInitial(m, dir, [](double, double) { return 0.5; });
    m.findH0();
    m.calculateCharLengthMin();
  };
  // The free outlet's run, every step.
  ScratchDir outletDir;
  SWE outlet;
  pool(outlet, outletDir, "-2");
  std::vector<std::vector<HydraulicVariableSWE>> outletStates;
  const RunEnd outletEnd = flowfixtures::drive(outlet, 0.0, 20.0, kCfl, [&](double) {
    outletStates.emplace_back();
    for (int j = 0; j < outlet.nCells; ++j) {
      outletStates.back().push_back(outlet.cells[j]->U);
    }
    return true;
  });
  ASSERT_EQ(outletEnd.stop, "");

  for (double level : {0.0, -0.3, -1.0, -5.0, -20.0}) {
    SCOPED_TRACE(testing::Message() << "imposed level " << level);
    ScratchDir dir;
    SWE imposed;
    pool(imposed, dir, "-4 " + flowfixtures::token(level));

    // The first step at which a cell differs from the free outlet's run.
    std::string differs;
    std::size_t step = 0;
    Extremes e;
    const RunEnd end = flowfixtures::drive(imposed, 0.0, 20.0, kCfl, [&](double t) {
      e.observe(imposed, t);
      if (level >= 0.0 || !differs.empty()) {
        return true;
      }
      if (step >= outletStates.size()) {
        differs = "more steps than the free outlet's " + std::to_string(outletStates.size());
        return true;
      }
      for (int j = 0; j < imposed.nCells && differs.empty(); ++j) {
        const HydraulicVariableSWE& a = outletStates[step][static_cast<std::size_t>(j)];
        const HydraulicVariableSWE& b = imposed.cells[j]->U;
        if (!(std::fabs(a.h - b.h) <= kSameRunTolerance &&
              std::fabs(a.qx - b.qx) <= kSameRunTolerance &&
              std::fabs(a.qy - b.qy) <= kSameRunTolerance)) {
          std::ostringstream s;
          s.precision(17);
          s << "step " << step + 1 << " (t = " << t << " s), cell " << j << ": free outlet (" << a.h
            << ", " << a.qx << ", " << a.qy << "), imposed level (" << b.h << ", " << b.qx << ", "
            << b.qy << ")";
          differs = s.str();
        }
      }
      ++step;
      return true;
    });
    std::cout << "pool with a level of " << level << " m: " << end.steps << " steps, " << e.text()
              << ", last cell at the end " << imposed.cells[imposed.nCells - 1]->U.h << " m"
              << (differs.empty() ? "" : ", first difference at " + differs) << "\n";
    EXPECT_EQ(end.stop, "");
    EXPECT_GE(end.t, 20.0);
    EXPECT_GE(e.hMin, 0.0) << e.text();
    if (level < 0.0) {
      EXPECT_EQ(differs, "");
      EXPECT_EQ(static_cast<std::size_t>(end.steps), outletStates.size());
    }
  }
}
