/*
 * Tests for the SWE_Exner sediment model, each building a small mesh from text files in a scratch
 * directory. Some tests set the process-wide sediment globals and step the flow, then check that
 * water and sediment are conserved and that bed load starts only above the threshold. Others check
 * how interface records become sediment interfaces, how bad records and bad sediment files end the
 * process with a message, and how a picture file is written. Tests that change the shared time,
 * thread states or mutexes set them back before returning, so later tests start from the same
 * values.
 */
#include "solver/CellSWE_Exner.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/SWE_Exner.hpp"
#include "solver/interfaces/SedBCDischarge.hpp"
#include "solver/interfaces/SedBCTransmissive.hpp"
#include "solver/interfaces/SedBCWall.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#ifdef _OPENMP
#include <omp.h>
#endif
#include <sstream>
#include <string>
#include <vector>

namespace {

using gridmesh::Grid;
using testsupport::ScratchDir;

// Reads the grid into the model the way the run's mesh readers do, with picture rows of 7.
void load(SWE_Exner& m, const ScratchDir& dir, const Grid& g, int fluxScheme = 1) {
  dir.write("nodes.txt", g.nodesText());
  dir.write("cells.txt", g.cellsText());
  dir.write("interfaces.txt", g.interfacesText());
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  gridmesh::readInterfaces(m, dir.file("interfaces.txt"), fluxScheme);
  // The readers do not allocate the picture buffer, so one row of seven doubles per cell is made
  // here; the trailing () zero-fills each row.
  m.pictureBuffer = new double*[m.nCells];
  for (int j = 0; j < m.nCells; ++j) {
    m.pictureBuffer[j] = new double[7]();
  }
}

// A per-cell file with one value per cell, written and read through `reader`.
void applyValues(SWE_Exner& m, const ScratchDir& dir, const std::string& name,
                 const std::vector<double>& values, void (PhysicalModel::*reader)(std::ifstream&)) {
  std::ostringstream s;
  // Seventeen significant digits let each double come back from the text file bit for bit, which
  // the exact EXPECT_EQ checks on read values depend on.
  s.precision(17);
  for (double v : values) {
    s << v << "\n";
  }
  gridmesh::applyCellFile(m, dir, name, s.str(), reader);
}

// These globals are shared by the whole process, so each test that steps the flow or reads
// sediment sets them first rather than relying on an earlier test.
void setSediment(double d50, double density, double porosity) {
  Globals_Sed::g_d50 = d50;
  Globals_Sed::g_sedimentsDensity = density;
  Globals_Sed::g_sedimentsPorosity = porosity;
}

// Two threads share the loops of the long runs in the OpenMP build: enough for cells to receive
// fluxes from both threads under their locks, and spinning barriers stay cheap on a busy machine
// (the thread-count cases have their own tests).
class TwoThreads {
public:
#ifdef _OPENMP
  // The count is capped at two but never raised, so a machine limited to one thread stays at one;
  // the destructor puts the saved count back.
  TwoThreads() : saved(omp_get_max_threads()) { omp_set_num_threads(std::min(saved, 2)); }
  ~TwoThreads() { omp_set_num_threads(saved); }

private:
  int saved;
#endif
};

// Runs `steps` flow steps with a CFL number of 0.5, the way the time loop does; `each` is
// called after every step.
template <class F> void run(SWE_Exner& m, int steps, F each) {
  // The object lives until run returns, so the cap covers every step of the loop.
  [[maybe_unused]] const TwoThreads threads;
  // findH0 and calculateCharLengthMin run before dtMin, whose result seeds the first step; each
  // later step uses half of the value the previous step returned.
  m.findH0();
  m.calculateCharLengthMin();
  double dt = 0.5 * m.dtMin();
  for (int s = 0; s < steps; ++s) {
    Globals::dt = dt;
    dt = 0.5 * m.computeFlowStep();
    // Time advances by the step just taken, read back from Globals::dt before the next step
    // overwrites it.
    Globals::t += Globals::dt;
    each();
  }
  // The time is reset so the next test starts from zero.
  Globals::t = 0.0;
}

double sedimentVolume(const SWE_Exner& m) {
  double v = 0.0;
  for (int j = 0; j < m.nCells; ++j) {
    // Layer thickness times cell area; porosity is not applied, so this is the volume of the layer
    // as stored.
    v += m.cells[j]->U.hs * m.cells[j]->area;
  }
  return v;
}

// A closed 6 x 4 basin of 1 m cells over an uneven bed, Manning 0.05, a 0.2 m sediment layer
// everywhere, and a dam break: the surface at 1.0 m on the left half, at 0.4 m on the right.
void damBreakBasin(SWE_Exner& m, const ScratchDir& dir) {
  Grid g;
  g.nx = 6;
  g.ny = 4;
  load(m, dir, g);
  std::vector<double> bed, friction(24, 0.05), layer(24, 0.2);
  for (int j = 0; j < 24; ++j) {
    // (j * 7) % 3 equals j % 3, so the bed cycles through 0, 0.02 and 0.04; eight cells of each
    // give a total of 0.48.
    bed.push_back(0.02 * ((j * 7) % 3));
  }
  applyValues(m, dir, "friction.txt", friction, &PhysicalModel::setFriction);
  applyValues(m, dir, "bed.txt", bed, &PhysicalModel::setFixedBedLevel);
  // The surface level, not the depth: cells with centres left of x = 3 (the left three columns)
  // stand at 1.0 m.
  gridmesh::setInitial(m, dir, [](double x, double) { return x < 3.0 ? 1.0 : 0.4; });
  // The layer is read after the initial conditions, so the depths stay measured from the bed
  // without it.
  applyValues(m, dir, "sediment.txt", layer, &PhysicalModel::setSedimentsLevel);
}

} // namespace

