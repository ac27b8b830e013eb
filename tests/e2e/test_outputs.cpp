#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::RunResult;
using testsupport::ScratchDir;

// A row of nx square cells of 10 m on a flat bed at z = 0, walled all round, starting at x0.
// Cells list their nodes counter-clockwise; every edge record runs along its first cell's
// node order. Interface 0 is the edge between cells 0 and 1 (normal +x).
struct Basin {
  int nx = 3;
  double x0 = 0.0;
  std::vector<double> levels{1.0, 1.0, 1.0}; // initial free-surface level of each cell
  double t0 = 0.0;
  double tend = 25.0;
  double cfl = 1.0;
  double envelopeInterval = 1e9;
  std::string folder = "out/";
  // Contents of the optional input files; an empty text leaves the key out.
  std::string gauges;
  std::string sections;
  std::string pictures;
};

std::string number(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

void writeCase(const ScratchDir& dir, const Basin& b) {
  std::ostringstream nodes, cells, edges, initial;
  nodes << 2 * (b.nx + 1) << "\n";
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i <= b.nx; ++i) {
      nodes << number(b.x0 + 10.0 * i) << " " << 10 * j << " 0\n";
    }
  }
  const int top = b.nx + 1; // index of the first node of the upper row
  cells << b.nx << "\n";
  for (int i = 0; i < b.nx; ++i) {
    cells << "4 " << i << " " << i + 1 << " " << top + i + 1 << " " << top + i << "\n";
    initial << number(b.levels[static_cast<std::size_t>(i)]) << " 0 0\n";
  }
  edges << (b.nx - 1) + 2 * b.nx + 2 << "\n";
  for (int i = 1; i < b.nx; ++i) {
    edges << i - 1 << " " << i << " " << i << " " << top + i << " -1\n";
  }
  for (int i = 0; i < b.nx; ++i) {
    edges << i << " -5 " << i << " " << i + 1 << " -5\n";
    edges << i << " -5 " << top + i + 1 << " " << top + i << " -5\n";
  }
  edges << "0 -5 " << top << " 0 -5\n";
  edges << b.nx - 1 << " -5 " << b.nx << " " << top + b.nx << " -5\n";
  dir.write("nodes.txt", nodes.str());
  dir.write("cells.txt", cells.str());
  dir.write("edges.txt", edges.str());
  dir.write("initial.txt", initial.str());

  std::string outputs = "\"folder\": \"" + b.folder +
                        "\", \"time step enveloppe of results\": " + number(b.envelopeInterval);
  if (!b.gauges.empty()) {
    dir.write("gauges.txt", b.gauges);
    outputs += ", \"gauges\": \"gauges.txt\"";
  }
  if (!b.sections.empty()) {
    dir.write("sections.txt", b.sections);
    outputs += ", \"discharges\": \"sections.txt\"";
  }
  if (!b.pictures.empty()) {
    dir.write("pictures.txt", b.pictures);
    outputs += ", \"snapshots of flow\": \"pictures.txt\"";
  }
  dir.write("data.json",
            "{\"name\": \"outputs\", \"t0\": " + number(b.t0) + ", \"tend\": " + number(b.tend) +
                ", \"CFL\": " + number(b.cfl) +
                ", \"mesh\": {\"nodes\": \"nodes.txt\", \"cells\": \"cells.txt\", "
                "\"edges\": \"edges.txt\"}, \"model\": {\"name\": \"Tarnwick\", \"flux scheme\": "
                "\"LHLLC\", \"conditions\": {\"initial conditions\": \"initial.txt\"}}, "
                "\"output\": {" +
                outputs + "}}");
  if (b.folder == "out/") {
    dir.write("out/.keep", "");
  }
}

RunResult run(const std::string& exe, const ScratchDir& dir) {
  return testsupport::runProgram(exe, {"-f", "data.json", "-nodisplay"}, dir.path().string());
}

struct Program {
  const char* name;
  const char* exe;
};
const Program kPrograms[] = {{"serial", TARNWICK_SERIAL_EXE}, {"parallel", TARNWICK_EXE}};

// The default stream notation with six significant digits, as the result files use.
std::string fmt(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Time step of still water 1 m deep in the basin's cells: characteristic length 2 A / P = 5 m
// over the celerity sqrt(g h), times the CFL number.
double stillWaterStep(double cfl) { return 5.0 / (0.0 + std::sqrt(1.0 * 9.81)) * cfl; }

// The simulated times at the start of each pass, from t0 until the end time is reached.
std::vector<double> passTimes(double t0, double tend, double dt) {
  std::vector<double> times;
  for (double t = t0; tend > t; t = t + dt) {
    times.push_back(t);
  }
  return times;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    out.push_back(line);
  }
  return out;
}

