#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
  std::string bed; // fixed bed level file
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
  std::string conditions = "\"initial conditions\": \"initial.txt\"";
  if (!b.bed.empty()) {
    dir.write("bed.txt", b.bed);
    conditions += ", \"fixed bed level file\": \"bed.txt\"";
  }
  dir.write("data.json",
            "{\"name\": \"outputs\", \"t0\": " + number(b.t0) + ", \"tend\": " + number(b.tend) +
                ", \"CFL\": " + number(b.cfl) +
                ", \"mesh\": {\"nodes\": \"nodes.txt\", \"cells\": \"cells.txt\", "
                "\"edges\": \"edges.txt\"}, \"model\": {\"name\": \"Tarnwick\", \"flux scheme\": "
                "\"LHLLC\", \"conditions\": {" +
                conditions + "}}, \"output\": {" + outputs + "}}");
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
  // 2 is listed after 3.5: it is due too when 3.5 is written, and written in that pass.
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
  EXPECT_EQ(dir.read("outpic_2_00.txt"), dir.read("outpic_3_50.txt"));
  EXPECT_FALSE(dir.exists("out/pic_0_00.txt"));
}

// Picture times closer together than the step: a pass writes every picture whose time has come,
// each file under its own time with the state of that pass, and the picture at the end time is
// written too. A section measured in every pass gives the time of each pass.
TEST(Outputs, PicturesCloserThanTheStepAreAllWrittenWithTheStateOfTheirPass) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir dir;
    Basin b;
    b.nx = 2;
    b.levels = {2.0, 1.0};
    b.tend = 2.0;
    b.sections = "1 0 q.txt\n1 0\n";
    std::vector<double> times;
    b.pictures = "41\n";
    for (int k = 0; k <= 40; ++k) {
      times.push_back(0.05 * k);
      b.pictures += number(times.back()) + "\n";
    }
    writeCase(dir, b);
    const RunResult r = run(program.exe, dir);
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<double> passes; // the time of every pass, the final launch after the loop last
    for (const std::string& row : lines(dir.read("q.txt"))) {
      passes.push_back(std::stod(row));
    }
    ASSERT_GE(passes.size(), 3u);
    ASSERT_LT(passes.size(), 10u); // steps of about a second: many pictures per pass
    ASSERT_GE(passes.back(), 2.0);
    const auto passOf = [&passes](double t) {
      std::size_t k = 0;
      while (passes[k] < t - 1e-8) {
        ++k;
      }
      return k;
    };
    std::vector<std::string> files;
    for (int k = 0; k <= 40; ++k) {
      for (double p : passes) { // the rows' six digits tell every pass from every picture time
        ASSERT_TRUE(p == times[k] || std::fabs(p - times[k]) > 1e-4) << p << " s";
      }
      const int hundredths = 5 * k;
      const std::string file = "out/pic_" + std::to_string(hundredths / 100) + "_" +
                               std::to_string(hundredths % 100 / 10) +
                               std::to_string(hundredths % 10) + ".txt";
      ASSERT_TRUE(dir.exists(file)) << file;
      files.push_back(dir.read(file));
    }
    for (std::size_t i = 1; i < times.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "pictures of " << times[i - 1] << " and " << times[i]);
      if (passOf(times[i - 1]) == passOf(times[i])) {
        EXPECT_EQ(files[i - 1], files[i]);
      } else {
        EXPECT_NE(files[i - 1], files[i]);
      }
    }
    EXPECT_EQ(passOf(2.0), passes.size() - 1); // written after the last step
  }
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