// ---- the flow step on small meshes ----

TEST(SWE_Exner, ClosedBasinKeepsItsWaterAndItsSediment) {
  setSediment(0.001, 2.65, 0.4);
  ScratchDir dir;
  SWE_Exner m;
  damBreakBasin(m, dir);
  const double water0 = gridmesh::volume(m);
  const double sediment0 = sedimentVolume(m);
  // Twelve cells at 1.0 m, twelve at 0.4 m, less the bed volume of 0.48 computed from the cycle
  // above.
  ASSERT_DOUBLE_EQ(water0, 0.4 * 12 + 1.0 * 12 - 0.02 * 24);
  ASSERT_DOUBLE_EQ(sediment0, 0.2 * 24);

  double bedLoadMax = 0.0;
  double layerChangeMax = 0.0;
  run(m, 400, [&] {
    for (int j = 0; j < m.nCells; ++j) {
      const HydraulicVariableSWE& U = m.cells[j]->U;
      bedLoadMax = std::max(bedLoadMax, std::hypot(U.qsx, U.qsy));
      layerChangeMax = std::max(layerChangeMax, std::fabs(U.hs - 0.2));
    }
  });

  // A relative tolerance of 1e-13 leaves room only for rounding, not for any loss through the
  // closed walls.
  EXPECT_NEAR(gridmesh::volume(m), water0, 1e-13 * water0);
  EXPECT_NEAR(sedimentVolume(m), sediment0, 1e-13 * sediment0);
  // The flow did move sediment.
  EXPECT_GT(bedLoadMax, 1e-3);
  // Both maxima are tracked over every step, so a layer that moves and then settles back to 0.2
  // still passes this check.
  EXPECT_GT(layerChangeMax, 1e-3);
  for (int j = 0; j < m.nCells; ++j) {
    SCOPED_TRACE("cell " + std::to_string(j));
    EXPECT_GT(m.cells[j]->U.h, 0.3);
    // After the last step the bed must still equal the rock level plus the current layer, exactly.
    EXPECT_DOUBLE_EQ(m.cells[j]->zb, m.cells[j]->zbr + m.cells[j]->U.hs);
  }
}

