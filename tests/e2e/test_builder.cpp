// The interface builder run by the solver when the interfaces file is missing and the answer to
// the "[y/n]" question is y: its files are written all or nothing.

#include "tests/e2e/ChannelMesh.hpp"
#include "tests/support/Interrupt.hpp"
#include "tests/support/SmallFilesystem.hpp"
#include "tests/support/SquareGrid.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using json = nlohmann::json;
using testsupport::RunResult;
using testsupport::ScratchDir;

// Three 10 m squares in a row, walled all round; cell 1 is listed clockwise, so the builder
// also rewrites the cells file:
//   4----5----6----7
//   | 0  | 1  | 2  |
//   0----1----2----3
using channelmesh::kNodes;
using channelmesh::kWalls;
const char* const kCellsClockwise = "3\n4 0 1 5 4\n4 1 5 6 2\n4 2 3 7 6\n";
const char* const kStill = "1 0 0\n1 0 0\n1 0 0\n";

const char* const kPrograms[] = {TARNWICK_SERIAL_EXE, TARNWICK_EXE};

/// The channel with its mesh files at the given paths (the interfaces file missing) and the
/// walls as boundary conditions, run with the shallow-water model or, for "Brennock", the
/// sediment model.
void writeChannel(const ScratchDir& dir, const std::string& nodes, const std::string& cells,
                  const std::string& edges, const std::string& model = "Tarnwick") {
  json data = json::parse(R"({
    "name": "channel", "t0": 0, "tend": 40, "CFL": 0.9,
    "model": {"name": "Tarnwick", "flux scheme": "LHLLC",
              "conditions": {"initial conditions": "initial.txt"}},
    "output": {"folder": "", "time step enveloppe of results": 5}
  })");
  data["mesh"] = {{"nodes", nodes}, {"cells", cells}, {"edges", edges}};
  data["model"]["name"] = model;
  if (model == "Brennock") {
    data["model"]["parameters"] = {{"sediments mean grain diameter", 0.002},
                                   {"sediments density", 2.65},
                                   {"sediments friction coefficient", 0.03},
                                   {"sediments porosity", 0.4}};
  }
  dir.write("data.json", data.dump(2));
  dir.write(nodes, kNodes);
  dir.write(cells, kCellsClockwise);
  dir.write("initial.txt", kStill);
  dir.write("bc.txt", kWalls);
}

/// Every file under the folder, by its path relative to it, in order.
std::vector<std::string> filesUnder(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_directory()) {
      names.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunResult build(const ScratchDir& dir, const char* exe, const std::string& nodes,
                const std::string& cells) {
  return testsupport::runProgram(exe, {"-f", "data.json", "-nodisplay"}, dir.path().string(),
                                 "y\n" + cells + "\n" + nodes + "\nbc.txt\n");
}

/// A builder that could not write: status 255, the message, nothing printed as written, the
/// inputs as they were and no other file than `files` (no temporary, no interfaces file, no
/// former cells file).
void expectNothingWritten(const ScratchDir& dir, const RunResult& r, const std::string& err,
                          const std::string& nodes, const std::string& cells,
                          std::vector<std::string> files) {
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, err + "; no file is written and the input files are left as they were\n");
  EXPECT_EQ(r.out.find("Wrote"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Cell file updated"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("correctly executed"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read(nodes), kNodes);
  EXPECT_EQ(dir.read(cells), kCellsClockwise);
  EXPECT_EQ(dir.read("bc.txt"), kWalls);
  files.insert(files.end(), {"bc.txt", "data.json", "initial.txt", "log.txt", nodes, cells});
  std::sort(files.begin(), files.end());
  EXPECT_EQ(filesUnder(dir), files);
}

TEST(Builder, AnInterfacesFileThatCannotBeWrittenLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    const char* edges;
    const char* err;
  };
  const Case cases[] = {
      {"interfaces path in a missing folder", "no/edges.txt",
       "Error: cannot write the interfaces file no/edges.txt (No such file or directory)"},
      // Complete files wait beside their targets; the cells file has already been renamed and
      // replaced when the interfaces file cannot take its name: both are put back.
      {"interfaces path naming a folder", "sub",
       "Error: cannot write the interfaces file sub (Is a directory)"},
  };
  for (const char* exe : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exe) + ": " + c.what);
      ScratchDir dir;
      writeChannel(dir, "nodes.txt", "cells.txt", c.edges);
      std::vector<std::string> others;
      if (std::string(c.edges) == "sub") {
        dir.write("sub/keep", "a folder where the interfaces file should be\n");
        others.push_back("sub/keep");
      }
      const RunResult r = build(dir, exe, "nodes.txt", "cells.txt");
      expectNothingWritten(dir, r, c.err, "nodes.txt", "cells.txt", others);
    }
  }
}

