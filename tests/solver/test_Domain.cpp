/*
 * Drives a Domain built in this process from mesh, initial-condition and JSON files written to a
 * scratch folder. It checks what the Domain reads, which cell it finds for a point, how it writes
 * the envelope file, how it prints time and how one Update pass moves the clock. DomainFixture
 * writes the files, silences messages, opens the global log and constructs the Domain. Its
 * destructor frees the Domain first and then resets the log, the output path and the sediment
 * globals, because these are process-wide and would carry into later tests. Tests that change
 * Thread::state_Umax or the formatting of std::cout set them back themselves.
 */
#include "solver/CellSWE.hpp"
#include "solver/ComputationalCell.hpp"
#include "solver/Domain.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/PhysicalModel.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

using json = nlohmann::json;
using testsupport::ScratchDir;

// Three 10 m squares in a row, walled all round (cell j spans x = 10 j .. 10 j + 10, y = 0 .. 10).
const char* kNodes = "8\n0 0 0\n10 0 0\n20 0 0\n30 0 0\n0 10 0\n10 10 0\n20 10 0\n30 10 0\n";
// Each cell line is a node count followed by node indices; cell 0 is nodes 0 1 5 4, the square
// from x = 0 to 10.
const char* kCells = "3\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n";
const char* kEdges = "10\n"
                     "0 1 1 5 -1\n1 2 2 6 -1\n"
                     "0 -5 0 1 -5\n1 -5 1 2 -5\n2 -5 2 3 -5\n2 -5 3 7 -5\n"
                     "2 -5 7 6 -5\n1 -5 6 5 -5\n0 -5 5 4 -5\n0 -5 4 0 -5\n";

// A Domain set up in this process from files in a scratch folder; the run log goes there too.
class DomainFixture {
public:
  ScratchDir dir;
  // Built by setUp, and freed first in the destructor so that the Domain goes before the log it
  // writes to is closed.
  std::unique_ptr<Domain> domain;

  // The baseline data names the LHLLC scheme and has no optional keys, so friction, bed, picture,
  // gauge and section flags all read false. Every path points into the scratch folder.
  json data() const {
    json j = json::parse(R"({
      "name": "unit", "t0": 0, "tend": 10, "CFL": 0.9,
      "model": {"name": "Tarnwick", "flux scheme": "LHLLC", "conditions": {}},
      "output": {"time step enveloppe of results": 1}
    })");
    j["mesh"] = {{"nodes", dir.file("nodes.txt")},
                 {"cells", dir.file("cells.txt")},
                 {"edges", dir.file("edges.txt")}};
    j["model"]["conditions"]["initial conditions"] = dir.file("initial.txt");
    j["output"]["folder"] = dir.file("");
    return j;
  }

  // The files and the log must exist before the Domain is constructed, because its constructor
  // reads data.json and the paths it names. The log is opened first so that set-up messages go to
  // the scratch folder.
  void setUp(const std::string& nodes, const std::string& cells, const std::string& edges,
             const std::string& initial, const json& d) {
    dir.write("nodes.txt", nodes);
    dir.write("cells.txt", cells);
    dir.write("edges.txt", edges);
    dir.write("initial.txt", initial);
    dir.write("data.json", d.dump());
    Globals::displayMessage = false;
    Globals::spyFile.open(dir.file("log.txt"));
    domain = std::make_unique<Domain>(dir.file("data.json"));
  }

  ~DomainFixture() {
    domain.reset();
    Globals::spyFile.close();
    Globals::displayMessage = true;
    Globals::g_outputPath.clear();
    Globals_Sed::g_d50 = 0.0;
    Globals_Sed::g_sedimentsDensity = 0.0;
    Globals_Sed::g_sedimentsManning = 0.0;
    Globals_Sed::g_sedimentsPorosity = 0.0;
  }
};

