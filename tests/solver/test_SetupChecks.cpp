#include "solver/SetupChecks.hpp"
#include "tests/support/TestSupport.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using SetupChecks::RunFile;
using testsupport::ScratchDir;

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
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  dir.write("in.txt", "x\n");
  const std::string in = dir.file("in.txt");
  struct Case {
    const char* what;
    std::vector<RunFile> results;
    std::string message;
  };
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
    EXPECT_EQ(dir.read("in.txt"), "x\n");
  }
}

TEST(SetupChecksDeathTest, AnOutputFolderThatTakesNoFileStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  dir.write("plain", "x\n");
  EXPECT_EXIT(SetupChecks::checkOutputFolder(dir.file("plain") + "/", "run.json"),
              ::testing::ExitedWithCode(255),
              "^Error: run\\.json, key 'folder': the output folder .*plain does not exist or "
              "does not accept a new file \\(.*plain/tarnwick_probe_0\\.tmp could not be "
              "created\\); every result file of the run would be lost\n$");
  // A folder that takes files passes and keeps no probe.
  SetupChecks::checkOutputFolder(dir.path().string() + "/", "run.json");
  EXPECT_FALSE(dir.exists("tarnwick_probe_0.tmp"));
}

} // namespace
