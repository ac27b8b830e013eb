#include "solver/SetupChecks.hpp"
#include "tests/support/TestSupport.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SetupChecks::RunFile;
using testsupport::ScratchDir;

TEST(SetupChecks, SameFileComparesFilesNotTexts) {
  ScratchDir dir;
  dir.write("a.txt", "a\n");
  dir.write("sub/b.txt", "b\n");
  fs::create_symlink(dir.file("a.txt"), dir.file("link.txt"));
  fs::create_hard_link(dir.file("a.txt"), dir.file("hard.txt"));
  const std::string d = dir.path().string();
  struct Case {
    const char* what;
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"one text", d + "/a.txt", d + "/a.txt", true},
      {"a detour through a sub-folder", d + "/sub/../a.txt", d + "/a.txt", true},
      {"a dot and a doubled separator", d + "/./sub//b.txt", d + "/sub/b.txt", true},
      {"a symbolic link", d + "/link.txt", d + "/a.txt", true},
      {"a hard link", d + "/hard.txt", d + "/a.txt", true},
      {"two files", d + "/a.txt", d + "/sub/b.txt", false},
      {"one file that does not exist yet", d + "/sub/../new.txt", d + "/new.txt", true},
      {"a file that does not exist and one that does", d + "/new.txt", d + "/a.txt", false},
      {"a name in a missing folder", d + "/none/x.txt", d + "/none/./x.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetupChecks::sameFile(c.a, c.b), c.same);
    EXPECT_EQ(SetupChecks::sameFile(c.b, c.a), c.same);
  }
}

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