// Picture times the run does not reach (beyond the end time) are not written; the run still
// ends with status 0, after a warning on the error stream and in the run log that counts them and
// names the first. A run that takes all its pictures says nothing of them.
TEST(Outputs, PictureTimesNotReachedAreWarnedAboutAtTheEnd) {
  // Still water: every step is the same (about 0.8 s), so the run ends one step after its last
  // pass, before 11 s.
  const double dt = stillWaterStep(0.5);
  const double end = passTimes(0.0, 10.0, dt).back() + dt;
  std::ostringstream ended;
  ended << std::setprecision(12) << end;
  ASSERT_GE(end, 10.0);
  ASSERT_LT(end, 11.0);
  struct Case {
    const char* what;
    const char* times;
    std::string warning; ///< empty: none
  };
  const Case cases[] = {
      {"every picture taken, the last at the end time", "3\n0 5 10\n", ""},
      {"one beyond the end time", "3\n0 5 11\n",
       "Warning: 1 picture time of pictures.txt was not reached: the run ended at " + ended.str() +
           " s; it is 11 s\n"},
      {"two beyond the end time", "4\n0 5 11 1e20\n",
       "Warning: 2 picture times of pictures.txt were not reached: the run ended at " +
           ended.str() + " s; the first is 11 s\n"},
  };
  for (const auto& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ": " + c.what);
      ScratchDir dir;
      Basin b;
      b.tend = 10.0;
      b.cfl = 0.5;
      b.pictures = c.times;
      writeCase(dir, b);
      const RunResult r = run(program.exe, dir);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(dir.exists("out/pic_0_00.txt"));
      EXPECT_TRUE(dir.exists("out/pic_5_00.txt"));
      EXPECT_FALSE(dir.exists("out/pic_11_00.txt"));
      EXPECT_EQ(r.err, c.warning);
      const std::string log = dir.read("log.txt");
      if (c.warning.empty()) {
        EXPECT_TRUE(dir.exists("out/pic_10_00.txt"));
        EXPECT_EQ(log.find("Warning"), std::string::npos);
      } else {
        // Written last, before the timing line.
        EXPECT_NE(log.find(c.warning + "Total execution time: "), std::string::npos) << log;
      }
    }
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
       "Error: data.json, key 'folder': the output folder nodir does not exist"},
      {"section results under a missing folder", "out/", "", "1 10 nodir/q.txt 1 0",
       "cannot create the section results file nodir/q.txt (named in sections.txt)"},
      {"gauge point outside the mesh", "out/", "2 g.txt 10 15 5 0 100 100 0", "",
       "gauges.txt, gauge point 1 (100, 100): no cell of the mesh holds this point"},
      {"section interface past the end", "out/", "", "1 10 q.txt 2 0 10",
       "sections.txt, section 0: interface index 10 is out of range (0..9)"},
      {"negative gauge count", "out/", "-1 g.txt 10", "",
       "gauges.txt, header: the gauge count -1 is negative"},
      {"negative gauge interval", "out/", "1 g.txt -10 15 5 0", "",
       "Error: gauges.txt, header: the measure interval -10 is negative"},
      {"negative section interval", "out/", "", "1 -0.5 q.txt 1 0",
       "Error: sections.txt, header: the measure interval -0.5 is negative"},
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

TEST(Outputs, ZeroMeasureIntervalsMeasureInEveryPass) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir dir;
    Basin b;
    b.tend = 5.0; // passes at 0, 1.6, 3.2 and 4.8 s
    b.gauges = "1 g.txt 0\n15 5 0\n";
    b.sections = "1 0 q.txt\n1 0\n";
    writeCase(dir, b);
    const RunResult r = run(program.exe, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto passes = passTimes(0.0, 5.0, stillWaterStep(1.0));
    ASSERT_EQ(passes.size(), 4u);
    std::string gauges = "time [s]\t" + kGaugeLabels + "\n";
    std::string sections;
    for (double t : passes) {
      gauges += "0\t1\t0\t0\t\t\n"; // the schedule stays at t0
      sections += fmt(t) + "\t0\t\n";
    }
    // and once more at the final time, after the last step
    gauges += "0\t1\t0\t0\t\t\n";
    sections += fmt(passes.back() + stillWaterStep(1.0)) + "\t0\t\n";
    EXPECT_EQ(dir.read("out/g.txt"), gauges);
    EXPECT_EQ(dir.read("q.txt"), sections);
  }
}