TEST(SWE_Exner, NoBedLoadBelowTheShieldsThreshold) {
  // Coarse grains: the Shields number of the same flow stays far below 0.047.
  setSediment(0.05, 2.65, 0.4);
  ScratchDir dir;
  SWE_Exner m;
  damBreakBasin(m, dir);

  double qMax = 0.0;
  bool bedLoad = false;
  bool layerMoved = false;
  run(m, 200, [&] {
    for (int j = 0; j < m.nCells; ++j) {
      const ComputationalCell& c = *m.cells[j];
      qMax = std::max(qMax, std::hypot(c.U.qx, c.U.qy));
      // Any nonzero bed load or derivative of bed load at any step, however small, fails the test.
      bedLoad = bedLoad || c.U.qsx != 0.0 || c.U.qsy != 0.0 || c.dqsdh != 0.0;
      // An exact comparison: the layer must not move by even a rounding error.
      layerMoved = layerMoved || c.U.hs != 0.2;
    }
  });

  EXPECT_GT(qMax, 0.1); // the water flowed
  EXPECT_FALSE(bedLoad);
  EXPECT_FALSE(layerMoved);
}

TEST(SWE_Exner, FlowStepPassesTheWriterHandOff) {
  setSediment(0.002, 2.65, 0.4);
  ScratchDir dir;
  SWE_Exner m;
  damBreakBasin(m, dir);
  m.findH0();
  m.calculateCharLengthMin();
  Globals::dt = 0.01;
  // The step is expected to move a gauge state of 1 on to 2 and leave a picture state of 0 alone.
  Thread::state_gauge = 1;
  Thread::state_picture = 0;

  m.computeFlowStep();

  EXPECT_EQ(Thread::state_gauge.load(), 2);
  EXPECT_EQ(Thread::state_picture.load(), 0);
  EXPECT_EQ(Thread::state_conservation.load(), -1);
  // The gauge mutex must be free after the step; it is released again at once so nothing stays
  // held.
  EXPECT_TRUE(Mutex::gauge.try_acquire());
  Mutex::gauge.release();
  // Both states go back to -1 so later tests start from that value.
  Thread::state_gauge = -1;
  Thread::state_picture = -1;
}

// ---- the code table ----

TEST(SWE_Exner, CodeTableBuildsTheSedimentInterfaces) {
  setSediment(0.002, 2.65, 0.4);
  ScratchDir dir;
  SWE_Exner m;
  // The default grid is four cells wide and three high.
  Grid g; // 4 x 3
  // Each side takes a boundary code, with the unit discharge after code -3: left and top are
  // discharge sides, right is transmissive and bottom is a wall.
  g.left = "-3 -0.75";
  g.right = "-2";
  g.bottom = "-5";
  g.top = "-3 2.5e-1";
  load(m, dir, g);

  int interior = 0, discharge = 0;
  for (int k = 0; k < m.nInterfaces; ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    GenericInterface* f = m.interfaces[k];
    ASSERT_NE(f, nullptr);
    const double nx = f->normal.x, ny = f->normal.y;
    if (auto* flux = dynamic_cast<SedFluxCLHLLC*>(f)) {
      ++interior;
      EXPECT_NE(flux->rightCell, nullptr);
    } else if (auto* q = dynamic_cast<SedBCDischarge*>(f)) {
      ++discharge;
      // Exact comparisons work because the discharges are read straight from the side text: -0.75
      // on the left side, whose normal points to negative x, and 0.25 on the top.
      EXPECT_EQ(q->Q, nx < 0 ? -0.75 : 0.25);
      EXPECT_EQ(q->Qs, 0.0);
      EXPECT_TRUE(nx == -1.0 || ny == 1.0);
    } else if (dynamic_cast<SedBCTransmissive*>(f) != nullptr) {
      EXPECT_EQ(nx, 1.0);
    } else {
      ASSERT_NE(dynamic_cast<SedBCWall*>(f), nullptr);
      EXPECT_EQ(ny, -1.0);
    }
  }
  // Three vertical interior edges in each of three rows, plus four horizontal interior edges in
  // each of two gaps.
  EXPECT_EQ(interior, 3 * 3 + 4 * 2);
  // Three left edges and four top edges carry the imposed discharge.
  EXPECT_EQ(discharge, 3 + 4);
  // Boundary cells know it; interior neighbours are registered both ways.
  EXPECT_EQ(m.cells[5]->isBoundary, 0);
  EXPECT_EQ(m.cells[0]->isBoundary, 1);
  EXPECT_EQ(m.cells[5]->nNeighbours, 4);
  EXPECT_EQ(m.cells[5]->nInterfaces, 4);
  EXPECT_EQ(m.cells[0]->nNeighbours, 2);
  EXPECT_EQ(m.cells[0]->nInterfaces, 4);
}