// Each case reads a second data file into a Domain that has already been set up, so every field
// checked must be overwritten by that read. The checks show the following. Text after the JSON
// object is ignored. An integer CFL reads as a number. The scheme name is case sensitive, so
// "lhllc" leaves code 1 from the first read. An empty string counts as a present path. An initial
// sediment level sets hasSedimentsLevel only under the Brennock model.
TEST(Domain, ReadsTheDataFileIntoItsFields) {
  struct Expected {
    // Flux scheme code: 1 for LHLLC and 2 for Roe, as the cases show.
    int fluxScheme;
    bool friction, bed, sediment, pictures, gauges, sections;
    double d50, density, manning, porosity;
  };
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    Expected e;
  };
  const Case cases[] = {
      {"no optional key", [](json&) {}, {1, false, false, false, false, false, false, 0, 0, 0, 0}},
      {"Roe",
       [](json& j) { j["model"]["flux scheme"] = "Roe"; },
       {2, false, false, false, false, false, false, 0, 0, 0, 0}},
      {"a scheme in another letter case leaves the code as it was",
       [](json& j) { j["model"]["flux scheme"] = "lhllc"; },
       {1, false, false, false, false, false, false, 0, 0, 0, 0}},
      {"every optional path, empty strings count as present",
       [](json& j) {
         j["model"]["conditions"]["friction"] = "f.txt";
         j["model"]["conditions"]["fixed bed level file"] = "";
         j["model"]["conditions"]["initial sediments level"] = "hs.txt";
         j["output"]["snapshots of flow"] = "p.txt";
         j["output"]["gauges"] = "";
         j["output"]["discharges"] = "s.txt";
       },
       {1, true, true, false, true, true, true, 0, 0, 0, 0}},
      {"Brennock: sediment level and parameters",
       [](json& j) {
         j["model"]["name"] = "Brennock";
         j["model"]["conditions"]["initial sediments level"] = "hs.txt";
         j["model"]["parameters"] = {{"sediments mean grain diameter", 0.002},
                                     {"sediments density", 2},
                                     {"sediments friction coefficient", 0.03},
                                     {"sediments porosity", 0.4}};
       },
       {1, false, false, true, false, false, false, 0.002, 2.0, 0.03, 0.4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DomainFixture f;
    // Three initial lines, one for each cell of the strip.
    f.setUp(kNodes, kCells, kEdges, "1 0 0\n1 0 0\n1 0 0\n", f.data());
    json d = f.data();
    d["name"] = "read again";
    d["t0"] = 2;
    d["tend"] = 12.5;
    d["CFL"] = 1; // an integer is read as a number
    // The output folder goes into the global Globals::g_outputPath, not into a Domain field.
    d["output"]["folder"] = "res/";
    d["output"]["time step enveloppe of results"] = 0.5;
    c.change(d);
    f.dir.write("second.json", d.dump() + " trailing text is not read");
    std::ifstream stream(f.dir.file("second.json"));
    Domain& dom = *f.domain;
    dom.read_data_file_JSON(stream);
    EXPECT_EQ(dom.simulationName, "read again");
    EXPECT_EQ(dom.startTime, 2.0);
    EXPECT_EQ(dom.endTime, 12.5);
    EXPECT_EQ(dom.cflNumber, 1.0);
    EXPECT_EQ(dom.envelopeInterval, 0.5);
    EXPECT_EQ(Globals::g_outputPath, "res/");
    EXPECT_EQ(dom.nodesFile, f.dir.file("nodes.txt"));
    EXPECT_EQ(dom.interfacesFile, f.dir.file("edges.txt"));
    EXPECT_EQ(dom.fluxScheme, c.e.fluxScheme);
    EXPECT_EQ(dom.hasFriction, c.e.friction);
    EXPECT_EQ(dom.hasFixedBedLevel, c.e.bed);
    EXPECT_EQ(dom.hasSedimentsLevel, c.e.sediment);
    EXPECT_EQ(dom.hasPictures, c.e.pictures);
    EXPECT_EQ(dom.hasGauges, c.e.gauges);
    EXPECT_EQ(dom.hasSections, c.e.sections);
    EXPECT_EQ(Globals_Sed::g_d50, c.e.d50);
    EXPECT_EQ(Globals_Sed::g_sedimentsDensity, c.e.density);
    EXPECT_EQ(Globals_Sed::g_sedimentsManning, c.e.manning);
    EXPECT_EQ(Globals_Sed::g_sedimentsPorosity, c.e.porosity);
  }
}

TEST(Domain, CellWithPointLocatesPointsOnSidesAndCorners) {
  // Cell 0 is an L beyond the channel whose centre (41, 1) is one of its nodes, so two of its
  // fan triangles are flat (on the lines y = 1 and x = 41); cells 1 to 3 are the channel's
  // squares, cell 4 a square overlapping the last one and reaching past it.
  const std::string nodes = "18\n0 0 0\n10 0 0\n20 0 0\n30 0 0\n0 10 0\n10 10 0\n20 10 0\n"
                            "30 10 0\n40 0 0\n42 0 0\n42 1 0\n41 1 0\n41 2 0\n40 2 0\n"
                            "25 2 0\n35 2 0\n35 8 0\n25 8 0\n";
  // The set-up takes convex cells only: cell 0 is first the convex 8 9 10 13, and the L takes
  // its place once the Domain is set up (and gives it back before the Domain goes).
  const std::string cells = "5\n4 8 9 10 13\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n4 14 15 16 17\n";
  const std::string edges = "18\n"
                            "0 -5 8 9 -5\n0 -5 9 10 -5\n0 -5 10 13 -5\n0 -5 13 8 -5\n"
                            "1 2 1 5 -1\n2 3 2 6 -1\n"
                            "1 -5 0 1 -5\n2 -5 1 2 -5\n3 -5 2 3 -5\n3 -5 3 7 -5\n"
                            "3 -5 7 6 -5\n2 -5 6 5 -5\n1 -5 5 4 -5\n1 -5 4 0 -5\n"
                            "4 -5 14 15 -5\n4 -5 15 16 -5\n4 -5 16 17 -5\n4 -5 17 14 -5\n";
  DomainFixture f;
  f.setUp(nodes, cells, edges, "1 0 0\n1 0 0\n1 0 0\n1 0 0\n1 0 0\n", f.data());
  PhysicalModel& model = *f.domain->physicalModel;
  MeshNode* corners[6];
  for (int k = 0; k < 6; ++k) {
    // Nodes 8 to 13 trace the L from (40,0) round to (40,2). Its centre (41,1) is itself a corner,
    // which makes two of its fan triangles flat.
    corners[k] = &model.nodes[8 + k];
  }
  CellSWE lCell;
  lCell.setGeometry(0, corners, 6);
  // Restore is declared after the fixture, so it is destroyed first. It puts the set-up cell back
  // before the Domain goes, even when an ASSERT ends the test early.
  struct Restore {
    ComputationalCell*& slot;
    ComputationalCell* kept;
    ~Restore() { slot = kept; }
  } restore{model.cells[0], model.cells[0]};
  model.cells[0] = &lCell;
  struct Case {
    const char* what;
    double x, y;
    int cell; // -1: none
  };
  // NaN fails every comparison, so no cell can hold it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"strictly inside a fan triangle", 12.0, 3.0, 2},
      {"at a cell centre", 15.0, 5.0, 2},
      {"on the edge shared by two cells: the first wins", 10.0, 4.0, 1},
      {"at a node shared by two cells", 10.0, 10.0, 1},
      {"on the segment from a centre to a node", 27.5, 7.5, 3},
      {"on the outer boundary", 30.0, 5.0, 3},
      {"at a corner of the mesh", 0.0, 0.0, 1},
      {"overlapping cells: the first in cell order", 27.0, 5.0, 3},
      {"only in the overlapping cell", 32.0, 5.0, 4},
      {"on the line of a flat fan triangle: a zero-area triangle holds no point", 43.0, 1.0, -1},
      {"on the line of a flat fan triangle, far from it", 41.0, 100.0, -1},
      {"inside the L", 40.5, 1.5, 0},
      {"outside the mesh", -0.001, 5.0, -1},
      {"not a number", nan, 5.0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases show that a point on a side or a corner counts as inside. Where cells share or
    // overlap a point, the lowest cell index wins: (10,4) lies between cells 1 and 2 and goes to
    // 1.
    ComputationalCell* found = f.domain->CellWithPoint(c.x, c.y, 123.0);
    if (c.cell < 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->id, c.cell);
    }
  }
}

