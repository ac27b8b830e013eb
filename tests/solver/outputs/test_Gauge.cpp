/*
 * Tests the gauge output. It reads a gauge count, a results file name, a measure interval and an x
 * y z point per gauge, finds the domain cell holding each point, and writes a header line into the
 * results file under g_outputPath at set-up. Each WriteMeasure starts the writer on Thread::gauge.
 * The writer copies the cells' states, hands Mutex::gauge back, and appends a row of the scheduled
 * time followed by each gauge's values. The schedule starts at the time given to the constructor
 * and moves on one interval per launch, whatever the simulated time.
 */
#include "solver/Domain.hpp"
#include "solver/Globals.hpp"
#include "solver/PhysicalModel.hpp"
#include "solver/outputs/Gauge.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using testsupport::ScratchDir;

// Three square cells of 10 m in a row on a flat bed, walled all round, each with its own
// state: cell 0 h 1.5 qx 0.25 qy -0.5, cell 1 h 2 qx 1 qy 0, cell 2 h 0.75 qx 0 qy 0.125.
// The output folder is the scratch folder itself.
std::unique_ptr<Domain> makeDomain(const ScratchDir& dir) {
  Globals::displayMessage = false;
  // Eight nodes in two rows of four, at y = 0 and y = 10, with x = 0, 10, 20 and 30, all at height
  // 0.
  dir.write("nodes.txt", "8\n0 0 0\n10 0 0\n20 0 0\n30 0 0\n0 10 0\n10 10 0\n20 10 0\n30 10 0\n");
  // Three cells of four nodes each, listed counter-clockwise from the lower left: cell 0 spans x 0
  // to 10, cell 1 spans 10 to 20, and cell 2 spans 20 to 30.
  dir.write("cells.txt", "3\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n");
  dir.write("edges.txt", "10\n0 1 1 5 -1\n1 2 2 6 -1\n"
                         "0 -5 0 1 -5\n1 -5 1 2 -5\n2 -5 2 3 -5\n"
                         "0 -5 5 4 -5\n1 -5 6 5 -5\n2 -5 7 6 -5\n"
                         "0 -5 4 0 -5\n2 -5 3 7 -5\n");
  dir.write("initial.txt", "1.5 0.25 -0.5\n2 1 0\n0.75 0 0.125\n");
  // The output folder is the scratch path with a trailing slash, so results files named later land
  // in the scratch folder itself.
  dir.write("data.json", "{\"name\": \"gauges\", \"t0\": 0, \"tend\": 1, \"CFL\": 0.9, "
                         "\"mesh\": {\"nodes\": \"" +
                             dir.file("nodes.txt") + "\", \"cells\": \"" + dir.file("cells.txt") +
                             "\", \"edges\": \"" + dir.file("edges.txt") +
                             "\"}, \"model\": {\"name\": \"Tarnwick\", \"flux scheme\": "
                             "\"LHLLC\", \"conditions\": {\"initial conditions\": \"" +
                             dir.file("initial.txt") + "\"}}, \"output\": {\"folder\": \"" +
                             dir.path().string() + "/\", \"time step enveloppe of results\": 1}}");
  return std::make_unique<Domain>(dir.file("data.json"));
}

// No time is set here, since rows carry the scheduled time; the join makes the row readable and
// ends the writer before the next launch.
void launchAndWait(Gauge& gauge) {
  gauge.WriteMeasure();
  Thread::gauge.join();
}

// Four column labels per gauge, each ending in a tab.
const std::string kLabels = "hs [m]\thw [m]\tqx [m^3/s/m]\tqy [m^3/s/m]\t";