TEST(SWE_Exner, CodeOneIsTheInteriorFluxWhateverTheScheme) {
  ScratchDir dir;
  SWE_Exner m;
  Grid g;
  g.nx = 2;
  g.ny = 1;
  g.interiorCode = 1;
  // Flux scheme 0 is the one that code -1 rejects below, yet code 1 still builds the LHLLC
  // interface.
  load(m, dir, g, /*fluxScheme=*/0);
  int interior = 0;
  for (int k = 0; k < m.nInterfaces; ++k) {
    interior += dynamic_cast<SedFluxCLHLLC*>(m.interfaces[k]) != nullptr ? 1 : 0;
  }
  EXPECT_EQ(interior, 1);
}

namespace {

// A two-cell mesh whose interfaces file holds one record after the given text.
void buildOneRecord(int fluxScheme, int code, const std::string& rest) {
  ScratchDir dir;
  SWE_Exner m;
  Grid g;
  g.nx = 2;
  g.ny = 1;
  dir.write("nodes.txt", g.nodesText());
  dir.write("cells.txt", g.cellsText());
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  dir.write("interfaces.txt", rest);
  std::ifstream in(dir.file("interfaces.txt"));
  m.nInterfaces = 1;
  m.interfaces = new GenericInterface*[1]();
  m.inputName = "interfaces.txt";
  // Only interior codes get cell 1 as their right cell; boundary codes get -1.
  const bool interior = code == -1 || code == 1 || code == 2;
  // Nodes 1 and 4 are passed as the two ends of the edge, and the stream holds only the text after
  // the code.
  m.buildInterface(fluxScheme, 0, 0, interior ? 1 : -1, m.nodes[1], m.nodes[4], code, in);
}

} // namespace

TEST(SWE_ExnerDeathTest, CodesOutsideTheTableStopWithTheirCode) {
  // The threadsafe style has the child re-run the test binary rather than fork the running
  // process, which keeps OpenMP threads out of the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct BadCode {
    const char* what;
    int fluxScheme, code;
    std::string rest; // what follows the record's code in the file
    std::string shown;
    // A default built from `shown`, used by the cases that list only five fields; the backslashes
    // escape the regex characters.
    std::string why = "code " + shown +
                      " is not a code of the sediment model \\(\"Brennock\"\\), "
                      "which accepts";
  };
  const std::vector<BadCode> cases = {
      {"flux scheme \"Roe\" at an interior record", 2, -1, "", "2",
       "code -1 \\(interior edge\\) takes the flux scheme of the data file, \"Roe\" \\(scheme "
       "2\\), which the sediment model \\(\"Brennock\"\\) does not have; the sediment model "
       "\\(\"Brennock\"\\) accepts"},
      {"code 2 in the code column", 1, 2, "", "2"},
      {"unknown flux scheme text", 0, -1, "", "0",
       "code -1 \\(interior edge\\) takes the flux scheme of the data file, whose text is "
       "neither \"LHLLC\" nor \"Roe\"; the sediment model \\(\"Brennock\"\\) accepts"},
      {"water level: its number is never read", 1, -4, "not-a-number", "-4"},
      {"hydrograph: its file name is never read", 1, -33, "hydro.txt", "-33"},
      {"limnigraph", 1, -44, "limni.txt", "-44"},
      {"code 0", 1, 0, "", "0"},
      {"code 3", 1, 3, "", "3"},
      {"code -6", 1, -6, "", "-6"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // The pattern is anchored at both ends, so the two stderr lines must match in full, including
    // the list of accepted codes.
    EXPECT_EXIT(buildOneRecord(tc.fluxScheme, tc.code, tc.rest), ::testing::ExitedWithCode(255),
                "^Boundary condition of type " + tc.shown +
                    " not defined!\nError: interfaces.txt, record 0: " + tc.why +
                    " the codes -1 \\(interior edge, with the flux scheme \"LHLLC\"\\), 1 "
                    "\\(interior edge, LHLLC flux\\), -2 \\(transmissive\\), -3 \\(imposed "
                    "unit discharge\\) and -5 \\(wall\\) \\(records are counted from 0\\)\n$");
  }
}

