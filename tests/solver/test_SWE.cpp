/*
 * Tests the shallow-water model SWE on small meshes built by gridmesh. Flow steps must keep a lake
 * at rest and the volume of a closed basin, and a falling hydrograph must run to its end time. The
 * code table of readInterfaces must pick each boundary or flux type and register it with its
 * cells, and bad interface or cell records must stop the run. Picture output must keep its format,
 * and failures must be reported with the writer's semaphore and state handed back. Whole-file
 * writes must replace their target only when complete, and the flow step must pass on writers in
 * state 1 only. Many tests reset shared globals such as Globals::t, the Thread states and the
 * write-failure flag at their end.
 */
#include "solver/CellSWE.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/SWE.hpp"
#include "solver/interfaces/HydroBCDischarge.hpp"
#include "solver/interfaces/HydroBCHydrograph.hpp"
#include "solver/interfaces/HydroBCLimnigraph.hpp"
#include "solver/interfaces/HydroBCTransmissive.hpp"
#include "solver/interfaces/HydroBCWall.hpp"
#include "solver/interfaces/HydroBCWaterLevel.hpp"
#include "solver/interfaces/HydroFluxLHLLC.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using gridmesh::Grid;
using testsupport::ScratchDir;

// Runs `steps` flow steps with a CFL number of 0.9, the way the time loop does.
void run(SWE& m, int steps) {
  // h0 and the characteristic length must be set before the first dtMin; after that, each
  // computeFlowStep returns the next step, scaled by 0.9 like the first.
  m.findH0();
  m.calculateCharLengthMin();
  double dt = 0.9 * m.dtMin();
  for (int s = 0; s < steps; ++s) {
    // The step is put into Globals::dt before computeFlowStep, and the time is advanced first.
    Globals::dt = dt;
    Globals::t += dt;
    dt = 0.9 * m.computeFlowStep();
  }
}

// ---- the flow step on small meshes ----

TEST(SWE, LakeAtRestOverABedStepStaysAtRest) {
  ScratchDir dir;
  SWE m;
  Grid g; // 4 x 3, walls all round
  gridmesh::load(m, dir, g);
  // Right half of the basin 0.5 m higher, the left cells' beds at 0.
  gridmesh::applyCellFile(m, dir, "bed.txt", "0 0 0.5 0.5\n0 0 0.5 0.5\n0 0 0.5 0.5\n",
                          &PhysicalModel::setFixedBedLevel);
  // The function gives the free-surface level, so the depths are 2.0 on the left and 1.5 over the
  // step.
  gridmesh::setInitial(m, dir, [](double, double) { return 2.0; });
  Globals::t = 0.0;
  // After 500 steps, discharges above 1e-12 or a level moved off 2.0 would show a spurious flow
  // from the bed step.
  run(m, 500);
  for (int j = 0; j < m.nCells; ++j) {
    SCOPED_TRACE("cell " + std::to_string(j));
    EXPECT_LT(std::fabs(m.cells[j]->U.qx), 1e-12);
    EXPECT_LT(std::fabs(m.cells[j]->U.qy), 1e-12);
    EXPECT_NEAR(m.cells[j]->U.h + m.cells[j]->zbr, 2.0, 1e-12);
  }
  // Globals::t is shared by every test, so it is set back to 0.
  Globals::t = 0.0;
}