TEST(Builder, AFullFilesystemLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    const char* cells;
    const char* edges;
    const char* err;
  };
  const Case cases[] = {
      {"all mesh files on the full file system", "full/cells.txt", "full/edges.txt",
       "Error: cannot write the interfaces file full/edges.txt (No space left on device)"},
      // The interfaces file is complete beside its target but is not put in place.
      {"only the cells file on the full file system", "full/cells.txt", "edges.txt",
       "Error: cannot write the cells file full/cells.txt (No space left on device)"},
  };
  for (const char* exe : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exe) + ": " + c.what);
      ScratchDir dir;
      const testsupport::SmallFilesystem full(dir.path() / "full");
      if (!full.mounted()) {
        GTEST_SKIP() << full.whyNot();
      }
      writeChannel(dir, "full/nodes.txt", c.cells, c.edges);
      full.fill();
      const RunResult r = build(dir, exe, "full/nodes.txt", c.cells);
      expectNothingWritten(dir, r, c.err, "full/nodes.txt", c.cells, {"full/filler"});
    }
  }
}

TEST(Builder, ABadBoundaryRecordStopsBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    const char* conditions;
    const char* err;
    const char* model = "Tarnwick";
    const char* cells = kCellsClockwise;
  };
  // The walls with one record changed (record 3, counted from 0).
  const Case cases[] = {
      {"a node number with a fraction",
       "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 7.5 -5\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n",
       "Error: bc.txt, record 3: node 7.5 is not a node index (a whole number; records are counted "
       "from 0)\n"},
      {"a node number past the nodes",
       "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 8 -5\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n",
       "Error: bc.txt, record 3: node index 8 is out of range (0..7, the nodes of nodes.txt; "
       "records are counted from 0)\n"},
      {"two nodes across a cell",
       "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 6 -5\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n",
       "Error: bc.txt, record 3: nodes 3 and 6 are not the two ends of an edge of the mesh "
       "(records are counted from 0)\n"},
      {"a wall left out", "7\n0 1 -5\n1 2 -5\n2 3 -5\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n",
       "Error: bc.txt: the edge from node 3 to node 7 of cell 2 is on the boundary of the mesh but "
       "has no record; each boundary edge needs a boundary condition (-2, -3, -4, -5, -33 or -44) "
       "(cells are counted from 0)\n"},
      {"a wall without condition",
       "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 7 -1\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n",
       "Error: bc.txt, record 3: code -1 gives no condition to the edge from node 3 to node 7 of "
       "cell 2, which is on the boundary of the mesh; each boundary edge needs a boundary "
       "condition (-2, -3, -4, -5, -33 or -44) (records and cells are counted from 0)\n"},
      {"a wall given twice", "8\n0 1 -5\n1 2 -5\n2 3 -5\n2 1 -2\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n",
       "Error: bc.txt, record 3: nodes 2 and 1 name the same edge as record 1; an edge is given "
       "once (records are counted from 0)\n"},
      // Codes that the run's model does not build, which the run would refuse.
      {"a code no model has", "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 7 -7\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n",
       "Error: bc.txt, record 3: code -7 is not a code of the shallow-water model (\"Tarnwick\"), "
       "which accepts on a boundary edge the codes -2 (transmissive), -3 (imposed unit discharge), "
       "-4 (imposed water level), -5 (wall), -33 (discharge time series) and -44 (water-level "
       "time series) (records are counted from 0)\n"},
      {"code -100", "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 7 -100\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n",
       "Error: bc.txt, record 3: code -100 is not a code of the shallow-water model "
       "(\"Tarnwick\"), which accepts on a boundary edge the codes -2 (transmissive), -3 "
       "(imposed unit discharge), -4 (imposed water level), -5 (wall), -33 (discharge time "
       "series) and -44 (water-level time series) (records are counted from 0)\n"},
      {"a water level for the sediment model",
       "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 7 -4 0.4\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n",
       "Error: bc.txt, record 3: code -4 is not a code of the sediment model (\"Brennock\"), "
       "which accepts on a boundary edge the codes -2 (transmissive), -3 (imposed unit "
       "discharge) and -5 (wall) (records are counted from 0)\n",
       "Brennock"},
      // A triangle laid over cell 0 holds the edge 1-5 with cells 0 and 1.
      {"three cells on one edge", kWalls,
       "Error: cells.txt: cells 0, 1 and 3 all hold the edge between nodes 1 and 5; an edge has "
       "one cell on each side, so at most two cells hold it (cells are counted from 0)\n",
       "Tarnwick", "4\n4 0 1 5 4\n4 1 5 6 2\n4 2 3 7 6\n3 0 1 5\n"},
  };
  for (const char* exe : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exe) + ": " + c.what);
      ScratchDir dir;
      writeChannel(dir, "nodes.txt", "cells.txt", "edges.txt", c.model);
      dir.write("cells.txt", c.cells);
      dir.write("bc.txt", c.conditions);
      const RunResult r = build(dir, exe, "nodes.txt", "cells.txt");
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out.find("Wrote"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("correctly executed"), std::string::npos) << r.out;
      // The clockwise cells file is neither renamed nor rewritten, and nothing else appears.
      EXPECT_EQ(dir.read("cells.txt"), c.cells);
      EXPECT_EQ(dir.read("nodes.txt"), kNodes);
      EXPECT_EQ(dir.read("bc.txt"), c.conditions);
      EXPECT_EQ(filesUnder(dir), (std::vector<std::string>{"bc.txt", "cells.txt", "data.json",
                                                           "initial.txt", "log.txt", "nodes.txt"}));
    }
  }
}