TEST(SWE_ExnerDeathTest, BadRecordsStopNamingTheFileAndTheRecord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Code -3 needs its discharge number: a word and the end of the stream both stop with the same
  // message.
  EXPECT_EXIT(buildOneRecord(1, -3, "abc"), ::testing::ExitedWithCode(255),
              "interfaces.txt, record 0: expected a number after boundary code -3");
  EXPECT_EXIT(buildOneRecord(1, -3, ""), ::testing::ExitedWithCode(255),
              "interfaces.txt, record 0: expected a number after boundary code -3");
  // Both nodes of the edge at the same place.
  EXPECT_EXIT(
      {
        ScratchDir dir;
        SWE_Exner m;
        Grid g;
        g.nx = 2;
        g.ny = 1;
        dir.write("nodes.txt", g.nodesText());
        dir.write("cells.txt", g.cellsText());
        gridmesh::readNodes(m, dir.file("nodes.txt"));
        gridmesh::readCells(m, dir.file("cells.txt"));
        std::ifstream in;
        m.nInterfaces = 1;
        m.interfaces = new GenericInterface*[1]();
        m.inputName = "interfaces.txt";
        m.buildInterface(1, 0, 0, -1, m.nodes[1], m.nodes[1], -5, in);
      },
      ::testing::ExitedWithCode(255),
      "interfaces.txt, record 0: the two nodes of the edge coincide");
}

// ---- the sediment level file ----