TEST(Domain, CellWithPointKeepsPointsOnSharedSidesUnderRounding) {
  // Points on the diagonal edge shared by two triangles, at coordinates that do not round
  // evenly: each point is located by one of the two cells.
  DomainFixture f;
  f.setUp("4\n0 0 0\n0.3 0 0\n0.3 0.7 0\n0 0.7 0\n", "2\n3 0 1 2\n3 0 2 3\n",
          "5\n0 1 2 0 -1\n0 -5 0 1 -5\n0 -5 1 2 -5\n1 -5 2 3 -5\n1 -5 3 0 -5\n", "1 0 0\n1 0 0\n",
          f.data());
  // Each point (0.3s, 0.7s) lies on the shared diagonal exactly but may round to either side of
  // it. The test requires only that one of the two cells finds each point, not which one.
  for (int k = 1; k < 100; ++k) {
    SCOPED_TRACE(k);
    const double s = k / 100.0;
    EXPECT_NE(f.domain->CellWithPoint(0.3 * s, 0.7 * s, 0.0), nullptr);
  }
}

TEST(Domain, EnvelopeFileFormat) {
  // Centres at x = 1234.5 (fixed, three decimals) and 999.5 (default notation).
  DomainFixture f;
  // Cell 0's nodes give a centre of (1234.5, 5), and cell 1's give (999.5, 4) with a mean
  // elevation of 0.5.
  f.setUp("8\n1229.5 0 0\n1239.5 0 0\n1239.5 10 2\n1229.5 10 2\n"
          "994.5 -1 0\n1004.5 -1 0\n1004.5 9 1\n994.5 9 1\n",
          "2\n4 0 1 2 3\n4 4 5 6 7\n",
          "8\n0 -5 0 1 -5\n0 -5 1 2 -5\n0 -5 2 3 -5\n0 -5 3 0 -5\n"
          "1 -5 4 5 -5\n1 -5 5 6 -5\n1 -5 6 7 -5\n1 -5 7 4 -5\n",
          "5 0 0\n5 0 0\n", f.data());
  PhysicalModel& model = *f.domain->physicalModel;
  model.cells[0]->maxRecord.h = 1234.5678;
  model.cells[1]->maxRecord.h = 0.125;
  // The third column is the bed level the model computes with: a fixed one where it is set.
  model.cells[0]->setZbr(7.25);
  Globals::g_outputPath = f.dir.file("");
  Mutex::Umax.acquire(); // as a launch does; the writer releases it after its copy
  f.domain->Write_Umax();
  // -1 is the value every test here leaves Thread::state_Umax at before its Domain is destroyed.
  EXPECT_EQ(Thread::state_Umax.load(), 0);
  Thread::state_Umax.store(-1);
  // try_acquire succeeds only because Write_Umax released the mutex. It is released again so that
  // later users find it free.
  EXPECT_TRUE(Mutex::Umax.try_acquire()); // released by the writer
  Mutex::Umax.release();
  // Columns are centre x, centre y, bed level and the largest depth. Cell 0's first three columns
  // print with three decimals, and 1234.5678 prints in six significant digits as 1234.57.
  EXPECT_EQ(f.dir.read("enveloppe.txt"), "1234.500\t5.000\t7.250\t1234.57\n999.5\t4\t0.5\t0.125\n");
  EXPECT_FALSE(ModelHelpers::outputWriteFailed().load());
}

