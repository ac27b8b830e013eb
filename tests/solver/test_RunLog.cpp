/*
 * Tests the run log, which keeps what is written to Globals::spyFile until RunLog::create opens
 * the file named to hold. The sequence is hold, knowInputs, any writes, then create, then close,
 * and close also writes held text when create was never reached. The inputs given through
 * knowInputs are compared with the log's path, so the log never overwrites an input: create stops
 * the run, and close leaves the file as it was.
 */
#include "solver/Globals.hpp"
#include "solver/RunLog.hpp"
#include "solver/utils.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SetupChecks::RunFile;
using testsupport::ScratchDir;

// Holds the log `path`, writes a flushed line and a console copy, then gives the inputs.
void holdAndWrite(const std::string& path, const std::vector<RunFile>& inputs) {
  RunLog::hold(path);
  // The lambda copies `inputs`, so it stays valid after this helper returns.
  RunLog::knowInputs([inputs] { return inputs; });
  Globals::spyFile << "held line" << std::endl;
  utils::WriteAndDisplay(Globals::spyFile, "shown and held\n");
}

TEST(RunLog, WhatWasHeldIsWrittenWhenTheLogIsCreated) {
  ScratchDir dir;
  dir.write("nodes.txt", "8\n");
  Globals::displayMessage = true;
  std::ostringstream console;
  // Console output is redirected to a string and restored before close, to show that the console
  // copy appears at once.
  auto* old = std::cout.rdbuf(console.rdbuf());
  holdAndWrite(dir.file("log.txt"), {{"nodes file", dir.file("nodes.txt")}});
  // The console copy does not wait for the log.
  EXPECT_EQ(console.str(), "shown and held\n");
  // While held, nothing is on disk yet.
  EXPECT_FALSE(dir.exists("log.txt"));
  RunLog::create();
  Globals::spyFile << "after\n";
  std::cout.rdbuf(old);
  EXPECT_TRUE(RunLog::close());
  EXPECT_EQ(dir.read("log.txt"), "held line\nshown and held\nafter\n");
  EXPECT_EQ(dir.read("nodes.txt"), "8\n");
}

// Without create, close still writes the held lines, except when the log's path is one of the
// inputs; the friction file's 0.03 then survives.
TEST(RunLog, ALogStillHeldIsWrittenAtTheEndUnlessItIsAnInput) {
  struct Case {
    const char* what;
    bool logIsAnInput;
  };
  const Case cases[] = {{"the log is no input", false}, {"the log is the friction file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("log.txt", "0.03\n");
    const std::string other = c.logIsAnInput ? dir.file("log.txt") : dir.file("friction.txt");
    Globals::displayMessage = false;
    holdAndWrite(dir.file("log.txt"),
                 {{"data file", dir.file("data.json")}, {"friction file", other}});
    EXPECT_TRUE(RunLog::close());
    EXPECT_EQ(dir.read("log.txt"), c.logIsAnInput ? "0.03\n" : "held line\nshown and held\n");
  }
  Globals::displayMessage = true;
}

TEST(RunLog, ALogThatCannotBeWrittenIsReported) {
  Globals::displayMessage = false;
  // Writes to /dev/full fail for lack of space, so close must return false and say so on stderr.
  holdAndWrite("/dev/full", {});
  RunLog::create();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RunLog::close());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: cannot write the run log /dev/full\n");
  Globals::displayMessage = true;
}

TEST(RunLogDeathTest, AnInputThatIsTheLogStopsTheRunAndIsLeftAsItWas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  dir.write("log.txt", "8\n0 0 0\n");
  const std::string log = dir.file("log.txt");
  EXPECT_EXIT(
      {
        holdAndWrite(log, {{"data file", dir.file("data.json")}, {"nodes file", log, "(a note)"}});
        RunLog::create();
      },
      ::testing::ExitedWithCode(255),
      "^Error: the nodes file .*log\\.txt \\(a note\\) is the run log .*log\\.txt of the working "
      "folder, which the run would overwrite; give the nodes file another name\n$");
  EXPECT_EQ(dir.read("log.txt"), "8\n0 0 0\n");
}

} // namespace