TEST(SWE_Exner, SedimentLevelFileSetsTheLayerOfEachCell) {
  struct LevelCase {
    const char* what;
    std::string text;
    std::vector<double> hs;
  };
  const std::vector<LevelCase> cases = {
      {"one value per line", "0.1\n0.2\n0.3\n0.4\n", {0.1, 0.2, 0.3, 0.4}},
      {"all on one line, any notation", "1e-1 .2 3.0E-1 0.4", {0.1, 0.2, 0.3, 0.4}},
      {"extra records are ignored", "0.1 0.2 0.3 0.4 junk 9", {0.1, 0.2, 0.3, 0.4}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    ScratchDir dir;
    SWE_Exner m;
    Grid g;
    g.nx = 2;
    g.ny = 2;
    load(m, dir, g);
    gridmesh::setInitial(m, dir, [](double, double) { return 1.0; });
    gridmesh::applyCellFile(m, dir, "sediment.txt", tc.text, &PhysicalModel::setSedimentsLevel);
    for (int j = 0; j < m.nCells; ++j) {
      EXPECT_EQ(m.cells[j]->U.hs, tc.hs[j]);
      // The layer lies on the bed as it is read; the depth stays measured from the bed without
      // it, so the surface stands the layer above the level of the initial conditions.
      EXPECT_EQ(m.cells[j]->zb, tc.hs[j] + 0.0);
      EXPECT_EQ(m.cells[j]->U.h, 1.0);
      // The surface is the depth plus the bed with its layer: for a layer of 0.3, 1.0 + 0.3.
      EXPECT_EQ(m.cells[j]->waterLevel, 1.0 + (0.0 + tc.hs[j]));
    }
  }
}

TEST(SWE_Exner, WithoutSedimentLevelFileTheLayerIsEmpty) {
  ScratchDir dir;
  SWE_Exner m;
  Grid g;
  load(m, dir, g);
  gridmesh::setInitial(m, dir, [](double, double) { return 1.0; });
  for (int j = 0; j < m.nCells; ++j) {
    // With no sediment file read, every cell starts with no layer.
    EXPECT_EQ(m.cells[j]->U.hs, 0.0);
  }
}

TEST(SWE_ExnerDeathTest, ShortOrBadSedimentLevelFileStopsAtTheFirstBadCell) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct BadFile {
    const char* what;
    std::string text;
    std::string message;
  };
  // Cells are counted from 0, so a file with three values fails at cell 3, and a word fails at the
  // cell it stands for.
  const std::vector<BadFile> cases = {
      {"empty file", "", "sed_bad.txt, cell 0: expected a number, the file ends"},
      {"one record short", "0.1 0.2 0.3", "sed_bad.txt, cell 3: expected a number, the file ends"},
      {"a word in place of a number", "0.1 thick 0.3 0.4",
       "sed_bad.txt, cell 1: expected a number, read \"thick\""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_EXIT(
        {
          ScratchDir dir;
          SWE_Exner m;
          Grid g;
          g.nx = 2;
          g.ny = 2;
          load(m, dir, g);
          gridmesh::applyCellFile(m, dir, "sed_bad.txt", tc.text,
                                  &PhysicalModel::setSedimentsLevel);
        },
        ::testing::ExitedWithCode(255), tc.message);
  }
}

// ---- the picture file ----

namespace {

// Three cells: centres (0.5, 0.5), (999.5, 1.5) and (1000.25, 2.5).
void threeCells(SWE_Exner& m, const ScratchDir& dir) {
  // Three separate squares: the first two are 1 m wide and the third is 0.5 m wide, placed so that
  // the centres reach past x = 1000.
  dir.write("nodes.txt", "12\n"
                         "0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
                         "999 1 0\n1000 1 0\n1000 2 0\n999 2 0\n"
                         "1000 2 0\n1000.5 2 0\n1000.5 3 0\n1000 3 0\n");
  dir.write("cells.txt", "3\n4 0 1 2 3\n4 4 5 6 7\n4 8 9 10 11\n");
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  m.pictureBuffer = new double*[3];
  for (int j = 0; j < 3; ++j) {
    m.pictureBuffer[j] = new double[7]();
  }
}

} // namespace

TEST(SWE_Exner, PictureHasNineColumns) {
  ScratchDir dir;
  SWE_Exner m;
  threeCells(m, dir);
  m.cells[0]->zb = 1234.5678;
  // From the expected output, set_values takes h, qx, qy, hs, qsx and qsy in that order.
  m.cells[0]->U.set_values(1.2345678e-5, -0.5, 0.0, 2.0, 1e-7, 123456789.0);
  m.cells[1]->zb = -0.25;
  m.cells[1]->U.set_values(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);
  m.cells[2]->zb = 3.14159265;
  m.cells[2]->U.set_values(0.1, 0.2, 0.3, 0.4, 0.5, 0.6);
  // The test holds the picture mutex and sets the picture state to 1 before the call; printPicture
  // is expected to release the mutex and set the state to 0.
  Mutex::picture.acquire();
  Thread::state_picture = 1;

  m.printPicture(dir.file("pic_0_00.txt"));

  // Values show six significant digits, such as 1234.57; the expected text writes the third cell's
  // centre with three decimals, unlike the centres below 1000.
  EXPECT_EQ(dir.read("pic_0_00.txt"),
            "x\ty\tzb\th\tqx\tqy\ths\tqsx\tqsy\n"
            "0.5\t0.5\t1234.57\t1.23457e-05\t-0.5\t0\t2\t1e-07\t1.23457e+08\n"
            "999.5\t1.5\t-0.25\t1\t2\t3\t4\t5\t6\n"
            "1000.250\t2.500\t3.14159\t0.1\t0.2\t0.3\t0.4\t0.5\t0.6\n");
  EXPECT_EQ(Thread::state_picture.load(), 0);
  EXPECT_TRUE(Mutex::picture.try_acquire()); // released by the writer
  Mutex::picture.release();
  Thread::state_picture = -1;
}

// The layer lies on the bed as soon as it is read: the picture of the start time shows the bed
// with its layer, as every later picture does.
TEST(SWE_Exner, PictureShowsTheLayerInTheBedFromTheStart) {
  setSediment(0.002, 2.65, 0.4);
  ScratchDir dir;
  SWE_Exner m;
  Grid g;
  g.nx = 2;
  g.ny = 1;
  load(m, dir, g);
  applyValues(m, dir, "bed.txt", {1.0, 1.5}, &PhysicalModel::setFixedBedLevel);
  gridmesh::setInitial(m, dir, [](double, double) { return 3.0; });
  applyValues(m, dir, "sediment.txt", {0.25, 0.5}, &PhysicalModel::setSedimentsLevel);

  Mutex::picture.acquire();
  m.printPicture(dir.file("start.txt"));
  // The first cell's zb is the bed 1.0 plus a 0.25 layer, giving 1.25, and its depth is the
  // surface 3.0 less the bed without the layer, giving 2.
  EXPECT_EQ(dir.read("start.txt"), "x\ty\tzb\th\tqx\tqy\ths\tqsx\tqsy\n"
                                   "0.5\t0.5\t1.25\t2\t0\t0\t0.25\t0\t0\n"
                                   "1.5\t0.5\t2\t1.5\t0\t0\t0.5\t0\t0\n");

  // The picture mutex is taken again after the step because printPicture released it.
  run(m, 1, [] {});
  Mutex::picture.acquire();
  m.printPicture(dir.file("later.txt"));
  std::istringstream later(dir.read("later.txt"));
  std::string header;
  std::getline(later, header);
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE("cell " + std::to_string(j));
    double x, y, zb, h, qx, qy, hs, qsx, qsy;
    later >> x >> y >> zb >> h >> qx >> qy >> hs >> qsx >> qsy;
    // The tolerance allows for values read back from text written with six significant digits.
    EXPECT_NEAR(zb, (j == 0 ? 1.0 : 1.5) + hs, 1e-5);
    EXPECT_NEAR(hs, j == 0 ? 0.25 : 0.5, 1e-5);
  }
  Thread::state_picture = -1;
}

TEST(SWE_Exner, PictureThatCannotBeCreatedIsReported) {
  ScratchDir dir;
  SWE_Exner m;
  threeCells(m, dir);
  const std::string name = dir.file("no_such_folder/pic_1_00.txt");
  Mutex::picture.acquire();
  Thread::state_picture = 1;
  // The flag is cleared first, so it can only be set by this call.
  ModelHelpers::outputWriteFailed() = false;

  testing::internal::CaptureStderr();
  m.printPicture(name);
  const std::string err = testing::internal::GetCapturedStderr();

  // The error goes to stderr with the full path of the file that could not be created.
  EXPECT_EQ(err, "Error: cannot write picture file " + name + "\n");
  EXPECT_TRUE(ModelHelpers::outputWriteFailed().load());
  // A failed write is still expected to hand the picture back: state 0 and the mutex released.
  EXPECT_EQ(Thread::state_picture.load(), 0);
  EXPECT_TRUE(Mutex::picture.try_acquire());
  Mutex::picture.release();
  ModelHelpers::outputWriteFailed() = false;
  Thread::state_picture = -1;
}