// A channel of 2 x 2 square cells of 10 m, walled all round, with the same uniform flow of
// 0.5 m^2/s towards +x in every cell. Cells 0 and 1 form the lower row (0 upstream), cells 3
// and 2 the upper one (3 upstream). Interfaces 0 (cells 0|1) and 1 (cells 3|2) make the
// cross-section at x = 10. `agreeing`: interface 1 is listed from cell 3 (normal +x, as
// interface 0); otherwise from cell 2, the lower-numbered cell, as the interface builder does
// (normal -x).
void writeCrossSection(const ScratchDir& dir, bool agreeing) {
  dir.write("nodes.txt", "9\n0 0 0\n10 0 0\n20 0 0\n0 10 0\n10 10 0\n20 10 0\n"
                         "0 20 0\n10 20 0\n20 20 0\n");
  dir.write("cells.txt", "4\n4 0 1 4 3\n4 1 2 5 4\n4 4 5 8 7\n4 3 4 7 6\n");
  dir.write("edges.txt", std::string("12\n0 1 1 4 -1\n") +
                             (agreeing ? "3 2 4 7 -1\n" : "2 3 7 4 -1\n") +
                             "0 3 4 3 -1\n1 2 5 4 -1\n"
                             "0 -5 0 1 -5\n0 -5 3 0 -5\n1 -5 1 2 -5\n1 -5 2 5 -5\n"
                             "2 -5 5 8 -5\n2 -5 8 7 -5\n3 -5 7 6 -5\n3 -5 6 3 -5\n");
  dir.write("initial.txt", "1 0.5 0\n1 0.5 0\n1 0.5 0\n1 0.5 0\n");
  // Measured once, at t0; the second section is interface 1 alone, as it is listed.
  dir.write("sections.txt", "2 1e9 q.txt\n2 0 1\n1 1\n");
  dir.write("data.json",
            "{\"name\": \"section\", \"t0\": 0, \"tend\": 1, \"CFL\": 0.9, \"mesh\": "
            "{\"nodes\": \"nodes.txt\", \"cells\": \"cells.txt\", \"edges\": \"edges.txt\"}, "
            "\"model\": {\"name\": \"Tarnwick\", \"flux scheme\": \"LHLLC\", \"conditions\": "
            "{\"initial conditions\": \"initial.txt\"}}, \"output\": {\"folder\": \"\", "
            "\"time step enveloppe of results\": 1e9, \"discharges\": \"sections.txt\"}}");
}

TEST(Outputs, ACrossSectionWithEdgesOrientedBothWaysIsCountedInOneDirection) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    struct Case {
      const char* what;
      bool agreeing;
      const char* row;
    };
    // 10 m x 0.5 m^2/s through each of the two edges.
    const Case cases[] = {
        {"edges that agree", true, "0\t10\t5\t\n"},
        {"edges oriented both ways", false, "0\t10\t-5\t\n"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      ScratchDir dir;
      writeCrossSection(dir, c.agreeing);
      const RunResult r = run(program.exe, dir);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(dir.read("q.txt"), c.row);
    }
  }
}

// The third field of the lines of `text` (after `skip` header lines).
std::vector<std::string> thirdFields(const std::string& text, std::size_t skip) {
  std::vector<std::string> fields;
  const auto rows = lines(text);
  for (std::size_t k = skip; k < rows.size(); ++k) {
    std::istringstream row(rows[k]);
    std::string x, y, z;
    std::getline(row, x, '\t');
    std::getline(row, y, '\t');
    std::getline(row, z, '\t');
    fields.push_back(z);
  }
  return fields;
}

TEST(Outputs, PicturesAndTheEnvelopeShowTheFixedBedLevel) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir dir;
    Basin b;
    b.x0 = 990.0; // centres at 995, 1005 and 1015: the second line in fixed notation
    b.tend = 5.0;
    b.envelopeInterval = 0.0;
    b.bed = "0.25 2 0\n"; // an embankment 2 m high in the middle cell, dry
    b.pictures = "2 0 3\n";
    writeCase(dir, b);
    const RunResult r = run(program.exe, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> bed = {"0.25", "2.000", "0.000"};
    EXPECT_EQ(thirdFields(dir.read("out/pic_0_00.txt"), 1), bed);
    EXPECT_EQ(thirdFields(dir.read("out/pic_3_00.txt"), 1), bed);
    EXPECT_EQ(thirdFields(dir.read("out/enveloppe.txt"), 0), bed);
    EXPECT_EQ(lines(dir.read("out/pic_0_00.txt"))[2], "1005.000\t5.000\t2.000\t0\t0\t0");
  }
}

// The names in `folder`, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Outputs, APictureThatCannotBeWrittenFailsTheRunAndLeavesNoTemporaryFile) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir dir;
    Basin b;
    b.tend = 5.0;
    b.pictures = "2 0 3\n";
    writeCase(dir, b);
    // A folder holds the name of the first picture.
    dir.write("out/pic_0_00.txt/keep", "x");
    const RunResult r = run(program.exe, dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("Error: cannot write picture file out/pic_0_00.txt\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(dir.read("out/pic_0_00.txt/keep"), "x");
    EXPECT_EQ(lines(dir.read("out/pic_3_00.txt")).size(), 4u);
    // No temporary file is left in the folder.
    for (const auto& name : namesIn(dir.file("out"))) {
      EXPECT_TRUE(name == ".keep" || name == "pic_0_00.txt" || name == "pic_3_00.txt" ||
                  name == "enveloppe.txt")
          << name;
    }
  }
}