TEST(Gauge, WritesTheHeaderAtSetUpAndOneRowPerPointInFileOrder) {
  ScratchDir dir;
  auto domain = makeDomain(dir);
  // Points (27, 8), (2, 3) and (15, 5) lie in cells 2, 0 and 1, so the row lists cell 2's state
  // first: file order, not cell order.
  dir.write("gauges.txt", "3\ngauges_res.txt 10\n27 8 0\n2 3 0\n15 5 0\n");
  Gauge gauge(dir.file("gauges.txt"), domain.get(), 0.0);
  EXPECT_EQ(gauge.gaugeCount, 3);
  EXPECT_EQ(gauge.gaugeName, "gauges_res.txt");
  // The name is read bare, and the path joins it to the output folder text.
  EXPECT_EQ(gauge.resultsPath, dir.file("gauges_res.txt"));
  EXPECT_EQ(dir.read("gauges_res.txt"), "time [s]\t" + kLabels + kLabels + kLabels + "\n");

  // Each gauge gives its cell's h, qx and qy and then an empty field, so a double tab closes each
  // gauge's values.
  launchAndWait(gauge);
  EXPECT_EQ(Thread::state_gauge.load(), 0);
  // Rows reach the file as they are written, before the gauge is destroyed.
  EXPECT_EQ(dir.read("gauges_res.txt"),
            "time [s]\t" + kLabels + kLabels + kLabels + "\n" +
                "0\t0.75\t0\t0.125\t\t1.5\t0.25\t-0.5\t\t2\t1\t0\t\t\n");
}

TEST(Gauge, TheScheduleStartsAtT0AndAdvancesOneIntervalPerLaunch) {
  ScratchDir dir;
  auto domain = makeDomain(dir);
  dir.write("gauges.txt", "1 g.txt 2.5 15 5 0");
  // One gauge at (15, 5), in cell 1, with interval 2.5; the constructor's 5.0 is the first due
  // time.
  Gauge gauge(dir.file("gauges.txt"), domain.get(), 5.0);
  struct Case {
    const char* what;
    double t;
    bool due;
  };
  const Case before[] = {{"before t0", 4.9, false}, {"at t0", 5.0, true}, {"after", 60.0, true}};
  for (const auto& c : before) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(gauge.CheckTime(c.t), c.due);
  }
  // Launched three times in a row (a step far longer than the interval): the rows carry the
  // scheduled times, not the simulated one.
  for (int k = 0; k < 3; ++k) {
    launchAndWait(gauge);
  }
  // 5 + 3 * 2.5 = 12.5, with rows stamped 5, 7.5 and 10.
  EXPECT_EQ(gauge.nextMeasureTime, 12.5);
  EXPECT_FALSE(gauge.CheckTime(12.4));
  EXPECT_TRUE(gauge.CheckTime(12.5));
  const std::string row = "\t2\t1\t0\t\t\n";
  EXPECT_EQ(dir.read("g.txt"), "time [s]\t" + kLabels + "\n5" + row + "7.5" + row + "10" + row);
}

TEST(Gauge, AZeroIntervalMeasuresAtEveryLaunch) {
  ScratchDir dir;
  auto domain = makeDomain(dir);
  dir.write("gauges.txt", "1 g.txt 0 15 5 0");
  Gauge gauge(dir.file("gauges.txt"), domain.get(), 3.0);
  // A zero interval is accepted: the next due time stays at 3, so every launch is due and every
  // row is stamped 3.
  EXPECT_EQ(gauge.measureInterval, 0.0);
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(gauge.CheckTime(3.0));
    launchAndWait(gauge);
  }
  const std::string row = "3\t2\t1\t0\t\t\n";
  EXPECT_EQ(dir.read("g.txt"), "time [s]\t" + kLabels + "\n" + row + row);
}

TEST(Gauge, TheCopyIsTakenBeforeTheSemaphoreIsHandedBack) {
  ScratchDir dir;
  auto domain = makeDomain(dir);
  dir.write("gauges.txt", "1 g.txt 10 15 5 0");
  Gauge gauge(dir.file("gauges.txt"), domain.get(), 0.0);
  gauge.WriteMeasure();
  // The hand-off of a flow step: once it holds the semaphore the cell may change.
  Mutex::gauge.acquire();
  // The gauge at (15, 5) reads cell 1; once acquire returns, the writer has already copied it, so
  // the row keeps h 2, qx 1, qy 0 and not the 9s.
  domain->physicalModel->cells[1]->U.set_values(9.0, 9.0, 9.0);
  Mutex::gauge.release();
  Thread::gauge.join();
  EXPECT_EQ(dir.read("g.txt"), "time [s]\t" + kLabels + "\n0\t2\t1\t0\t\t\n");
}