const std::string kGaugeLabels = "hs [m]\thw [m]\tqx [m^3/s/m]\tqy [m^3/s/m]\t";

TEST(Outputs, GaugeRowsCarryTheScheduledTimesAndSectionRowsTheSimulatedTime) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir dir;
    Basin b;
    // A cell centre and a point inside the last cell; every 10 s from t0 = 0.
    b.gauges = "2 gauges_res.txt 10\n5 5 0\n25 3 0\n";
    b.sections = "1 10 flows.txt\n1 0\n";
    writeCase(dir, b);
    const RunResult r = run(program.exe, dir);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string still = "1\t0\t0\t\t";
    EXPECT_EQ(dir.read("out/gauges_res.txt"), "time [s]\t" + kGaugeLabels + kGaugeLabels + "\n" +
                                                  "0\t" + still + still + "\n" + "10\t" + still +
                                                  still + "\n" + "20\t" + still + still + "\n");

    // Sections: measured in the first pass and then in the first pass at or after 10 and 20;
    // the file is not put under the output folder.
    std::string expected;
    double due = 0.0;
    for (double t : passTimes(0.0, 25.0, stillWaterStep(1.0))) {
      if (t >= due) {
        expected += fmt(t) + "\t0\t\n";
        due += 10.0;
      }
    }
    EXPECT_EQ(dir.read("flows.txt"), expected);
    EXPECT_EQ(lines(expected).size(), 3u);
    EXPECT_FALSE(dir.exists("out/flows.txt"));
  }
}

TEST(Outputs, GaugeRowsLagWhenTheStepExceedsTheInterval) {
  ScratchDir dir;
  Basin b;
  b.tend = 5.0;
  b.gauges = "1 g.txt 0.1\n15 5 0\n";
  writeCase(dir, b);
  const RunResult r = run(TARNWICK_SERIAL_EXE, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // One row per pass (steps of about 1.6 s) and one for the final state, each one interval
  // after the previous.
  std::string expected = "time [s]\t" + kGaugeLabels + "\n";
  double scheduled = 0.0;
  const auto passes = passTimes(0.0, 5.0, stillWaterStep(1.0));
  ASSERT_EQ(passes.size(), 4u);
  for (std::size_t k = 0; k <= passes.size(); ++k) {
    expected += fmt(scheduled) + "\t1\t0\t0\t\t\n";
    scheduled += 0.1;
  }
  EXPECT_EQ(dir.read("out/g.txt"), expected);
}

TEST(Outputs, ZeroGaugePointsWriteTheTimeColumnOnly) {
  ScratchDir dir;
  Basin b;
  b.gauges = "0 none.txt 10\n";
  writeCase(dir, b);
  const RunResult r = run(TARNWICK_SERIAL_EXE, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("out/none.txt"), "time [s]\t\n0\t\n10\t\n20\t\n");
}

TEST(Outputs, PicturesAreNamedByTheirTimeAndTheFirstHoldsTheInitialState) {
  ScratchDir dir;
  Basin b;
  b.levels = {2.0, 1.0, 1.0};
  b.tend = 10.0;
  b.folder = "out";
  // 2 is listed after 3.5: it is written in the pass after the one that writes 3.5.
  b.pictures = "3\n0 3.5 2\n";
  writeCase(dir, b);
  const RunResult r = run(TARNWICK_SERIAL_EXE, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string header = "x\ty\tzb\th\tqx\tqy";
  EXPECT_EQ(dir.read("outpic_0_00.txt"),
            header + "\n5\t5\t0\t2\t0\t0\n15\t5\t0\t1\t0\t0\n25\t5\t0\t1\t0\t0\n");
  for (const char* name : {"outpic_3_50.txt", "outpic_2_00.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dir.exists(name));
    const auto rows = lines(dir.read(name));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], header);
    EXPECT_NE(dir.read(name), dir.read("outpic_0_00.txt")); // the dam has broken by then
  }
  EXPECT_FALSE(dir.exists("out/pic_0_00.txt"));
}

TEST(Outputs, APictureTimeWithinTheToleranceIsTakenInThatPass) {
  struct Case {
    const char* what;
    const char* times;
    bool initialState;
  };
  const Case cases[] = {
      {"5e-9 s after t0: first pass", "1 100.000000005", true},
      {"2e-8 s after t0: second pass", "1 100.00000002", false},
  };
  const std::string initial =
      "x\ty\tzb\th\tqx\tqy\n5\t5\t0\t2\t0\t0\n15\t5\t0\t1\t0\t0\n25\t5\t0\t1\t0\t0\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Basin b;
    b.levels = {2.0, 1.0, 1.0};
    b.t0 = 100.0;
    b.tend = 105.0;
    b.pictures = c.times;
    writeCase(dir, b);
    const RunResult r = run(TARNWICK_SERIAL_EXE, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(dir.exists("out/pic_100_00.txt"));
    EXPECT_EQ(dir.read("out/pic_100_00.txt") == initial, c.initialState);
  }
}

TEST(Outputs, TheEnvelopeIsRewrittenWithThreeDecimalsFromX1000) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir dir;
    Basin b;
    b.x0 = 980.0; // centres at 985, 995 and 1005
    b.tend = 10.0;
    b.envelopeInterval = 0.0; // rewritten in every pass from the second on
    writeCase(dir, b);
    const RunResult r = run(program.exe, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out/enveloppe.txt"),
              "985\t5\t0\t1\n995\t5\t0\t1\n1005.000\t5.000\t0.000\t1\n");
  }
}

