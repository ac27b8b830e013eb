/*
 * Exercises the checks made before a run: checkResultFiles compares each result file with the
 * input files, with the earlier result files and with the file-name length its folder allows;
 * checkOutputFolder tries to create a probe file in the output folder; sedimentFault reports which
 * constant of the bed-load formula the sediment parameters turn into an unusable number. A failing
 * check ends the process with code 255 and a single error line, so those cases are death tests. A
 * passing check returns, and the tests confirm it left no file or folder behind.
 */
#include "solver/SetupChecks.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using SetupChecks::RunFile;
using testsupport::ScratchDir;

// Results inside a folder that does not exist yet still pass, and the check creates nothing: the
// folder out is still absent afterwards.
TEST(SetupChecks, ResultFilesApartFromInputsAndFromEachOtherPass) {
  ScratchDir dir;
  dir.write("in.txt", "x\n");
  const std::vector<RunFile> inputs = {{"nodes file", dir.file("in.txt")}};
  const std::vector<RunFile> results = {{"envelope file", dir.file("out/enveloppe.txt")},
                                        {"picture file", dir.file("out/pic_0_00.txt")}};
  SetupChecks::checkResultFiles(inputs, results);
  EXPECT_FALSE(dir.exists("out"));
}

TEST(SetupChecksDeathTest, AResultOverAnInputOrAnotherResultStopsNamingBoth) {
  // The threadsafe style starts a fresh copy of the test program for the death statement, so the
  // scratch folder and the cases are built again in the child before it runs.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  dir.write("in.txt", "x\n");
  const std::string in = dir.file("in.txt");
  struct Case {
    const char* what;
    std::vector<RunFile> results;
    std::string message;
  };
  // out/../in.txt is the input under another spelling, so the comparison is between files and not
  // between strings. The third field of a RunFile (the defining file, the time) is appended after
  // the path. Of two equal results, the later one is named first.
  const Case cases[] = {
      {"over an input",
       {{"gauge results file", dir.file("out/../in.txt"), "(named in g.txt)"}},
       "^Error: the gauge results file .*out/\\.\\./in\\.txt \\(named in g\\.txt\\) is the same "
       "file as the nodes file .*in\\.txt: the run would overwrite this input; give the result "
       "file another name\n$"},
      {"over another result",
       {{"picture file", dir.file("p.txt"), "of time 1"},
        {"picture file", dir.file("p.txt"), "of time 2"}},
       "^Error: the picture file .*p\\.txt of time 2 is the same file as the picture file "
       ".*p\\.txt of time 1: one result would overwrite the other; give the result file another "
       "name\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(SetupChecks::checkResultFiles({{"nodes file", in}}, c.results),
                ::testing::ExitedWithCode(255), c.message);
    // The stop comes before anything is written: the input still holds its text after each case.
    EXPECT_EQ(dir.read("in.txt"), "x\n");
  }
}

// sedimentFault returns nothing when every constant the formula uses is a usable number; otherwise
// it gives the constant, the keys it comes from, the value it came to, and the formula that uses
// it.
TEST(SetupChecks, SedimentParametersMustGiveNumbersTheFormulasCanComputeWith) {
  struct Case {
    const char* what;
    double d, s, p;
    std::string constant; // "" when every constant can be used
    std::vector<std::string> keys;
    double value;
  };
  const std::string d = "sediments mean grain diameter";
  const std::string s = "sediments density";
  const std::string p = "sediments porosity";
  // A diameter of 1e200 cubes to 1e600, past the largest double (about 1.8e308), so the fault
  // value is HUGE_VAL. A diameter of 5e-324 cubes to 0. In the last case s - 1 is 2.2e-16, one
  // unit in the last place of 1.
  const Case cases[] = {
      {"a fine sand", 0.0002, 2.65, 0.4, "", {}, 0.0},
      {"a porosity just below 1", 0.0002, 2.65, 0.9999999999999999, "", {}, 0.0},
      {"the smallest double as diameter", 5e-324, 2.65, 0.4, "d^3", {d}, 0.0},
      {"a diameter whose cube overflows", 1e200, 2.65, 0.4, "d^3", {d}, HUGE_VAL},
      {"a density whose (s - 1) 9.81 overflows", 0.002, 1e308, 0.4, "(s - 1) 9.81", {s}, HUGE_VAL},
      {"(s - 1) d beyond the doubles", 1e50, 1e300, 0.4, "(s - 1) d", {d, s}, HUGE_VAL},
      // (s - 1) 9.81 d^3 = 2.2e-16 x 9.81 x 1e-300, below the smallest normal double.
      {"(s - 1) 9.81 d^3 below the normal doubles",
       1e-100,
       1.0000000000000002,
       0.4,
       "(s - 1) 9.81 d^3",
       {d, s},
       (2.220446049250313e-16 * 9.81) * std::pow(1e-100, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fault = SetupChecks::sedimentFault(c.d, c.s, c.p);
    if (c.constant.empty()) {
      EXPECT_FALSE(fault.has_value());
      continue;
    }
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->constant, c.constant);
    EXPECT_EQ(fault->keys, c.keys);
    // The comparison is exact, so the expected subnormal value is built with the same order of
    // products that the case comment states.
    EXPECT_EQ(fault->value, c.value);
    EXPECT_EQ(fault->user, "the bed-load formula");
  }
}

TEST(SetupChecksDeathTest, AResultNameLongerThanItsFolderTakesStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  // pathconf returns -1 when the folder sets no limit, and then there is nothing to test.
  const long most = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
  if (most < 0) {
    GTEST_SKIP() << "the scratch folder sets no limit on the length of a file name";
  }
  // A name of exactly the limit must pass, and one byte more must stop.
  const std::string longest(static_cast<std::size_t>(most), 'p');
  // A name of the longest length the folder takes passes.
  SetupChecks::checkResultFiles({}, {{"picture file", dir.file(longest)}});
  const std::string tooLong = longest + "p";
  // The message shortens the long name inside quotes ending in "...", adds its byte count, and
  // states both the actual length (most + 1) and the limit (most).
  EXPECT_EXIT(SetupChecks::checkResultFiles({}, {{"picture file", dir.file(tooLong), "of time 1"}}),
              ::testing::ExitedWithCode(255),
              "^Error: the picture file \".*\\.\\.\\.\" \\([0-9]+ bytes\\) of time 1 cannot be "
              "created: its file name has " +
                  std::to_string(most + 1) + " bytes, more than the " + std::to_string(most) +
                  " that the folder .* takes\n$");
  // Even the check that passed created no file under the longest name.
  EXPECT_FALSE(dir.exists(longest));
}

TEST(SetupChecksDeathTest, AnOutputFolderThatTakesNoFileStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  dir.write("plain", "x\n");
  // plain is an ordinary file, so plain/ cannot take a new file. The message names the probe file
  // that could not be created.
  EXPECT_EXIT(SetupChecks::checkOutputFolder(dir.file("plain") + "/", "run.json"),
              ::testing::ExitedWithCode(255),
              "^Error: run\\.json, key 'folder': the output folder .*plain does not exist or "
              "does not accept a new file \\(.*plain/tarnwick_probe_0\\.tmp could not be "
              "created\\); every result file of the run would be lost\n$");
  // A folder that takes files passes and keeps no probe.
  SetupChecks::checkOutputFolder(dir.path().string() + "/", "run.json");
  // The probe is removed after a successful creation.
  EXPECT_FALSE(dir.exists("tarnwick_probe_0.tmp"));
}

} // namespace