TEST(Builder, AConditionOnAnInteriorEdgeIsIgnoredWithAWarning) {
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    writeChannel(dir, "nodes.txt", "cells.txt", "edges.txt");
    dir.write("cells.txt", channelmesh::kCells);
    dir.write("bc.txt", std::string("9\n5 1 -2\n") + (kWalls + 2));
    const RunResult r = build(dir, exe, "nodes.txt", "cells.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Warning: bc.txt, record 0: nodes 5 and 1 are an interior edge, between cells "
                     "0 and 1, which takes no boundary condition; code -2 is ignored (records are "
                     "counted from 0)\n");
    EXPECT_EQ(dir.read("edges.txt"), "10\n"
                                     "0\t-5\t0\t1\t-5\n0\t1\t1\t5\t-1\n0\t-5\t5\t4\t-5\n"
                                     "0\t-5\t4\t0\t-5\n1\t-5\t1\t2\t-5\n1\t2\t2\t6\t-1\n"
                                     "1\t-5\t6\t5\t-5\n2\t-5\t2\t3\t-5\n2\t-5\t3\t7\t-5\n"
                                     "2\t-5\t7\t6\t-5\n");
  }
}

// The files typed at the builder's prompts are inputs of the run: one named log.txt is never
// replaced by the run log, whether the build succeeds (the run then stops naming it) or rewrites
// the cells and stops for a relaunch.
TEST(Builder, AFileTypedAtItsPromptsNamedAsTheRunLogIsLeftAsItWas) {
  const char* const kCellsCounterClockwise = "3\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n";
  for (const char* exe : kPrograms) {
    for (const bool clockwise : {false, true}) {
      SCOPED_TRACE(std::string(exe) + (clockwise ? ", cells to reverse" : ", cells in order"));
      ScratchDir dir;
      writeChannel(dir, "nodes.txt", "cells.txt", "edges.txt");
      if (!clockwise) {
        dir.write("cells.txt", kCellsCounterClockwise);
      }
      dir.write("log.txt", kWalls);
      const RunResult r =
          testsupport::runProgram(exe, {"-f", "data.json", "-nodisplay"}, dir.path().string(),
                                  "y\ncells.txt\nnodes.txt\nlog.txt\n");
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(dir.read("log.txt"), kWalls);
      if (!clockwise) {
        EXPECT_EQ(r.err, "Error: the boundary-conditions file log.txt is the run log log.txt of "
                         "the working folder, which the run would overwrite; give the "
                         "boundary-conditions file another name\n");
      }
    }
  }
}