TEST(Outputs, MeasuresLaunchedInTheLastPassAreCompleteInTheirFiles) {
  ScratchDir dir;
  Basin b;
  b.tend = 5.0; // passes at 0, 1.6, 3.2 and 4.8 s
  b.folder = "";
  // Many points make the last row long enough to still be written when the loop ends.
  const int points = 400;
  std::string gauges = std::to_string(points) + " g.txt 1\n";
  for (int i = 0; i < points; ++i) {
    gauges += "15 5 0\n";
  }
  b.gauges = gauges;
  b.sections = "1 1 q.txt\n1 0\n";
  b.pictures = "2 0 4.7\n";
  writeCase(dir, b);
  const RunResult r = run(TARNWICK_SERIAL_EXE, dir);
  ASSERT_EQ(r.status, 0) << r.err;

  // The last rows are those of the final state, at 6.4 s.
  const auto rows = lines(dir.read("g.txt"));
  ASSERT_EQ(rows.size(), 6u);
  std::string still;
  for (int i = 0; i < points; ++i) {
    still += "1\t0\t0\t\t";
  }
  EXPECT_EQ(rows[5], "4\t" + still);
  EXPECT_EQ(dir.read("g.txt").back(), '\n');

  const auto passes = passTimes(0.0, 5.0, stillWaterStep(1.0));
  ASSERT_EQ(passes.size(), 4u);
  EXPECT_EQ(lines(dir.read("q.txt")).back(), fmt(passes[3] + stillWaterStep(1.0)) + "\t0\t");
  EXPECT_EQ(lines(dir.read("pic_4_70.txt")).size(), 4u);
}

TEST(Outputs, TheFinalStateIsWritten) {
  // A dam break, measured at 0 and 7 s; the loop ends at the first time at or after the end.
  const auto runCase = [](const char* exe, const ScratchDir& dir, double tend,
                          double envelopeInterval) {
    Basin b;
    b.levels = {2.0, 1.0, 1.0};
    b.tend = tend;
    b.envelopeInterval = envelopeInterval;
    b.gauges = "1 g.txt 7\n25 5 0\n";
    b.sections = "1 7 q.txt\n1 0\n";
    b.pictures = "2 0 7\n";
    writeCase(dir, b);
    return run(exe, dir);
  };
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir end7, end14, everyPass;
    ASSERT_EQ(runCase(program.exe, end7, 7.0, 1e9).status, 0);
    ASSERT_EQ(runCase(program.exe, everyPass, 7.0, 0.0).status, 0);
    ASSERT_EQ(runCase(program.exe, end14, 14.0, 1e9).status, 0);

    // The picture and the measures due at the end time hold the state at its end.
    const auto gauge = lines(end7.read("out/g.txt"));
    ASSERT_EQ(gauge.size(), 3u);
    EXPECT_EQ(gauge[2].substr(0, 2), "7\t");
    const auto flows = lines(end7.read("q.txt"));
    ASSERT_EQ(flows.size(), 2u);
    EXPECT_GE(std::stod(flows[1]), 7.0);
    ASSERT_TRUE(end7.exists("out/pic_7_00.txt"));
    EXPECT_NE(end7.read("out/pic_7_00.txt"), end7.read("out/pic_0_00.txt"));
    // Written once at the start and once at the end, the envelope holds the largest depths of
    // the whole run, as one written in every pass does.
    EXPECT_EQ(end7.read("out/enveloppe.txt"), everyPass.read("out/enveloppe.txt"));
    const auto envelope = lines(end7.read("out/enveloppe.txt"));
    const auto picture = lines(end7.read("out/pic_7_00.txt"));
    ASSERT_EQ(envelope.size(), 3u);
    ASSERT_EQ(picture.size(), 4u);
    for (std::size_t j = 0; j < 3; ++j) {
      // x y zb h qx qy against x y z hmax
      std::istringstream p(picture[j + 1]), e(envelope[j]);
      double px, py, pz, h, ex, ey, ez, hmax;
      p >> px >> py >> pz >> h;
      e >> ex >> ey >> ez >> hmax;
      EXPECT_GE(hmax, h);
    }
    if (program.exe == std::string(TARNWICK_SERIAL_EXE)) {
      // The same state as the one a longer run writes in the pass that reaches 7 s.
      EXPECT_EQ(end7.read("out/pic_7_00.txt"), end14.read("out/pic_7_00.txt"));
      EXPECT_EQ(gauge[2], lines(end14.read("out/g.txt"))[2]);
      EXPECT_EQ(flows[1], lines(end14.read("q.txt"))[1]);
    }
  }
}

