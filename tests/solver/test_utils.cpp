#include "solver/Globals.hpp"
#include "solver/utils.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace {

TEST(SolverUtils, ExtensionHelpers) {
  struct Case {
    const char* path;
    const char* without;
    const char* extension;
  };
  const Case cases[] = {
      {"cells.txt", "cells", "txt"},
      {"dir.old/cells", "dir", "old/cells"}, // the last '.' anywhere in the path counts
      {"cells", "cells", ""},
      {"mesh/cells.v2.dat", "mesh/cells.v2", "dat"},
      {"cells.", "cells", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(utils::removeExtension(c.path), c.without);
    EXPECT_EQ(utils::getExtension(c.path), c.extension);
  }
}

TEST(SolverUtils, RenameOldFileKeepsTheExtension) {
  testsupport::ScratchDir dir;
  dir.write("cells.txt", "1\n");
  dir.write("cells", "2\n");
  EXPECT_TRUE(utils::renameOldFile(dir.file("cells.txt")));
  EXPECT_TRUE(utils::renameOldFile(dir.file("cells")));
  EXPECT_EQ(dir.read("cells_old.txt"), "1\n");
  EXPECT_EQ(dir.read("cells_old."), "2\n"); // no extension: a trailing point
  EXPECT_FALSE(dir.exists("cells.txt"));
  EXPECT_FALSE(utils::renameOldFile(dir.file("missing.txt")));
}

TEST(SolverUtils, WriteAndDisplayFollowsTheDisplaySwitch) {
  testsupport::ScratchDir dir;
  for (bool display : {true, false}) {
    SCOPED_TRACE(display);
    Globals::displayMessage = display;
    std::ostringstream console;
    auto* old = std::cout.rdbuf(console.rdbuf());
    {
      std::ofstream log(dir.file("log.txt"));
      utils::WriteAndDisplay(log, "Name of the run\n");
      utils::printDelimitator(log);
    }
    std::cout.rdbuf(old);
    EXPECT_EQ(console.str(), display ? "Name of the run\n" : "");
    EXPECT_EQ(dir.read("log.txt"),
              "Name of the run\n=================================================\n");
  }
  Globals::displayMessage = true;
}

} // namespace