TEST(SWE, ClosedBasinKeepsItsVolume) {
  ScratchDir dir;
  SWE m;
  Grid g;
  g.nx = 6;
  g.ny = 5;
  g.dx = 2.0;
  gridmesh::load(m, dir, g);
  // The 24 spaces add no values: the six values of the first row and the 24 zeros make the 30
  // records of the 6 x 5 grid.
  gridmesh::applyCellFile(m, dir, "bed.txt",
                          "0 0.1 0.2 0.3 0.2 0.1\n" + std::string(24, ' ') +
                              "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                          &PhysicalModel::setFixedBedLevel);
  // A hump 0.3 m high centred at (4, 2) on a level of 1.0, so the water must move.
  gridmesh::setInitial(m, dir, [](double x, double y) {
    return 1.0 + 0.3 * std::exp(-((x - 4) * (x - 4) + (y - 2) * (y - 2)));
  });
  const double v0 = gridmesh::volume(m);
  Globals::t = 0.0;
  run(m, 60);
  // The volume may drift by at most 1e-12 of itself over 60 steps.
  EXPECT_NEAR(gridmesh::volume(m), v0, 1e-12 * v0);
  // The water did move.
  double qmax = 0.0;
  for (int j = 0; j < m.nCells; ++j) {
    qmax = std::max(qmax, std::fabs(m.cells[j]->U.qx));
  }
  // Conservation would prove nothing if the water had stayed still.
  EXPECT_GT(qmax, 1e-3);
  Globals::t = 0.0;
}

// A hydrograph that rises, falls back to 0 and stays there: the boundary then pushes back
// like a wall, and the run reaches its end time without the time step collapsing.
TEST(SWE, HydrographFallingToZeroRunsToItsEnd) {
  ScratchDir dir;
  // After the count, the lines are time and discharge pairs; the triangle from (0, 0) over (20,
  // -1) to (40, 0) holds 40 * 1 / 2 = 20 per metre of edge.
  dir.write("hydro.txt", "4\n0 0\n20 -1\n40 0\n1000 0\n");
  SWE m;
  Grid g;
  g.nx = 10;
  g.ny = 2;
  // Code -33 takes the series file name as its extra token, and -5 makes the right edge a wall.
  g.left = "-33 " + dir.file("hydro.txt");
  g.right = "-5";
  gridmesh::load(m, dir, g);
  // The bed falls towards the inflow edge, so the water flows back to it once Q is 0.
  gridmesh::applyCellFile(m, dir, "bed.txt",
                          "0 0.02 0.04 0.06 0.08 0.1 0.12 0.14 0.16 0.18\n"
                          "0 0.02 0.04 0.06 0.08 0.1 0.12 0.14 0.16 0.18",
                          &PhysicalModel::setFixedBedLevel);
  gridmesh::setInitial(m, dir, [](double, double) { return 0.3; });
  const double v0 = gridmesh::volume(m);
  m.findH0();
  m.calculateCharLengthMin();
  Globals::t = 0.0;
  double dt = 0.9 * m.dtMin();
  const double tend = 300.0;
  int passes = 0;
  while (Globals::t < tend) {
    // A collapsing step fails here, and the cap on passes keeps such a run from looping without
    // end.
    ASSERT_GT(dt, 1e-8) << "dt too small at t = " << Globals::t;
    Globals::dt = dt;
    // Unlike run, this loop advances the time by the step just returned.
    dt = 0.9 * m.computeFlowStep();
    Globals::t += dt;
    ++passes;
    ASSERT_LT(passes, 200000);
  }
  for (int j = 0; j < m.nCells; ++j) {
    EXPECT_TRUE(std::isfinite(m.cells[j]->U.h));
    EXPECT_LT(std::fabs(m.cells[j]->U.qx), 1.0);
  }
  // The hydrograph brought 20 m^3 per metre of edge over two 1 m edges; nothing left since.
  EXPECT_NEAR(gridmesh::volume(m), v0 + 40.0, 0.4);
  Globals::t = 0.0;
}

// ---- the code table of buildInterface ----

struct CodeCase {
  std::string what;
  int scheme;
  std::string code; // code column, with its extra token
  std::string type;
};

// The first matching type in this order is returned, with "none" for an empty slot and "other" for
// any other type.
std::string typeOf(const GenericInterface* f) {
  if (f == nullptr) {
    return "none";
  }
  if (dynamic_cast<const HydroFluxLHLLC*>(f)) {
    return "HydroFluxLHLLC";
  }
  if (dynamic_cast<const HydroBCHydrograph*>(f)) {
    return "HydroBCHydrograph";
  }
  if (dynamic_cast<const HydroBCLimnigraph*>(f)) {
    return "HydroBCLimnigraph";
  }
  if (dynamic_cast<const HydroBCDischarge*>(f)) {
    return "HydroBCDischarge";
  }
  if (dynamic_cast<const HydroBCWaterLevel*>(f)) {
    return "HydroBCWaterLevel";
  }
  if (dynamic_cast<const HydroBCTransmissive*>(f)) {
    return "HydroBCTransmissive";
  }
  if (dynamic_cast<const HydroBCWall*>(f)) {
    return "HydroBCWall";
  }
  return "other";
}

// Two unit squares 0 | 1; record 0 is the shared edge or the tested boundary on cell 0's right
// edge, record 1 a wall that must still read correctly after record 0's extra token.
TEST(SWE, CodeTable) {
  // A series of two pairs for the -33 and -44 cases.
  ScratchDir dir;
  dir.write("series.txt", "2 0 1 10 2");
  const std::string series = dir.file("series.txt");
  // Scheme 1 goes with LHLLC and 2 with Roe; code 1 builds LHLLC under any scheme, while -1 under
  // Roe and code 2 leave the slot empty and print the Roe line.
  const std::vector<CodeCase> cases = {
      {"-1 with LHLLC", 1, "-1", "HydroFluxLHLLC"},
      {"code 1 whatever the scheme", 0, "1", "HydroFluxLHLLC"},
      {"-1 with Roe leaves the slot empty", 2, "-1", "none"},
      {"code 2", 1, "2", "none"},
      {"transmissive", 1, "-2", "HydroBCTransmissive"},
      {"discharge reads its number", 1, "-3 -0.75", "HydroBCDischarge"},
      {"water level reads its number", 1, "-4 1.25e0", "HydroBCWaterLevel"},
      {"wall", 1, "-5", "HydroBCWall"},
      {"hydrograph reads its file name", 1, "-33 " + series, "HydroBCHydrograph"},
      {"limnigraph reads its file name", 1, "-44 " + series, "HydroBCLimnigraph"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SWE m;
    dir.write("nodes.txt", "6\n0 0 0\n1 0 0\n2 0 0\n0 1 0\n1 1 0\n2 1 0\n");
    dir.write("cells.txt", "2\n4 0 1 4 3\n4 1 2 5 4\n");
    // Interior codes name cell 1 as the neighbour across the edge from node 1 to node 4; the other
    // codes name none, with -1.
    const bool interior = k.code == "-1" || k.code == "1" || k.code == "2";
    dir.write("interfaces.txt", std::string("2\n0 ") + (interior ? "1" : "-1") + " 1 4 " + k.code +
                                    "\n1 -5 2 5 -5\n");
    gridmesh::readNodes(m, dir.file("nodes.txt"));
    gridmesh::readCells(m, dir.file("cells.txt"));
    // Stdout is captured to check that the Roe line appears exactly for an empty slot.
    testing::internal::CaptureStdout();
    gridmesh::readInterfaces(m, dir.file("interfaces.txt"), k.scheme);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(typeOf(m.interfaces[0]), k.type);
    EXPECT_EQ(out, k.type == "none" ? "should be Roe scheme\n" : "");
    EXPECT_EQ(typeOf(m.interfaces[1]), "HydroBCWall");
    // Registration, also for an empty slot.
    EXPECT_EQ(m.cells[0]->nInterfaces, 1);
    EXPECT_EQ(m.cells[0]->interfaces[0], m.interfaces[0]);
    if (interior) {
      EXPECT_EQ(m.cells[0]->nNeighbours, 1);
      EXPECT_EQ(m.cells[0]->neighbours[0], m.cells[1]);
      EXPECT_EQ(m.cells[1]->neighbours[0], m.cells[0]);
      // Cell 1 holds the shared edge and its own wall.
      EXPECT_EQ(m.cells[1]->nInterfaces, 2);
      EXPECT_EQ(m.cells[0]->isBoundary, 0);
    } else {
      EXPECT_EQ(m.cells[0]->nNeighbours, 0);
      EXPECT_EQ(m.cells[0]->isBoundary, 1);
    }
    if (k.type == "HydroBCDischarge") {
      EXPECT_EQ(dynamic_cast<HydroBCDischarge*>(m.interfaces[0])->Q, -0.75);
    }
    if (k.type == "HydroBCWaterLevel") {
      EXPECT_EQ(dynamic_cast<HydroBCWaterLevel*>(m.interfaces[0])->etaB, 1.25);
    }
    if (k.type == "HydroFluxLHLLC") {
      EXPECT_EQ(m.interfaces[0]->leftCell, m.cells[0]);
      EXPECT_EQ(m.interfaces[0]->rightCell, m.cells[1]);
      // The normal of the shared edge points from the left cell, 0, to the right cell, 1, along
      // +x.
      EXPECT_EQ(m.interfaces[0]->normal.x, 1.0);
    }
  }
}

// A file name of 70 characters plus its folder must still be read as one token.
TEST(SWE, LongTimeSeriesFileNameIsReadWhole) {
  ScratchDir dir;
  const std::string name = std::string(70, 'h') + ".txt";
  dir.write(name, "2 0 -1 10 -1");
  SWE m;
  dir.write("nodes.txt", "4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n");
  dir.write("cells.txt", "1\n4 0 1 2 3\n");
  dir.write("interfaces.txt", "2\n0 -33 1 2 -33 " + dir.file(name) + "\n0 -5 2 3 -5\n");
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  gridmesh::readInterfaces(m, dir.file("interfaces.txt"), 1);
  ASSERT_EQ(typeOf(m.interfaces[0]), "HydroBCHydrograph");
  // The first value of the series "2 0 -1 10 -1" is -1.
  EXPECT_EQ(dynamic_cast<HydroBCHydrograph*>(m.interfaces[0])->series.values[0], -1.0);
  EXPECT_EQ(typeOf(m.interfaces[1]), "HydroBCWall");
}

struct StopCase {
  std::string what;
  int scheme;
  std::string record; // record 0 of a one-cell mesh
  std::string message;
};

// The line that follows the boundary-code message: the file, the record, the model and every
// code the shallow-water model accepts.
std::string kNotACode(int code) {
  // The message ends at `\n$` and lists every accepted code, with parentheses escaped for the
  // regular expression.
  return "Error: .*interfaces.txt, record 0: code " + std::to_string(code) +
         " is not a code of the shallow-water model \\(\"Tarnwick\"\\), which accepts the "
         "codes -1 \\(interior edge, with the flux scheme \"LHLLC\"\\), 1 \\(interior edge, "
         "LHLLC flux\\), -2 \\(transmissive\\), -3 \\(imposed unit discharge\\), -4 "
         "\\(imposed water level\\), -5 \\(wall\\), -33 \\(discharge time series\\) and -44 "
         "\\(water-level time series\\) \\(records are counted from 0\\)\n$";
}

TEST(SWEDeathTest, BadInterfaceRecordsStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The unknown code is printed twice, first in a short line and then in the full message; with an
  // unknown scheme, -1 shows as type 0.
  const std::vector<StopCase> cases = {
      {"code 0", 1, "0 -1 1 2 0", "^Boundary condition of type 0 not defined!\n" + kNotACode(0)},
      {"code 3", 1, "0 -1 1 2 3 7.5",
       "^Boundary condition of type 3 not defined!\n" + kNotACode(3)},
      {"code -6", 1, "0 -1 1 2 -6",
       "^Boundary condition of type -6 not defined!\n" + kNotACode(-6)},
      {"unknown flux scheme shows 0", 0, "0 -1 1 2 -1",
       "^Boundary condition of type 0 not defined!\nError: .*interfaces.txt, record 0: code -1 "
       "\\(interior edge\\) takes the flux scheme of the data file, whose text is neither "
       "\"LHLLC\" nor \"Roe\"; the shallow-water model \\(\"Tarnwick\"\\) accepts the codes"},
      {"zero-length edge", 1, "0 -5 2 2 -5", "interfaces.txt, record 0: the two nodes"},
      {"missing number after -3", 1, "0 -3 1 2 -3",
       "interfaces.txt, record 0: expected a number "
       "after boundary code -3, the file ends"},
      {"bad number after -4", 1, "0 -4 1 2 -4 high",
       "interfaces.txt, record 0: expected a number after boundary code -4, read \"high\""},
      {"missing file name after -44", 1, "0 -44 1 2 -44",
       "interfaces.txt, record 0: expected a time-series file name"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    dir.write("nodes.txt", "4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n");
    dir.write("cells.txt", "1\n4 0 1 2 3\n");
    // Each case is the record count 1 followed by the one record under test.
    dir.write("interfaces.txt", "1\n" + k.record + "\n");
    EXPECT_EXIT(
        {
          SWE m;
          gridmesh::readNodes(m, dir.file("nodes.txt"));
          gridmesh::readCells(m, dir.file("cells.txt"));
          gridmesh::readInterfaces(m, dir.file("interfaces.txt"), k.scheme);
        },
        ::testing::ExitedWithCode(255), k.message);
  }
}

TEST(SWEDeathTest, BadCellsFileStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With four nodes, indices run from 0 to 3, so 57 is out of range; a count line larger than the
  // records gives a file end at cell 1.
  const std::vector<StopCase> cases = {
      {"node index out of range", 0, "2\n4 0 1 2 3\n3 1 2 57\n",
       "cells.txt, cell 1: node index 57 is out of range \\(0..3\\)"},
      {"negative node count", 0, "2\n4 0 1 2 3\n-4 1 2 3\n", "cells.txt, cell 1: node count -4"},
      {"file shorter than its count", 0, "2\n4 0 1 2 3\n",
       "cells.txt, cell 1: expected the node count"},
      {"node index not a number", 0, "1\n4 0 1 x 3\n", "cells.txt, cell 0: expected a node index"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    dir.write("nodes.txt", "4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n");
    dir.write("cells.txt", k.record);
    EXPECT_EXIT(
        {
          SWE m;
          gridmesh::readNodes(m, dir.file("nodes.txt"));
          gridmesh::readCells(m, dir.file("cells.txt"));
        },
        ::testing::ExitedWithCode(255), k.message);
  }
}

// ---- pictures ----

TEST(SWE, PictureFileFormat) {
  ScratchDir dir;
  SWE m;
  // Cell 0 spans x from 999 to 1000 at elevation 1, cell 1 x from 1000 to 1000.5 at elevation 2,
  // so their centres are at x = 999.5 and 1000.25.
  dir.write("nodes.txt", "8\n999 0 1\n1000 0 1\n1000 1 1\n999 1 1\n"
                         "1000 0 2\n1000.5 0 2\n1000.5 1 2\n1000 1 2\n");
  dir.write("cells.txt", "2\n4 0 1 2 3\n4 4 5 6 7\n");
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  // One row of three per cell; printPicture fills each row with h, qx and qy, as the checks below
  // show.
  m.pictureBuffer = new double* [2] { new double[3](), new double[3]() };
  m.cells[0]->U.set_values(1.5, 0.25, -0.125);
  m.cells[1]->U.set_values(1.0 / 3.0, 1e-7, 123456789.0);
  // A fixed bed level shows in the third field, in the notation of its line.
  m.cells[0]->setZbr(-4.0);
  m.cells[1]->setZbr(2.5);
  // A launched picture writer holds the semaphore with its state at 1; printPicture must release
  // it and set the state to 0.
  Mutex::picture.acquire();
  Thread::state_picture = 1;
  m.printPicture(dir.file("pic_1_00.txt"));
  EXPECT_EQ(Thread::state_picture.load(), 0);
  EXPECT_TRUE(Mutex::picture.try_acquire()); // released by the writer
  Mutex::picture.release();
  // The line of x = 999.5 prints its coordinates and bed in the default notation, the line of x =
  // 1000.25 with three decimals. h, qx and qy keep six significant digits: 0.333333, 1e-07,
  // 1.23457e+08.
  EXPECT_EQ(dir.read("pic_1_00.txt"), "x\ty\tzb\th\tqx\tqy\n"
                                      "999.5\t0.5\t-4\t1.5\t0.25\t-0.125\n"
                                      "1000.250\t0.500\t2.500\t0.333333\t1e-07\t1.23457e+08\n");
  EXPECT_EQ(m.pictureBuffer[0][0], 1.5);
  EXPECT_EQ(m.pictureBuffer[1][2], 123456789.0);
  // -1 puts the shared state back for later tests.
  Thread::state_picture = -1;
}

TEST(SWE, WithoutAFixedBedLevelTheBedIsTheCentreElevationBitForBit) {
  // Elevations whose sums round: the bed level and the centre are summed alike.
  ScratchDir dir;
  SWE m;
  // Elevations such as 0.1, 0.2, 0.7 and 1e-17 do not add exactly, so summing them in another
  // order could change the last bit.
  dir.write("nodes.txt", "6\n0 0 0.1\n1 0 0.2\n1 1 0.7\n0 1 1e-17\n2 0 -3.3\n2 1 123.456789\n");
  dir.write("cells.txt", "3\n3 0 1 2\n4 0 1 2 3\n5 1 4 5 2 3\n");
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  for (int j = 0; j < m.nCells; ++j) {
    SCOPED_TRACE("cell " + std::to_string(j));
    std::ostringstream bed;
    std::ostringstream centre;
    ModelHelpers::writeCoordinatesAndBed(bed, m.cells[j]->center, m.cells[j]->zbr);
    ModelHelpers::writePictureCoordinates(centre, m.cells[j]->center, true);
    // The bytes are compared, so even a difference in the last bit fails.
    EXPECT_EQ(std::memcmp(&m.cells[j]->zbr, &m.cells[j]->center.z, sizeof(double)), 0);
    EXPECT_EQ(bed.str(), centre.str());
  }
}

TEST(SWE, PictureCoordinatesAtZeroAndNegative) {
  std::ostringstream s;
  // x = 0 and 0.5 print in the default notation, x = -2000 with three decimals.
  ModelHelpers::writePictureCoordinates(s, MeshNode(0.0, 1234.5, 0.0), true);
  ModelHelpers::writePictureCoordinates(s, MeshNode(-2000.0, 1.0, -3.0), false);
  ModelHelpers::writePictureCoordinates(s, MeshNode(0.5, 2.0, 1.0), false);
  EXPECT_EQ(s.str(), "0\t1234.5\t0\t-2000.000\t1.000\t0.5\t2\t");
}

TEST(SWE, UnwritablePictureIsReportedAndTheWriterFinishes) {
  ScratchDir dir;
  SWE m;
  dir.write("nodes.txt", "4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n");
  dir.write("cells.txt", "1\n4 0 1 2 3\n");
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  m.pictureBuffer = new double* [1] { new double[3]() };
  // The failure flag is global; it is cleared before the write so that only this write can set it,
  // and cleared again after.
  ModelHelpers::outputWriteFailed() = false;
  Mutex::picture.acquire();
  Thread::state_picture = 1;
  const std::string name = dir.file("no_such_folder/pic_0_00.txt");
  testing::internal::CaptureStderr();
  m.printPicture(name);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Error: cannot write picture file " + name + "\n");
  EXPECT_TRUE(ModelHelpers::outputWriteFailed().load());
  EXPECT_EQ(Thread::state_picture.load(), 0);
  EXPECT_TRUE(Mutex::picture.try_acquire());
  Mutex::picture.release();
  // The writer does not create the missing folder.
  EXPECT_FALSE(dir.exists("no_such_folder"));
  ModelHelpers::outputWriteFailed() = false;
  Thread::state_picture = -1;
}

TEST(SWE, APictureThatCannotReplaceItsNameIsReportedAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  SWE m;
  dir.write("nodes.txt", "4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n");
  dir.write("cells.txt", "1\n4 0 1 2 3\n");
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  m.pictureBuffer = new double* [1] { new double[3]() };
  // A folder holds the picture's name.
  dir.write("pics/pic_0_00.txt/keep", "x");
  ModelHelpers::outputWriteFailed() = false;
  Mutex::picture.acquire();
  Thread::state_picture = 1;
  const std::string name = dir.file("pics/pic_0_00.txt");
  testing::internal::CaptureStderr();
  m.printPicture(name);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Error: cannot write picture file " + name + "\n");
  EXPECT_TRUE(ModelHelpers::outputWriteFailed().load());
  EXPECT_EQ(Thread::state_picture.load(), 0);
  EXPECT_TRUE(Mutex::picture.try_acquire());
  Mutex::picture.release();
  EXPECT_EQ(dir.read("pics/pic_0_00.txt/keep"), "x");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path() / "pics")) {
    ++entries;
  }
  // Only the blocking folder remains, so no temporary file was left in pics.
  EXPECT_EQ(entries, 1);
  ModelHelpers::outputWriteFailed() = false;
  Thread::state_picture = -1;
}

// The names in `folder`, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SWE, WholeFilesReplaceTheirTargetOnlyWhenComplete) {
  struct Case {
    const char* what;
    // A "/" stands for a folder at the target's name instead of a file.
    const char* before; // content of res.txt before, "" for none, "/" for a folder
    bool written;       // the result
    const char* after;  // content of res.txt after ("/": still the folder)
  };
  const Case cases[] = {
      {"new file", "", true, "body\n"},
      {"an older file is replaced", "older and longer\n", true, "body\n"},
      {"a folder of that name stays", "/", false, "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string before = c.before;
    if (before == "/") {
      dir.write("res.txt/inside", "x");
    } else if (!before.empty()) {
      dir.write("res.txt", before);
    }
    const std::vector<std::string> namesBefore = {"res.txt"};
    // The callback writes the body; the result is true only when res.txt now holds the whole of
    // it.
    const bool written = ModelHelpers::writeWholeFile(dir.file("res.txt"),
                                                      [](std::ostream& out) { out << "body\n"; });
    EXPECT_EQ(written, c.written);
    if (std::string(c.after) == "/") {
      EXPECT_EQ(dir.read("res.txt/inside"), "x");
    } else {
      EXPECT_EQ(dir.read("res.txt"), c.after);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(namesIn(dir.path()), namesBefore);
  }
  // A missing folder: nothing is created.
  ScratchDir dir;
  // The write returns false and leaves the scratch folder empty.
  EXPECT_FALSE(ModelHelpers::writeWholeFile(dir.file("no_such_folder/res.txt"),
                                            [](std::ostream& out) { out << "body\n"; }));
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

// Writes a whole file over an older one in a scratch folder while files may not grow past
// 4 KiB, as on a full disk; tells by its result what went wrong (0: nothing).
int writeWholeFileOnAFullDisk() {
  ScratchDir dir;
  dir.write("res.txt", "older\n");
  // Ignoring SIGXFSZ makes writes past the limit fail instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = 4096;
  limit.rlim_max = 4096;
  // The 6-byte older file is written first; the body of 10000 * 19 = 190000 bytes goes far past
  // the 4096-byte limit.
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool written = ModelHelpers::writeWholeFile(dir.file("res.txt"), [](std::ostream& out) {
    for (int i = 0; i < 10000; ++i) {
      out << "a line of the body\n";
    }
  });
  const std::vector<std::string> left = {"res.txt"};
  // Bit 1 is set if the write reported success, bit 2 if the older content was lost, bit 4 if
  // files besides res.txt remain.
  return (written ? 1 : 0) + (dir.read("res.txt") == "older\n" ? 0 : 2) +
         (namesIn(dir.path()) == left ? 0 : 4);
}

TEST(SWEDeathTest, AWholeFileThatFillsTheDiskLeavesTheOlderFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process, whose file size limit ends with it.
  EXPECT_EXIT(std::exit(writeWholeFileOnAFullDisk()), ::testing::ExitedWithCode(0), "");
}

// ---- the writer hand-off ----

TEST(SWE, HandOffPassesLaunchedWritersOnly) {
  ScratchDir dir;
  SWE m;
  Grid g;
  g.nx = 2;
  g.ny = 1;
  gridmesh::load(m, dir, g);
  gridmesh::setInitial(m, dir, [](double, double) { return 1.0; });
  m.findH0();
  m.calculateCharLengthMin();
  // As in run, the step is set in Globals::dt before computeFlowStep.
  Globals::dt = 0.01;
  Thread::state_gauge = 1;           // launched, its writer has released the semaphore
  Thread::state_picture = 0;         // finished
  Thread::state_monitorSection = -1; // never launched
  Thread::state_Umax = 2;            // already passed
  // Of the four writer states, only 1 must become 2 after the step; 0, -1 and 2 stay.
  m.computeFlowStep();
  EXPECT_EQ(Thread::state_gauge.load(), 2);
  EXPECT_EQ(Thread::state_picture.load(), 0);
  EXPECT_EQ(Thread::state_monitorSection.load(), -1);
  EXPECT_EQ(Thread::state_Umax.load(), 2);
  // The step must leave the gauge semaphore free again, so the test can take and return it.
  EXPECT_TRUE(Mutex::gauge.try_acquire()); // released again
  Mutex::gauge.release();
  // The states are shared globals, so they are reset for later tests.
  Thread::state_gauge = -1;
  Thread::state_picture = -1;
  Thread::state_Umax = -1;
}

} // namespace