TEST(Outputs, ARunThatEndsWhereItStartsWritesTheInitialState) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir dir;
    Basin b;
    b.levels = {2.0, 1.0, 1.0};
    b.t0 = 3.0;
    b.tend = 3.0;
    b.envelopeInterval = 0.0;
    b.gauges = "1 g.txt 7\n25 5 0\n";
    b.sections = "1 7 q.txt\n1 0\n";
    b.pictures = "2 3 7\n";
    writeCase(dir, b);
    const RunResult r = run(program.exe, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out/g.txt"), "time [s]\t" + kGaugeLabels + "\n3\t1\t0\t0\t\t\n");
    EXPECT_EQ(dir.read("q.txt"), "3\t0\t\n");
    EXPECT_EQ(dir.read("out/pic_3_00.txt"),
              "x\ty\tzb\th\tqx\tqy\n5\t5\t0\t2\t0\t0\n15\t5\t0\t1\t0\t0\n25\t5\t0\t1\t0\t0\n");
    EXPECT_FALSE(dir.exists("out/pic_7_00.txt"));
    EXPECT_FALSE(dir.exists("out/enveloppe.txt")); // no step, no largest depth reached
  }
}

TEST(Outputs, RowsWrittenBeforeATooSmallStepStopAreKept) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir dir;
    Basin b;
    b.cfl = 1e-9; // the first step is below 1e-8 s: the run stops in its first pass
    b.gauges = "1 g.txt 10\n15 5 0\n";
    b.sections = "1 10 q.txt\n1 0\n";
    b.pictures = "1 0\n";
    writeCase(dir, b);
    const RunResult r = run(program.exe, dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("dt too small!"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("out/g.txt"), "time [s]\t" + kGaugeLabels + "\n0\t1\t0\t0\t\t\n");
    EXPECT_EQ(dir.read("q.txt"), "0\t0\t\n");
    EXPECT_EQ(lines(dir.read("out/pic_0_00.txt")).size(), 4u);
  }
}

TEST(Outputs, BadOutputInputsStopTheSetUpNamingTheFileAndTheRecord) {
  struct Case {
    const char* what;
    const char* folder;
    const char* gauges;
    const char* sections;
    const char* message;
  };
  const Case cases[] = {
      {"gauge results under a missing folder", "nodir/", "1 g.txt 10 15 5 0", "",
       "cannot create the gauge results file nodir/g.txt (named in gauges.txt)"},
      {"section results under a missing folder", "out/", "", "1 10 nodir/q.txt 1 0",
       "cannot create the section results file nodir/q.txt (named in sections.txt)"},
      {"gauge point outside the mesh", "out/", "2 g.txt 10 15 5 0 100 100 0", "",
       "gauges.txt, gauge point 1 (100, 100): no cell of the mesh holds this point"},
      {"section interface past the end", "out/", "", "1 10 q.txt 2 0 10",
       "sections.txt, section 0: interface index 10 is out of range (0..9)"},
      {"negative gauge count", "out/", "-1 g.txt 10", "",
       "gauges.txt, header: the gauge count -1 is negative"},
      {"missing section record", "out/", "", "2 10 q.txt 1 0",
       "sections.txt, section 1: expected the number of interfaces, the file ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Basin b;
    b.folder = c.folder;
    b.gauges = c.gauges;
    b.sections = c.sections;
    writeCase(dir, b);
    const RunResult r = run(TARNWICK_SERIAL_EXE, dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

} // namespace
