#include "common/utils.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CommonUtils, GetPathCutsAtTheLastSeparator) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"a/b\\c.txt", "a/b"},   {"c.txt", "c.txt"}, {"/c.txt", ""},
      {"dir/sub/", "dir/sub"}, {"a\\b/c", "a\\b"}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(utils::getPath(c.path), c.expected);
  }
}

TEST(CommonUtils, OpenInputFileReadsAnExistingFile) {
  testsupport::ScratchDir dir;
  dir.write("nodes.txt", "3\n");
  auto in = utils::open_input_file(dir.file("nodes.txt"));
  int count = 0;
  in >> count;
  EXPECT_EQ(count, 3);
}

TEST(CommonUtilsDeathTest, OpenInputFileStopsOnAMissingFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(utils::open_input_file("no_such_dir/missing.txt"), ::testing::ExitedWithCode(255),
              "Fatal error\\. Impossible to open file no_such_dir/missing\\.txt\\.");
}

TEST(CommonUtilsDeathTest, StopRunWritesTheMessageAndRunsTheHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        utils::setStopHook([] { std::cerr << "hook ran"; });
        utils::stopRun("Error: cells.txt, cell 3: bad\n");
      },
      ::testing::ExitedWithCode(255), "cells\\.txt, cell 3: bad\nhook ran");
}

} // namespace