TEST(Gauge, ZeroPointsGiveTheTimeColumnOnlyAndTheRunLogNamesTheFile) {
  ScratchDir dir;
  const std::string savedFolder = Globals::g_outputPath;
  // The results path is this text joined to the name with no separator added, so the file is
  // res_none.txt.
  Globals::g_outputPath = dir.path().string() + "/res_";
  Globals::spyFile.open(dir.file("log.txt"));
  dir.write("gauges.txt", "0 none.txt 10");
  {
    // With a count of 0 and no point records, a null domain is enough here.
    Gauge gauge(dir.file("gauges.txt"), nullptr, 0.0);
    launchAndWait(gauge);
    launchAndWait(gauge);
  }
  Globals::spyFile.close();
  Globals::g_outputPath = savedFolder;
  EXPECT_EQ(dir.read("res_none.txt"), "time [s]\t\n0\t\n10\t\n");
  // Once the gauge is destroyed and spyFile closed, the run log holds one line naming the file
  // without the folder text.
  EXPECT_EQ(dir.read("log.txt"), " Gauge results written in none.txt \n");
}

TEST(GaugeDeathTest, BadPositionsFilesStopNamingTheFileAndTheRecord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    const char* content;
    const char* message;
  };
  // Gauge points are numbered from 0 in the messages; -1e-300 still counts as negative; (35, 5)
  // lies past x = 30, the mesh's right edge; no_dir does not exist inside the scratch folder.
  const Case cases[] = {
      {"negative count", "-3 g.txt 10", "gauge_bad\\.txt, header: the gauge count -3 is negative"},
      {"count not a number", "x g.txt 10",
       "gauge_bad\\.txt, header: expected the gauge count, read \"x\""},
      {"no results name", "1",
       "gauge_bad\\.txt, header: expected the results file name, the "
       "file ends"},
      {"interval not a number", "1 g.txt ten 5 5 0",
       "gauge_bad\\.txt, header: expected the measure interval, read \"ten\""},
      {"negative interval", "1 g.txt -2.5 5 5 0",
       "gauge_bad\\.txt, header: the measure interval -2\\.5 is negative"},
      {"tiny negative interval", "1 g.txt -1e-300 5 5 0",
       "gauge_bad\\.txt, header: the measure interval -1e-300 is negative"},
      {"missing coordinate", "2 g.txt 10 5 5 0 15 5",
       "gauge_bad\\.txt, gauge point 1: expected the z coordinate, the file ends"},
      {"coordinate not a number", "1 g.txt 10 5 y 0",
       "gauge_bad\\.txt, gauge point 0: expected the y coordinate, read \"y\""},
      {"point outside the mesh", "2 g.txt 10 5 5 0 35 5 0",
       "gauge_bad\\.txt, gauge point 1 \\(35, 5\\): no cell of the mesh holds this point"},
      {"results file that cannot be created", "1 no_dir/g.txt 10 5 5 0",
       "cannot create the gauge results file .*/no_dir/g\\.txt \\(named in .*gauge_bad\\.txt\\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("gauge_bad.txt", c.content);
    // The domain is built inside the death statement, so each child process builds its own.
    EXPECT_EXIT(
        {
          auto domain = makeDomain(dir);
          Gauge gauge(dir.file("gauge_bad.txt"), domain.get(), 0.0);
        },
        ::testing::ExitedWithCode(255), c.message);
  }
}

TEST(GaugeDeathTest, AMissingPositionsFileStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Opening the file fails before the domain would be needed, so a null domain is passed.
  EXPECT_EXIT(Gauge("no_such_dir/gauges.txt", nullptr, 0.0), ::testing::ExitedWithCode(255),
              "cannot open file no_such_dir/gauges\\.txt for input");
}

} // namespace
