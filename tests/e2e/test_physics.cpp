// Whole runs of both programs on small cases where boundary data and a dry bed meet: imposed
// outflows at dry cells, a hydrograph run past its last pair, and the sediment model starting
// dry over an erodible layer. The pictures are read back by their header.

#include "tests/support/TestSupport.hpp"
#include "tests/validation/ValidationMesh.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using testsupport::RunResult;
using testsupport::ScratchDir;

struct Program {
  const char* name;
  const char* exe;
};
const Program kPrograms[] = {{"serial", TARNWICK_SERIAL_EXE}, {"parallel", TARNWICK_EXE}};

RunResult run(const char* exe, const ScratchDir& dir) {
  return testsupport::runProgram(exe, {"-f", "data.json", "-nodisplay"}, dir.path().string());
}

// A picture file as columns by header name.
std::map<std::string, std::vector<double>> readPicture(const std::string& text) {
  std::istringstream in(text);
  std::string header;
  std::getline(in, header);
  std::vector<std::string> names;
  std::istringstream hs(header);
  for (std::string n; std::getline(hs, n, '\t');) {
    names.push_back(n);
  }
  std::map<std::string, std::vector<double>> columns;
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    for (const std::string& n : names) {
      double v = 0.0;
      ls >> v;
      columns[n].push_back(v);
    }
  }
  return columns;
}

json dataFile(const std::string& model, double tend) {
  json j = {{"name", "physics"},
            {"t0", 0},
            {"tend", tend},
            {"CFL", 0.9},
            {"mesh", {{"nodes", "nodes.txt"}, {"cells", "cells.txt"}, {"edges", "edges.txt"}}},
            {"model",
             {{"name", model},
              {"flux scheme", "LHLLC"},
              {"conditions", {{"initial conditions", "initial.txt"}}}}},
            {"output",
             {{"folder", "out/"},
              {"time step enveloppe of results", 10},
              {"snapshots of flow", "pictures.txt"}}}};
  if (model == "Brennock") {
    j["model"]["conditions"]["initial sediments level"] = "hs.txt";
    j["model"]["parameters"] = {{"sediments mean grain diameter", 0.002},
                                {"sediments density", 2.65},
                                {"sediments friction coefficient", 0.03},
                                {"sediments porosity", 0.4}};
  }
  return j;
}

// Three 10 m squares in a row on a flat bed at 0, walled but for the edge at x = 0, whose
// code (and extra token) is `inlet`; every cell's initial level is `level`.
void writeRow(const ScratchDir& dir, const std::string& inlet, double level) {
  dir.write("nodes.txt", "8\n0 0 0\n10 0 0\n20 0 0\n30 0 0\n0 10 0\n10 10 0\n20 10 0\n30 10 0\n");
  dir.write("cells.txt", "3\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n");
  dir.write("edges.txt", "10\n"
                         "0 1 1 5 -1\n1 2 2 6 -1\n"
                         "0 -5 0 1 -5\n1 -5 1 2 -5\n2 -5 2 3 -5\n2 -5 3 7 -5\n"
                         "2 -5 7 6 -5\n1 -5 6 5 -5\n0 -5 5 4 -5\n0 -1 4 0 " +
                             inlet + "\n");
  std::ostringstream initial;
  for (int j = 0; j < 3; ++j) {
    initial << level << " 0 0\n";
  }
  dir.write("initial.txt", initial.str());
  dir.write("hs.txt", "0.2\n0.2\n0.2\n");
  dir.write("out/.keep", "");
}

double volume(const std::map<std::string, std::vector<double>>& pic) {
  double v = 0.0;
  for (double h : pic.at("h")) {
    v += h * 100.0;
  }
  return v;
}

} // namespace