// Starts `exe -f data.json -nodisplay` in `cwd` with its streams on /dev/null and SIGINT,
// SIGTERM and SIGHUP at their default actions, as a shell starts a program in the foreground;
// returns its pid.
pid_t start(const char* exe, const std::string& cwd) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      std::signal(sig, SIG_DFL);
    }
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(cwd.c_str()) != 0) {
      _exit(127);
    }
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(exe, exe, "-f", "data.json", "-nodisplay", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits for `pid` to end and returns its raw wait status; kills it when it is still there after
// a generous bound.
int reap(pid_t pid) {
  int status = 0;
  for (int k = 0; k < 20000; ++k) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ADD_FAILURE() << "the run did not end after its signal";
  return status;
}

// Whether `text` is a complete file of `count` lines of `fields` numbers each.
::testing::AssertionResult completeLines(const std::string& text, std::size_t count, int fields) {
  if (text.empty() || text.back() != '\n') {
    return ::testing::AssertionFailure() << "the file does not end with a line end";
  }
  const auto rows = lines(text);
  if (rows.size() != count) {
    return ::testing::AssertionFailure() << rows.size() << " lines instead of " << count;
  }
  for (const auto& row : rows) {
    std::istringstream in(row);
    double v = 0.0;
    int n = 0;
    while (in >> v) {
      ++n;
    }
    if (n != fields || !in.eof()) {
      return ::testing::AssertionFailure() << "unreadable line \"" << row << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Outputs, ARunStoppedByASignalLeavesCompleteEnvelopesAndPicturesAndNoTemporaryFile) {
  const int cells = 3000;
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchDir dir;
    Basin b;
    b.nx = cells;
    b.levels.assign(static_cast<std::size_t>(cells), 1.0);
    b.levels[0] = 1.5; // some motion
    b.tend = 1e7;
    b.envelopeInterval = 0.0; // rewritten in every pass
    std::string pictures = "1000\n";
    for (int k = 0; k < 1000; ++k) {
      pictures += std::to_string(2 * k) + "\n";
    }
    b.pictures = pictures;
    writeCase(dir, b);
    const std::string envelope = dir.file("out/enveloppe.txt");
    // Signals at moments drawn from a fixed sequence; most land while a file is written.
    std::mt19937 draw(20261214);
    std::uniform_int_distribution<int> delay(0, 40);
    for (int trial = 0; trial < 6; ++trial) {
      const int sig = trial % 3 == 0 ? SIGTERM : trial % 3 == 1 ? SIGINT : SIGKILL;
      SCOPED_TRACE("trial " + std::to_string(trial) + ", signal " + std::to_string(sig));
      std::filesystem::remove(envelope);
      const pid_t pid = start(program.exe, dir.path().string());
      ASSERT_GT(pid, 0);
      // Once the first envelope is in place, wait a little and stop the run.
      for (int k = 0; k < 20000 && !std::filesystem::exists(envelope); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(delay(draw)));
      kill(pid, sig);
      const int status = reap(pid);
      // The run ends by the signal, as the shell reports it (143 for SIGTERM, 130 for SIGINT).
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      ASSERT_TRUE(std::filesystem::exists(envelope));
      EXPECT_TRUE(completeLines(dir.read("out/enveloppe.txt"), cells, 4));
      // Under a result name only complete files; anything else is a hidden temporary file, which
      // only a run killed outright (SIGKILL) can leave.
      for (const auto& name : namesIn(dir.file("out"))) {
        SCOPED_TRACE(name);
        if (name.rfind("pic_", 0) == 0) {
          const std::string text = dir.read("out/" + name);
          EXPECT_EQ(text.rfind("x\ty\tzb\th\tqx\tqy\n", 0), 0u);
          EXPECT_TRUE(completeLines(text.substr(text.find('\n') + 1), cells, 6));
        } else if (name != "enveloppe.txt" && name != ".keep") {
          EXPECT_EQ(name[0], '.');
          EXPECT_EQ(sig, SIGKILL);
          std::filesystem::remove(dir.file("out/" + name));
        }
      }
    }
  }
}

} // namespace