TEST(Builder, ACompleteBuildPutsItsFilesInPlaceBeforeSayingSo) {
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    writeChannel(dir, "nodes.txt", "cells.txt", "mesh/edges.txt");
    dir.write("mesh/keep", "");
    const RunResult r = build(dir, exe, "nodes.txt", "cells.txt");
    EXPECT_EQ(r.status, 255); // the cells changed: relaunch
    EXPECT_NE(r.out.find("\nWrote interfaces description in file: mesh/edges.txt\n"
                         "Cell file updated with swapped nodes description.\n"
                         "Old cell file renamed as cells_old.txt\n"
                         "Lattrix correctly executed!\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dir.read("cells_old.txt"), kCellsClockwise);
    EXPECT_EQ(dir.read("cells.txt"), "3\n4\t0\t1\t5\t4\t\n4\t2\t6\t5\t1\t\n4\t2\t3\t7\t6\t\n");
    // No temporary file is left beside the targets.
    EXPECT_EQ(filesUnder(dir),
              (std::vector<std::string>{"bc.txt", "cells.txt", "cells_old.txt", "data.json",
                                        "initial.txt", "log.txt", "mesh/edges.txt", "mesh/keep",
                                        "nodes.txt"}));
  }
}

TEST(Builder, ASignalWhileTheFilesAreWrittenLeavesNoTemporaryAndEveryFileWholeOrAsItWas) {
  // A grid whose first cell is clockwise: the builder writes the interfaces file and the
  // corrected cells file, then renames the former cells file and puts both in place. Signals
  // land at moments drawn from a fixed sequence once the first, or both, temporary files are
  // there.
  testsupport::SquareGrid grid;
  grid.n = 150;
  const std::string cells = grid.cells();
  std::mt19937 draw(20260301);
  std::uniform_int_distribution<int> delay(0, 5000);
  for (const char* exe : kPrograms) {
    int reached = 0;
    for (int trial = 0; trial < 6; ++trial) {
      const int sig = trial % 2 == 0 ? SIGTERM : SIGINT;
      const int temporaries = 1 + trial / 3;
      SCOPED_TRACE(std::string(exe) + ", trial " + std::to_string(trial) +
                   (sig == SIGTERM ? ", SIGTERM" : ", SIGINT"));
      ScratchDir dir;
      writeChannel(dir, "nodes.txt", "cells.txt", "edges.txt");
      dir.write("nodes.txt", grid.nodes());
      dir.write("cells.txt", cells);
      dir.write("bc.txt", grid.walls());
      dir.write("answers.txt", "y\ncells.txt\nnodes.txt\nbc.txt\n");
      const testsupport::Interruption end = testsupport::interruptWhileWriting(
          exe, {"-f", "data.json", "-nodisplay"}, dir.path().string(), dir.file("answers.txt"),
          dir.path(), temporaries, sig, std::chrono::microseconds(delay(draw)));
      if (end.reached) {
        ++reached;
        EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == sig) << end.status;
      } else {
        // Done before the signal: the request to relaunch on the corrected cells.
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 255) << end.status;
      }
      EXPECT_EQ(testsupport::hiddenFiles(dir.path()), 0);
      // All of the builder's files in place and whole, or none of them.
      if (dir.exists("edges.txt")) {
        EXPECT_TRUE(testsupport::wholeMeshFile(dir.read("edges.txt"), 5));
        EXPECT_TRUE(testsupport::wholeMeshFile(dir.read("cells.txt"), 5));
        EXPECT_NE(dir.read("cells.txt"), cells);
        EXPECT_EQ(dir.read("cells_old.txt"), cells);
      } else {
        EXPECT_EQ(dir.read("cells.txt"), cells);
        EXPECT_FALSE(dir.exists("cells_old.txt"));
      }
    }
    EXPECT_GE(reached, 3);
  }
}

} // namespace