TEST(Domain, EnvelopeFileThatCannotBeWrittenIsReportedOnce) {
  DomainFixture f;
  f.setUp(kNodes, kCells, kEdges, "1 0 0\n1 0 0\n1 0 0\n", f.data());
  Globals::g_outputPath = f.dir.file("no_such_dir/");
  testing::internal::CaptureStderr();
  for (int k = 0; k < 3; ++k) {
    // Acquired before each call, since each call releases the mutex.
    Mutex::Umax.acquire();
    f.domain->Write_Umax();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  Thread::state_Umax.store(-1);
  // Three failed writes yield a single error line.
  EXPECT_EQ(err,
            "Error: cannot write envelope file " + f.dir.file("no_such_dir/") + "enveloppe.txt\n");
  EXPECT_TRUE(ModelHelpers::outputWriteFailed().load());
  // The failure flag is global and stays set, so it is cleared for later tests.
  ModelHelpers::outputWriteFailed().store(false);
}

// The value is right-aligned in the given width with the given decimals, and the pair of calls
// leaves the number followed by a carriage return. A number wider than the width prints in full
// (123456.789), and 2.0004 and 2.0006 round to 2.000 and 2.001.
TEST(Domain, TimeDisplay) {
  struct Case {
    double seconds;
    int width, precision;
    const char* shown;
  };
  const Case cases[] = {
      {12.5, 8, 3, "  12.500"},          {0.0, 8, 3, "   0.000"},    {-3.25, 8, 3, "  -3.250"},
      {123456.7891, 8, 3, "123456.789"}, {2.0004, 8, 3, "   2.000"}, {2.0006, 8, 3, "   2.001"},
  };
  DomainFixture f;
  f.setUp(kNodes, kCells, kEdges, "1 0 0\n1 0 0\n1 0 0\n", f.data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::ostringstream console;
    auto* old = std::cout.rdbuf(console.rdbuf());
    f.domain->printTime(c.seconds, c.width, c.precision);
    f.domain->eraseTime(c.width);
    std::cout.rdbuf(old);
    EXPECT_EQ(console.str(), std::string(c.shown) + "\r");
  }
  // printTime leaves std::cout in fixed notation at the given precision, so the defaults are
  // restored here.
  std::cout.unsetf(std::ios::floatfield);
  std::cout.precision(6);
}

TEST(Domain, TimeAdvancesByTheStepTheCellsWereAdvancedWith) {
  // A dam break: the first step follows from the deepest cell (2 m), the step after it from
  // the moving water, so the two differ.
  DomainFixture f;
  json d = f.data();
  d["t0"] = 3.0;
  d["tend"] = 3.000001; // one pass
  f.setUp(kNodes, kCells, kEdges, "2 0 0\n1 0 0\n1 0 0\n", d);
  std::ostringstream console;
  auto* old = std::cout.rdbuf(console.rdbuf());
  f.domain->Update();
  std::cout.rdbuf(old);
  std::cout.unsetf(std::ios::floatfield);
  std::cout.precision(6);
  // charLength of a 10 m square is 2·100/40 = 5; the cell 2 m deep at rest gives 5/√(9.81·2) ≈
  // 1.129, times CFL 0.9 ≈ 1.016.
  const double firstStep = 5.0 / (0.0 + std::sqrt(2.0 * 9.81)) * 0.9;
  EXPECT_EQ(Globals::t, 3.0 + firstStep);
  // After the pass, Globals::dt holds the next step, computed from the water now moving, so it no
  // longer equals the step that advanced t.
  EXPECT_NE(Globals::dt, firstStep);
  EXPECT_GT(Globals::dt, 0.0);
  Thread::state_Umax.store(-1);
}

} // namespace