// A discharge that leaves the domain (its sign slipped in the data) at a dry cell passes nothing:
// the bed stays dry instead of being drained without end.
TEST(DryBoundary, ImposedOutflowTakesNoWaterFromADryCell) {
  struct Case {
    const char* what;
    const char* model;
    std::string inlet;
  };
  const std::vector<Case> cases = {
      {"discharge, shallow-water model", "Tarnwick", "-3 0.5"},
      {"hydrograph, shallow-water model", "Tarnwick", "-33 hydro.txt"},
      {"discharge, sediment model", "Brennock", "-3 0.5"},
  };
  for (const auto& c : cases) {
    for (const Program& p : kPrograms) {
      SCOPED_TRACE(std::string(c.what) + ", " + p.name);
      ScratchDir dir;
      writeRow(dir, c.inlet, -1.0);
      dir.write("hydro.txt", "2\n0 0.5\n100 1.0\n");
      dir.write("pictures.txt", "2\n10\n30\n");
      dir.write("data.json", dataFile(c.model, 40).dump(2));
      const RunResult r = run(p.exe, dir);
      ASSERT_EQ(r.status, 0) << r.err;
      for (const char* name : {"out/pic_10_00.txt", "out/pic_30_00.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(dir.exists(name));
        const auto pic = readPicture(dir.read(name));
        ASSERT_EQ(pic.at("h").size(), 3u);
        for (double h : pic.at("h")) {
          EXPECT_GE(h, 0.0);
        }
      }
    }
  }
}

// An inflow hydrograph falling to 0 at t = 10 s, run to 40 s: past its last pair the discharge
// stays 0, so the walled row keeps the water that came in (instead of the last segment's line
// turning into an outflow that drains it: 1 m2/s out at t = 20 s).
TEST(DryBoundary, HydrographHoldsItsLastValuePastItsLastPair) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    ScratchDir dir;
    writeRow(dir, "-33 hydro.txt", -1.0);
    dir.write("hydro.txt", "2\n0 -1\n10 0\n");
    dir.write("pictures.txt", "2\n20\n30\n");
    dir.write("data.json", dataFile("Tarnwick", 40).dump(2));
    const RunResult r = run(p.exe, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(dir.exists("out/pic_20_00.txt"));
    ASSERT_TRUE(dir.exists("out/pic_30_00.txt"));
    const auto at20 = readPicture(dir.read("out/pic_20_00.txt"));
    const auto at30 = readPicture(dir.read("out/pic_30_00.txt"));
    EXPECT_GT(volume(at20), 10.0);
    EXPECT_NEAR(volume(at30), volume(at20), 1e-5 * volume(at20)); // six printed digits
    for (double h : at30.at("h")) {
      EXPECT_GT(h, 0.0);
    }
  }
}

// The sediment model on a 100 m x 20 m channel of triangles at a slope of 1:1000, dry at the
// start over a 0.3 m erodible layer, fed with 0.5 m2/s at its upper end: the run ends normally,
// with moderate speeds and no negative layer.
TEST(SedimentDryStart, RunsToItsEndWithPhysicalSpeedsAndLayers) {
  const ValidationMesh mesh(
      0.0, 0.0, 100.0, 20.0, 20, 4, [](double, double) { return ValidationMesh::Kind::Tri4; },
      [](double x, double) { return 1.0 - 0.001 * x; },
      [](double, double, double nx, double) -> ValidationMesh::Boundary {
        if (nx < -0.5) {
          return {-3, "-0.5"};
        }
        if (nx > 0.5) {
          return {-2, ""};
        }
        return {-5, ""};
      });
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    ScratchDir dir;
    mesh.write(dir.path().string());
    std::ostringstream initial, friction, layer;
    for (int j = 0; j < mesh.cellCount(); ++j) {
      initial << "-10 0 0\n";
      friction << "0.035\n";
      layer << "0.3\n";
    }
    dir.write("initial.txt", initial.str());
    dir.write("friction.txt", friction.str());
    dir.write("hs.txt", layer.str());
    dir.write("pictures.txt", "2\n30\n55\n");
    dir.write("out/.keep", "");
    json data = dataFile("Brennock", 60);
    data["mesh"]["edges"] = "interfaces.txt";
    data["model"]["conditions"]["friction"] = "friction.txt";
    dir.write("data.json", data.dump(2));

    const RunResult r = run(p.exe, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"out/pic_30_00.txt", "out/pic_55_00.txt"}) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(dir.exists(name));
      const auto pic = readPicture(dir.read(name));
      const auto& h = pic.at("h");
      ASSERT_EQ(h.size(), static_cast<std::size_t>(mesh.cellCount()));
      int wet = 0;
      for (std::size_t j = 0; j < h.size(); ++j) {
        EXPECT_GE(pic.at("hs")[j], 0.0);
        if (h[j] > 1e-3) {
          ++wet;
          EXPECT_LT(std::hypot(pic.at("qx")[j], pic.at("qy")[j]) / h[j], 10.0);
        }
      }
      EXPECT_GT(wet, 0);
    }
  }
}
