/*
 * Exercises the interface builder and its edge search. FindCell and BuildInterfaceRecords work on
 * the shared globals myCells and myInterfaces and set the edge flags they read, so each check
 * first reloads myCells through makeCells. lattrix itself is driven through its console:
 * runLattrix feeds it the names of the cells, nodes and boundary-conditions files as standard
 * input. The tests then check the interfaces file it writes, its transcript and warnings, and the
 * reversal of clockwise cells with its backup file. Death tests check that each kind of bad input
 * ends the process with code 255 and one error line.
 */
#include "solver/Lattrix.hpp"
#include "solver/SWE.hpp"
#include "solver/SWE_Exner.hpp"
#include "tests/support/TestSupport.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// result stays -1 unless lattrix returns; out and err hold what it wrote on the console and, when
// collected, on the error stream.
struct LattrixRun {
  int result = -1;
  std::string out;
  std::string err;
};

// Runs the builder for a run of the model of `codes` with `answers` typed at its prompts,
// collecting its console output and, with `collectErrors`, what it writes on the error stream (a
// death test reads that stream itself).
LattrixRun runLattrix(const std::string& answers, const std::string& path,
                      bool collectErrors = false,
                      const ModelHelpers::ModelCodes& codes = SWE::codes()) {
  // The answers are read as whitespace-separated words, so the file names may be split by spaces
  // or newlines alike.
  std::istringstream in(answers);
  std::ostringstream out;
  std::ostringstream err;
  auto* oldIn = std::cin.rdbuf(in.rdbuf());
  auto* oldOut = std::cout.rdbuf(out.rdbuf());
  // Without collectErrors the error stream keeps its own buffer, so restoring it below puts back
  // the same buffer and changes nothing.
  auto* oldErr = collectErrors ? std::cerr.rdbuf(err.rdbuf()) : std::cerr.rdbuf();
  LattrixRun run;
  // In the runs below it returns 0 when no cell was reversed and 1 when some cells were.
  run.result = lattrix(path, codes);
  std::cin.rdbuf(oldIn);
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  std::cin.clear();
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Two unit squares side by side, counter-clockwise:
//   3---4---5
//   | 0 | 1 |
//   0---1---2
const char* kNodes = "6\n0 0 0\n1 0 0\n2 0 0\n0 1 0\n1 1 0\n2 1 0\n";
// A count, then each cell as its node count followed by its node indices; the nodes file above
// gives a count, then x y z for each node.
const char* kCells = "2\n4 0 1 4 3\n4 1 2 5 4\n";
// Their six boundary edges as walls.
const char* kWalls = "6\n0 1 -5\n1 2 -5\n2 5 -5\n5 4 -5\n4 3 -5\n3 0 -5\n";
// Eight backspaces, written before each progress number so that a console overwrites the previous
// one.
const std::string kBs = "\b\b\b\b\b\b\b\b";

// Cells come back with every edge flag cleared, the state both searches expect before they start.
std::vector<Cell> makeCells(const std::vector<std::vector<int>>& lists) {
  std::vector<Cell> cells;
  for (const auto& ids : lists) {
    Cell c;
    c.nodeCount = static_cast<int>(ids.size());
    c.nodeIds = ids;
    c.edgeDone.assign(ids.size(), 0);
    cells.push_back(c);
  }
  return cells;
}

// Interface search written with FindCell, in the order of its definition.
std::vector<InterfaceRecord> searchWithFindCell() {
  std::vector<InterfaceRecord> records;
  const int m = static_cast<int>(myCells.size());
  // Each edge k runs from node k to the next node; an edge already flagged was claimed by the
  // search from an earlier cell and gets no record of its own.
  for (int c = 0; c < m; ++c) {
    for (int k = 0; k < myCells[c].nodeCount; ++k) {
      if (myCells[c].edgeDone[k] != 0) {
        continue;
      }
      const int a = myCells[c].nodeIds[k];
      const int b = myCells[c].nodeIds[myCells[c].NextNode(k)];
      // r is the lowest cell holding the edge b to a, or -1 when none does; a record stores it as
      // rightOrCode either way.
      const int r = FindCell(a, b, m);
      // FindCell flags the edge in the cell it finds; this flags the searching cell's own edge, so
      // neither cell records the shared edge again.
      myCells[c].edgeDone[k] = 1;
      InterfaceRecord rec;
      rec.left = c;
      rec.rightOrCode = r;
      rec.node1 = a;
      rec.node2 = b;
      records.push_back(rec);
    }
  }
  return records;
}

// Indices wrap modulo the node count: after 3 comes 0, before 0 comes 3.
TEST(Lattrix, NextAndPrevNodeWrapAround) {
  Cell c;
  c.nodeCount = 4;
  const int next[] = {1, 2, 3, 0};
  const int prev[] = {3, 0, 1, 2};
  for (int a = 0; a < 4; ++a) {
    SCOPED_TRACE(a);
    EXPECT_EQ(c.NextNode(a), next[a]);
    EXPECT_EQ(c.PrevNode(a), prev[a]);
  }
}

// FindCell(a, b, n) looks among cells 0..n-1 for the reversed edge b to a, returns the first cell
// holding it and sets the flag of that edge in that cell only. In the second case cells 0 and 2
// both hold 0 to 1, yet only cell 0 is returned and cell 2 keeps its flags clear. When no cell
// matches, the result is -1 and no flag changes.
TEST(Lattrix, FindCellGivesTheLowestCellHoldingTheReversedEdge) {
  struct Case {
    const char* what;
    int a, b;
    int cell;                  // expected result
    std::vector<int> flagsOf1; // edge flags of cell 1 afterwards
    std::vector<int> flagsOf2; // edge flags of cell 2 afterwards
  };
  // Cells 1 and 2 both run from node 1 to node 0 (an edge shared by three cells).
  const Case cases[] = {
      {"edge 0->1 of cell 0: cell 1 holds 1->0", 0, 1, 1, {0, 0, 1}, {0, 0, 0}},
      {"edge 1->0: cell 0 holds 0->1", 1, 0, 0, {0, 0, 0}, {0, 0, 0}},
      {"edge 2->3: nobody holds 3->2", 2, 3, -1, {0, 0, 0}, {0, 0, 0}},
      {"edge 4->1 of cell 1: cell 2 holds 1->4", 4, 1, 2, {0, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cells are rebuilt for each case because a found edge stays flagged.
    myCells = makeCells({{0, 1, 2}, {0, 3, 1}, {1, 4, 0}});
    EXPECT_EQ(FindCell(c.a, c.b, 3), c.cell);
    EXPECT_EQ(myCells[1].edgeDone, c.flagsOf1);
    EXPECT_EQ(myCells[2].edgeDone, c.flagsOf2);
  }
  // Only cells below cellCount are searched.
  myCells = makeCells({{0, 1, 2}, {0, 3, 1}});
  // With a count of 1 only cell 0 is searched, and it holds 0 to 1 rather than 1 to 0, so the edge
  // of cell 1 is not seen.
  EXPECT_EQ(FindCell(0, 1, 1), -1);
}

// The indexed builder must give the FindCell loop's records, in the same order, and leave the same
// flags on every cell. The meshes include edges shared by three cells, cells that repeat an edge
// or a node, duplicated cells and a lone cell.
TEST(Lattrix, IndexedSearchGivesExactlyFindCellsRecords) {
  std::vector<std::vector<std::vector<int>>> meshes = {
      {{0, 1, 4, 3}, {1, 2, 5, 4}},                 // two squares
      {{0, 1, 2}, {0, 3, 1}, {1, 4, 0}},            // one edge shared by three cells
      {{0, 1, 0, 1}, {1, 0, 2}},                    // a cell holding the same edge twice
      {{0, 1, 2}, {0, 1, 2}, {2, 1, 0}, {2, 1, 0}}, // duplicated and reversed cells
      {{5, 6, 7}},                                  // a lone triangle
  };
  // Random cells over a few nodes: many shared, repeated and one-sided edges.
  std::mt19937 rng(12345);
  // The fixed seed makes the random meshes the same on every run.
  for (int m = 0; m < 20; ++m) {
    std::vector<std::vector<int>> mesh;
    const int cellCount = 5 + static_cast<int>(rng() % 40);
    for (int c = 0; c < cellCount; ++c) {
      // Three to five nodes drawn from only seven, so repeated nodes within a cell and edges
      // shared by many cells are common.
      std::vector<int> ids(3 + rng() % 3);
      for (int& id : ids) {
        id = static_cast<int>(rng() % 7);
      }
      mesh.push_back(ids);
    }
    meshes.push_back(mesh);
  }
  std::ostringstream sink;
  // The builder's console output is discarded here and the stream is restored after the loop.
  auto* oldOut = std::cout.rdbuf(sink.rdbuf());
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    SCOPED_TRACE("mesh " + std::to_string(i));
    myCells = makeCells(meshes[i]);
    const std::vector<InterfaceRecord> expected = searchWithFindCell();
    std::vector<std::vector<int>> expectedFlags;
    for (const Cell& c : myCells) {
      expectedFlags.push_back(c.edgeDone);
    }
    // The reference search left its flags set, so the builder starts from fresh cells again.
    myCells = makeCells(meshes[i]);
    BuildInterfaceRecords();
    // ASSERT stops this mesh before indexing past the shorter list.
    ASSERT_EQ(myInterfaces.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
      SCOPED_TRACE("record " + std::to_string(r));
      EXPECT_EQ(myInterfaces[r].left, expected[r].left);
      EXPECT_EQ(myInterfaces[r].rightOrCode, expected[r].rightOrCode);
      EXPECT_EQ(myInterfaces[r].node1, expected[r].node1);
      EXPECT_EQ(myInterfaces[r].node2, expected[r].node2);
    }
    for (std::size_t c = 0; c < myCells.size(); ++c) {
      EXPECT_EQ(myCells[c].edgeDone, expectedFlags[c]);
    }
  }
  std::cout.rdbuf(oldOut);
}

// A whole run over the two squares with every kind of boundary record. An edges-file line holds
// the left cell, the right cell or the boundary code, the two nodes and the code, then the code's
// value when it has one. Lines follow the cells in order and each cell's edges from its first
// node. Cell 0 gives 0-1, 1-4, 4-3 and 3-0, and cell 1 gives 1-2, 2-5 and 5-4, since 1-4 is
// already taken: 7 interfaces.
TEST(Lattrix, BuildsTheInterfacesFileWithItsBoundaryConditions) {
  testsupport::ScratchDir dir;
  dir.write("nodes.txt", kNodes);
  dir.write("cells.txt", kCells);
  // Records may name their edge in either direction and in any order; extra values follow the code
  // on the same line.
  dir.write("bc.txt", "7\n"
                      "0 3 -33 hydro.txt\n" // given as (b, a): attaches to the record (3, 0)
                      "2 5 -4 1.5\n"
                      "1 4 -2\n" // an interior edge: ignored, with a warning
                      "0 1 -5\n"
                      "4.0 3 -3 0.25\n" // 4.0 names node 4
                      "1 2 -2\n"
                      "5 4 -5\n");
  const std::string edges = dir.file("edges.txt");
  const LattrixRun run = runLattrix(dir.file("cells.txt") + "\n" + dir.file("nodes.txt") + "\n" +
                                        dir.file("bc.txt") + "\n",
                                    edges, true);
  EXPECT_EQ(run.result, 0);
  // The interior edge keeps code -1 with cell 1 on its right. The time-series name gets the
  // directory of the conditions file in front of it, and 4.0 is read as node 4.
  EXPECT_EQ(dir.read("edges.txt"), "7\n"
                                   "0\t-5\t0\t1\t-5\n"
                                   "0\t1\t1\t4\t-1\n"
                                   "0\t-3\t4\t3\t-3\t0.25\n"
                                   "0\t-33\t3\t0\t-33\t" +
                                       dir.path().string() + "/hydro.txt\n" +
                                       "1\t-2\t1\t2\t-2\n"
                                       "1\t-4\t2\t5\t-4\t1.5\n"
                                       "1\t-5\t5\t4\t-5\n");
  // The echoed records show the nodes as whole numbers and the codes without their extra values;
  // the progress through the conditions runs from 1 to 7 behind backspaces.
  EXPECT_EQ(run.out, "file with description of cells? cells read - OK\n"
                     "file with description of nodes? nodes read - OK\n"
                     "file describing boundary conditions? 0\t3\t-33\n"
                     "2\t5\t-4\n"
                     "1\t4\t-2\n"
                     "0\t1\t-5\n"
                     "4\t3\t-3\n"
                     "1\t2\t-2\n"
                     "5\t4\t-5\n"
                     "boundary conditions read - OK\n"
                     "Cell orientation checked - OK\n" +
                         kBs + "\nTotal number of interfaces built: 7\n\n" +
                         "... Treatment of 7 boundary conditions...\n" + kBs + "1" + kBs + "2" +
                         kBs + "3\n" + kBs + "4" + kBs + "5" + kBs + "6" + kBs + "7" +
                         "\nWrote interfaces description in file: " + edges + "\n");
  // The ignored code is reported on the error stream with its record number counted from 0, and
  // the run still succeeds.
  EXPECT_EQ(run.err, "Warning: " + dir.file("bc.txt") +
                         ", record 2: nodes 1 and 4 are an interior edge, between cells 0 and 1, "
                         "which takes no boundary condition; code -2 is ignored (records are "
                         "counted from 0)\n");
  // With no cell reversed, the cells file keeps its content and no backup appears.
  EXPECT_EQ(dir.read("cells.txt"), kCells); // nothing reversed: left untouched
  EXPECT_FALSE(dir.exists("cells_old.txt"));
}

TEST(Lattrix, CodeMinusOneOnAnInteriorEdgeAsksForNothing) {
  testsupport::ScratchDir dir;
  dir.write("nodes.txt", kNodes);
  dir.write("cells.txt", kCells);
  // kWalls + 2 skips its count and line break, so its six walls follow the new count of 7.
  dir.write("bc.txt", std::string("7\n1 4 -1\n") + (kWalls + 2));
  const LattrixRun run =
      runLattrix(dir.file("cells.txt") + " " + dir.file("nodes.txt") + " " + dir.file("bc.txt"),
                 dir.file("edges.txt"), true);
  // Unlike any other code, -1 on an interior edge matches what the edge gets anyway, so no warning
  // is written.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.read("edges.txt"), "7\n0\t-5\t0\t1\t-5\n0\t1\t1\t4\t-1\n0\t-5\t4\t3\t-5\n"
                                   "0\t-5\t3\t0\t-5\n1\t-5\t1\t2\t-5\n1\t-5\t2\t5\t-5\n"
                                   "1\t-5\t5\t4\t-5\n");
}

// Each cell judged clockwise is written back with its nodes in reverse order and the run returns
// 1. The first file is kept under the name of the cells file without its extension, followed by
// _old.txt. The new file is written with tabs and a tab after the last node. The L-shaped cell is
// reversed although its outline runs counter-clockwise.
TEST(Lattrix, ReversesClockwiseCellsAndKeepsTheFormerCellsFile) {
  struct Case {
    const char* what;
    const char* nodes;
    const char* cells;
    const char* walls;
    const char* newCells;
  };
  // In the third case the second square 1 4 5 2 runs clockwise over (1,0), (1,1), (2,1), (2,0) and
  // becomes 2 5 4 1.
  const Case cases[] = {
      {"a clockwise triangle (0, 1, 2) becomes (2, 1, 0)", "3\n0 0 0\n0 1 0\n1 0 0\n",
       "1\n3 0 1 2\n", "3\n0 1 -5\n1 2 -5\n2 0 -5\n", "1\n3\t2\t1\t0\t\n"},
      {"an L-shaped cell, counter-clockwise as a polygon, has a clockwise fan triangle",
       "6\n0 0 0\n4 0 0\n4 1 0\n1 1 0\n1 4 0\n0 4 0\n", "1\n6 0 1 2 3 4 5\n",
       "6\n0 1 -5\n1 2 -5\n2 3 -5\n3 4 -5\n4 5 -5\n5 0 -5\n", "1\n6\t5\t4\t3\t2\t1\t0\t\n"},
      {"one clockwise square beside a counter-clockwise one", kNodes, "2\n4 0 1 4 3\n4 1 4 5 2\n",
       kWalls, "2\n4\t0\t1\t4\t3\t\n4\t2\t5\t4\t1\t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir dir;
    dir.write("nodes.txt", c.nodes);
    dir.write("cells.txt", c.cells);
    dir.write("bc.txt", c.walls);
    const LattrixRun run =
        runLattrix(dir.file("cells.txt") + " " + dir.file("nodes.txt") + " " + dir.file("bc.txt"),
                   dir.file("edges.txt"));
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(dir.read("cells_old.txt"), c.cells);
    EXPECT_EQ(dir.read("cells.txt"), c.newCells);
    EXPECT_NE(run.out.find("Orientation has changed for some cells\n"), std::string::npos);
    EXPECT_NE(run.out.find("Cell file updated with swapped nodes description.\nOld cell file "
                           "renamed as " +
                           dir.file("cells") + "_old.txt\n"),
              std::string::npos)
        << run.out;
  }
  // The two squares, once the second is reversed, share the edge 1-4 again.
  testsupport::ScratchDir dir;
  dir.write("nodes.txt", kNodes);
  // Once reversed to 2 5 4 1, the second square's edges are 2-5, 5-4, 4-1 and 1-2. 4-1 matches 1-4
  // of the first square, so records 2-5, 5-4 and 1-2 follow in that order.
  dir.write("cells.txt", "2\n4 0 1 4 3\n4 1 4 5 2\n");
  dir.write("bc.txt", kWalls);
  runLattrix(dir.file("cells.txt") + " " + dir.file("nodes.txt") + " " + dir.file("bc.txt"),
             dir.file("edges.txt"));
  EXPECT_EQ(dir.read("edges.txt"), "7\n0\t-5\t0\t1\t-5\n0\t1\t1\t4\t-1\n0\t-5\t4\t3\t-5\n"
                                   "0\t-5\t3\t0\t-5\n1\t-5\t2\t5\t-5\n1\t-5\t5\t4\t-5\n"
                                   "1\t-5\t1\t2\t-5\n");
}

// While the interfaces are built, a count is printed at each thousandth cell, each count behind
// backspaces, and nothing for fewer than 1000 cells. A strip of n squares has n + 1 cross edges
// and 2n long ones, so 3n + 1 interfaces; for 2500 cells that is 7501.
TEST(Lattrix, ProgressCountEveryThousandCells) {
  struct Case {
    int cells;
    std::string progress;
  };
  const Case cases[] = {
      {999, ""},
      {1000, kBs + "1000"},
      {2500, kBs + "1000" + kBs + "2000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    // A strip of unit squares, walled all round.
    std::ostringstream nodes;
    std::ostringstream cells;
    std::ostringstream walls;
    // Node 2i is (i, 0) and node 2i + 1 is (i, 1), for 2(n + 1) nodes.
    nodes << 2 * (c.cells + 1) << "\n";
    for (int i = 0; i <= c.cells; ++i) {
      nodes << i << " 0 0\n" << i << " 1 0\n";
    }
    cells << c.cells << "\n";
    // The two end walls, followed in the loop by the bottom and top wall of every square: 2n + 2
    // records.
    walls << 2 * c.cells + 2 << "\n0 1 -5\n" << 2 * c.cells << " " << 2 * c.cells + 1 << " -5\n";
    for (int i = 0; i < c.cells; ++i) {
      // Bottom left, bottom right, top right, top left: counter-clockwise, so no cell is reversed
      // and the transcript stays the same.
      cells << "4 " << 2 * i << " " << 2 * i + 2 << " " << 2 * i + 3 << " " << 2 * i + 1 << "\n";
      walls << 2 * i << " " << 2 * i + 2 << " -5\n" << 2 * i + 1 << " " << 2 * i + 3 << " -5\n";
    }
    testsupport::ScratchDir dir;
    dir.write("nodes.txt", nodes.str());
    dir.write("cells.txt", cells.str());
    dir.write("bc.txt", walls.str());
    const LattrixRun run =
        runLattrix(dir.file("cells.txt") + " " + dir.file("nodes.txt") + " " + dir.file("bc.txt"),
                   dir.file("edges.txt"));
    const std::string before = "Cell orientation checked - OK\n";
    const std::string after =
        kBs + "\nTotal number of interfaces built: " + std::to_string(3 * c.cells + 1) + "\n";
    const auto from = run.out.find(before);
    const auto to = run.out.find(after);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Only the text between the orientation line and the total is compared, which is where the
    // counts appear.
    EXPECT_EQ(run.out.substr(from + before.size(), to - from - before.size()), c.progress);
  }
}

// The file name after -44 or -33 is prefixed with the directory part of the conditions file's
// path. Both '/' and '\\' end that directory part, and the prefix is written with '/' either way.
TEST(Lattrix, TimeSeriesNamesTakeTheDirectoryOfTheConditionsFile) {
  testsupport::ScratchDir dir;
  dir.write("mesh/nodes.txt", "3\n0 0 0\n1 0 0\n0 1 0\n");
  dir.write("mesh/cells.txt", "1\n3 0 1 2\n");
  // The 80-character name checks that a long word after the code is read whole.
  const std::string longName(80, 'h'); // a long word is read whole
  dir.write("mesh/bc.txt", "3\n0 1 -44 " + longName + "\n1 2 -33 q.txt\n2 0 -5\n");
  // Relative names are used, so the scratch directory becomes the working directory until the end
  // of the test.
  const auto oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  struct Case {
    const char* what;
    std::string bcPath;
    std::string prefix;
  };
  const Case cases[] = {
      {"a path with '/'", "mesh/bc.txt", "mesh/"},
      {"a path written with '\\' is not a path here, but its directory part counts", "mesh\\bc.txt",
       "mesh/"},
      {"a path without separator gives the name alone", "bc.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reads a conditions file under the very name it gives, so the content is copied
    // there first.
    if (c.bcPath == "bc.txt") {
      dir.write("bc.txt", dir.read("mesh/bc.txt"));
    }
    // On a system where '\\' is no separator this is a single file name holding a backslash, in
    // the scratch directory itself.
    if (c.bcPath == "mesh\\bc.txt") {
      dir.write("mesh\\bc.txt", dir.read("mesh/bc.txt"));
    }
    runLattrix("mesh/cells.txt mesh/nodes.txt " + c.bcPath, "edges.txt");
    EXPECT_EQ(dir.read("edges.txt"), "3\n0\t-44\t0\t1\t-44\t" + c.prefix + longName +
                                         "\n0\t-33\t1\t2\t-33\t" + c.prefix + "q.txt\n" +
                                         "0\t-5\t2\t0\t-5\n");
  }
  std::filesystem::current_path(oldCwd);
}

// Every case ends the process with exit code 255; its message is matched as a regular expression
// against the error stream. Where the pattern is anchored with ^ and $, the whole stream must be
// that single line. The threadsafe style reruns the test binary for each death test.
TEST(LattrixDeathTest, MalformedInputStopsNamingFileAndRecord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    const char* cells;
    const char* nodes;
    const char* bc;
    const char* message;
    // The shallow-water codes unless a case names the sediment model, which accepts only -2, -3
    // and -5 on a boundary edge.
    const ModelHelpers::ModelCodes* codes = &SWE::codes();
  };
  // Three nodes, so node indices run 0..2 and index 3 or 9 is out of range.
  const char* okNodes = "3\n0 0 0\n1 0 0\n0 1 0\n";
  // Nodes 0 (0, 0), 1 (1, 0), 2 (0, 1), 3 (0, -1), 4 (1, 1), 5 (0.5, 2): triangles over and under
  // the edge 0-1.
  const char* fanNodes = "6\n0 0 0\n1 0 0\n0 1 0\n0 -1 0\n1 1 0\n0.5 2 0\n";
  const char* okCells = "1\n3 0 1 2\n";
  // The messages name the file and the record or cell counted from 0. Errors in the counts and
  // numbers come first, then edges that are not edges of the mesh, missing or repeated records,
  // and codes a model does not accept. Last come edges held by more than two cells.
  const Case cases[] = {
      {"cell count that does not read", "x\n", okNodes, "0",
       "Error: .*cells\\.txt: expected the number of cells first, read \"x\""},
      {"negative cell count", "-1\n", okNodes, "0",
       "Error: .*cells\\.txt: the number of cells is -1; a count cannot be negative"},
      {"cell with two nodes", "1\n2 0 1\n", okNodes, "0",
       "Error: .*cells\\.txt, cell 0: node count 2: a cell needs at least 3 nodes"},
      {"negative node count", "2\n3 0 1 2\n-3\n", okNodes, "0",
       "Error: .*cells\\.txt, cell 1: node count -3"},
      {"node index that does not read", "1\n3 0 a 2\n", okNodes, "0",
       "Error: .*cells\\.txt, cell 0: expected a node index, read \"a\""},
      {"cells file shorter than its count", "2\n3 0 1 2\n", okNodes, "0",
       "Error: .*cells\\.txt, cell 1: expected the node count of the cell, the file ends"},
      {"node index outside the nodes", "1\n3 0 1 9\n", okNodes, "0",
       "Error: .*cells\\.txt, cell 0: node index 9 is out of range \\(0\\.\\.2"},
      {"negative node index", "1\n3 0 -1 2\n", okNodes, "0",
       "Error: .*cells\\.txt, cell 0: node index -1 is out of range"},
      {"negative node count in the nodes file", okCells, "-2\n", "0",
       "Error: .*nodes\\.txt: the number of nodes is -2; a count cannot be negative"},
      {"nodes file shorter than its count", okCells, "3\n0 0 0\n1 0 0\n", "0",
       "Error: .*nodes\\.txt, node 2: expected three coordinates x y z, the file ends"},
      {"coordinate that does not read", okCells, "3\n0 0 0\n1 zero 0\n0 1 0\n", "0",
       "Error: .*nodes\\.txt, node 1: expected three coordinates x y z, read \"zero\""},
      {"negative number of conditions", okCells, okNodes, "-1",
       "Error: .*bc\\.txt: the number of boundary conditions is -1"},
      {"conditions file shorter than its count", okCells, okNodes, "2\n0 1 -5\n",
       "Error: .*bc\\.txt, record 1: expected two node indices and a boundary code, the file "
       "ends"},
      {"code 0 is no boundary code", okCells, okNodes, "1\n0 1 0\n",
       "Error: .*bc\\.txt, record 0: code 0 is not a boundary code"},
      {"code 1 is no boundary code", okCells, okNodes, "1\n0 1 1\n",
       "Error: .*bc\\.txt, record 0: code 1 is not a boundary code"},
      {"missing number after -3", okCells, okNodes, "1\n0 1 -3 q\n",
       "Error: .*bc\\.txt, record 0: expected a number after code -3, read \"q\""},
      {"missing file name after -44", okCells, okNodes, "1\n0 1 -44\n",
       "Error: .*bc\\.txt, record 0: expected a time-series file name after code -44, the file "
       "ends"},
      {"a node number with a fraction", okCells, okNodes, "2\n0 1 -5\n1 2.5 -5\n",
       "Error: .*bc\\.txt, record 1: node 2\\.5 is not a node index \\(a whole number; records "
       "are counted from 0\\)"},
      {"a node number past the nodes", okCells, okNodes, "1\n2 3 -5\n",
       "Error: .*bc\\.txt, record 0: node index 3 is out of range \\(0\\.\\.2, the nodes of "
       ".*nodes\\.txt; records are counted from 0\\)"},
      {"a negative node number", okCells, okNodes, "1\n-1 0 -2\n",
       "Error: .*bc\\.txt, record 0: node index -1 is out of range"},
      {"a node number beyond every integer", okCells, okNodes, "1\n0 1e10 -5\n",
       "Error: .*bc\\.txt, record 0: node 1e\\+10 is not a node index"},
      // Two squares 0 1 4 3 and 1 2 5 4 over nodes 0..5.
      {"two nodes across a cell", kCells, kNodes, "2\n0 1 -5\n0 4 -5\n",
       "Error: .*bc\\.txt, record 1: nodes 0 and 4 are not the two ends of an edge of the mesh "
       "\\(records are counted from 0\\)"},
      {"two nodes of different cells", kCells, kNodes, "1\n0 5 -2\n",
       "Error: .*bc\\.txt, record 0: nodes 0 and 5 are not the two ends of an edge"},
      {"a record without condition on no edge", kCells, kNodes, "1\n3 5 -1\n",
       "Error: .*bc\\.txt, record 0: nodes 3 and 5 are not the two ends of an edge"},
      // The walls of the two squares (records 0..5: 0-1, 1-2, 2-5, 5-4, 4-3, 3-0) changed.
      {"a wall left out", kCells, kNodes, "5\n0 1 -5\n1 2 -5\n2 5 -5\n5 4 -5\n3 0 -5\n",
       "^Error: .*bc\\.txt: the edge from node 4 to node 3 of cell 0 is on the boundary of the "
       "mesh but has no record; each boundary edge needs a boundary condition \\(-2, -3, -4, -5, "
       "-33 or -44\\) \\(cells are counted from 0\\)\n$"},
      {"no conditions at all", kCells, kNodes, "0\n",
       "^Error: .*bc\\.txt: the edge from node 0 to node 1 of cell 0 is on the boundary of the "
       "mesh but has no record; each boundary edge needs a boundary condition \\(-2, -3, -4, -5, "
       "-33 or -44\\), and 5 more have none \\(cells are counted from 0\\)\n$"},
      {"code -1 on a boundary edge", kCells, kNodes,
       "6\n0 1 -5\n1 2 -5\n2 5 -5\n5 4 -1\n4 3 -5\n3 0 -5\n",
       "^Error: .*bc\\.txt, record 3: code -1 gives no condition to the edge from node 5 to node 4 "
       "of cell 1, which is on the boundary of the mesh; each boundary edge needs a boundary "
       "condition \\(-2, -3, -4, -5, -33 or -44\\) \\(records and cells are counted from 0\\)\n$"},
      {"a wall given twice", kCells, kNodes,
       "7\n0 1 -5\n1 2 -5\n2 5 -5\n5 4 -5\n4 3 -5\n3 0 -5\n5 2 -2\n",
       "^Error: .*bc\\.txt, record 6: nodes 5 and 2 name the same edge as record 2; an edge is "
       "given once \\(records are counted from 0\\)\n$"},
      {"an interior edge given twice", kCells, kNodes, "2\n1 4 -1\n4 1 -5\n",
       "^Error: .*bc\\.txt, record 1: nodes 4 and 1 name the same edge as record 0; an edge is "
       "given once"},
      // Cell 1 lies on cell 0, both along 0 -> 1: that edge has two boundary records.
      {"two cells on the same side of a boundary edge", "2\n3 0 1 3\n3 0 1 4\n", kNodes,
       "5\n0 1 -5\n1 3 -5\n3 0 -5\n1 4 -5\n4 0 -5\n",
       "^Error: .*cells\\.txt: cells 0 and 1 both run from node 0 to node 1, so they overlap; an "
       "edge has one cell on each side, and the boundary condition of record 0 of .*bc\\.txt "
       "cannot serve both \\(cells and records are counted from 0\\)\n$"},
      // A boundary code that the run's model does not build.
      {"code -7 on a boundary edge", kCells, kNodes,
       "6\n0 1 -5\n1 2 -5\n2 5 -5\n5 4 -7\n4 3 -5\n3 0 -5\n",
       "^Error: .*bc\\.txt, record 3: code -7 is not a code of the shallow-water model "
       "\\(\"Tarnwick\"\\), which accepts on a boundary edge the codes -2 \\(transmissive\\), -3 "
       "\\(imposed unit discharge\\), -4 \\(imposed water level\\), -5 \\(wall\\), -33 "
       "\\(discharge time series\\) and -44 \\(water-level time series\\) \\(records are "
       "counted from 0\\)\n$"},
      {"code -100 on a boundary edge", kCells, kNodes,
       "6\n0 1 -100\n1 2 -5\n2 5 -5\n5 4 -5\n4 3 -5\n3 0 -5\n",
       "^Error: .*bc\\.txt, record 0: code -100 is not a code of the shallow-water model"},
      {"a water level for the sediment model", kCells, kNodes,
       "6\n0 1 -5\n1 2 -5\n2 5 -4 1.5\n5 4 -5\n4 3 -5\n3 0 -5\n",
       "^Error: .*bc\\.txt, record 2: code -4 is not a code of the sediment model "
       "\\(\"Brennock\"\\), which accepts on a boundary edge the codes -2 \\(transmissive\\), -3 "
       "\\(imposed unit discharge\\) and -5 \\(wall\\) \\(records are counted from 0\\)\n$",
       &SWE_Exner::codes()},
      {"a wall left out in a run of the sediment model", kCells, kNodes,
       "5\n0 1 -5\n1 2 -5\n2 5 -5\n5 4 -5\n3 0 -5\n",
       "^Error: .*bc\\.txt: the edge from node 4 to node 3 of cell 0 is on the boundary of the "
       "mesh but has no record; each boundary edge needs a boundary condition \\(-2, -3 or -5\\) "
       "\\(cells are counted from 0\\)\n$",
       &SWE_Exner::codes()},
      {"a hydrograph for the sediment model", kCells, kNodes,
       "6\n0 1 -5\n1 2 -5\n2 5 -5\n5 4 -5\n4 3 -33 q.txt\n3 0 -5\n",
       "^Error: .*bc\\.txt, record 4: code -33 is not a code of the sediment model",
       &SWE_Exner::codes()},
      // An edge held by more than two cells, whatever way they run along it.
      {"two cells over the edge 0-1 and one under it", "3\n3 0 1 2\n3 1 0 3\n3 0 1 4\n", fanNodes,
       "6\n1 2 -5\n2 0 -5\n0 3 -5\n3 1 -5\n1 4 -5\n4 0 -5\n",
       "^Error: .*cells\\.txt: cells 0, 1 and 2 all hold the edge between nodes 0 and 1; an edge "
       "has one cell on each side, so at most two cells hold it \\(cells are counted from 0\\)\n$"},
      {"three cells over the edge, all one way", "3\n3 0 1 2\n3 0 1 4\n3 0 1 5\n", fanNodes, "0\n",
       "^Error: .*cells\\.txt: cells 0, 1 and 2 all hold the edge between nodes 0 and 1;"},
      {"four cells, every one named", "4\n3 1 0 3\n3 0 1 2\n3 0 1 4\n3 1 0 3\n", fanNodes, "0\n",
       "^Error: .*cells\\.txt: cells 0, 1, 2 and 3 all hold the edge between nodes 1 and 0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir dir;
    dir.write("cells.txt", c.cells);
    dir.write("nodes.txt", c.nodes);
    dir.write("bc.txt", c.bc);
    const std::string answers =
        dir.file("cells.txt") + " " + dir.file("nodes.txt") + " " + dir.file("bc.txt");
    const std::string edges = dir.file("edges.txt");
    // The error stream is not collected, so the death test can read it.
    EXPECT_EXIT(runLattrix(answers, edges, false, *c.codes), ::testing::ExitedWithCode(255),
                c.message);
  }
}

// On an interior edge a code the model does not accept is only a warning, as in the shallow-water
// run above, and the edge is still written with -1.
TEST(Lattrix, ACodeTheModelDoesNotBuildOnAnInteriorEdgeIsIgnoredWithTheWarning) {
  struct Case {
    const char* what;
    const ModelHelpers::ModelCodes& codes;
    int code;
  };
  const Case cases[] = {
      {"shallow-water model, code -7", SWE::codes(), -7},
      {"sediment model, code -44", SWE_Exner::codes(), -44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir dir;
    dir.write("nodes.txt", kNodes);
    dir.write("cells.txt", kCells);
    // -44 is still read with its time-series name, so the record needs one to parse even though it
    // is ignored.
    const std::string extra = c.code == -44 ? " level.txt" : "";
    dir.write("bc.txt", "7\n1 4 " + std::to_string(c.code) + extra + "\n" + (kWalls + 2));
    const LattrixRun run =
        runLattrix(dir.file("cells.txt") + " " + dir.file("nodes.txt") + " " + dir.file("bc.txt"),
                   dir.file("edges.txt"), true, c.codes);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.err, "Warning: " + dir.file("bc.txt") +
                           ", record 0: nodes 1 and 4 are an interior edge, between cells 0 and 1, "
                           "which takes no boundary condition; code " +
                           std::to_string(c.code) + " is ignored (records are counted from 0)\n");
    EXPECT_EQ(dir.read("edges.txt"), "7\n0\t-5\t0\t1\t-5\n0\t1\t1\t4\t-1\n0\t-5\t4\t3\t-5\n"
                                     "0\t-5\t3\t0\t-5\n1\t-5\t1\t2\t-5\n1\t-5\t2\t5\t-5\n"
                                     "1\t-5\t5\t4\t-5\n");
  }
}

TEST(LattrixDeathTest, AFileThatCannotBeOpenedStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::ScratchDir dir;
  dir.write("cells.txt", "1\n3 0 1 2\n");
  dir.write("nodes.txt", "3\n0 0 0\n1 0 0\n0 1 0\n");
  const std::string edges = dir.file("edges.txt");
  const std::string cells = dir.file("cells.txt");
  const std::string nodes = dir.file("nodes.txt");
  struct Case {
    std::string answers;
    std::string message;
  };
  // A missing file is named as typed, without the scratch directory.
  const Case cases[] = {
      {"missing_cells.txt", "^cannot open file missing_cells\\.txt for input\n$"},
      {cells + " missing_nodes.txt", "^cannot open file missing_nodes\\.txt for input\n$"},
      {cells + " " + nodes + " missing_bc.txt", "^cannot open file missing_bc\\.txt for input\n$"},
      // The input has ended at a prompt.
      {"", "^Error: the standard input ended before the name of the cells file was given; the "
           "interfaces file .*edges\\.txt is not built\n$"},
      {cells + " " + nodes, "^Error: the standard input ended before the name of the "
                            "boundary-conditions file was given; the interfaces file "
                            ".*edges\\.txt is not built\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    // Both cases that run out of input name the interfaces file that was not built.
    EXPECT_EXIT(runLattrix(c.answers, edges), ::testing::ExitedWithCode(255), c.message);
  }
}

// A directory named cells_old.txt, made by writing a file inside it, keeps the renaming from
// succeeding. The triangle runs clockwise, so the run must try to rename. The run stops with the
// system's reason and leaves the first files unchanged.
TEST(LattrixDeathTest, ACellsFileThatCannotBeRenamedIsNeverReplaced) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::ScratchDir dir;
  dir.write("cells.txt", "1\n3 0 1 2\n");
  // (0,0), (0,1), (1,0) run clockwise, so the cell is reversed and a backup of the cells file is
  // needed.
  dir.write("nodes.txt", "3\n0 0 0\n0 1 0\n1 0 0\n"); // clockwise
  dir.write("bc.txt", "3\n0 1 -5\n1 2 -5\n2 0 -5\n");
  dir.write("cells_old.txt/keep", "a folder stands in the way of the rename\n");
  const std::string answers =
      dir.file("cells.txt") + " " + dir.file("nodes.txt") + " " + dir.file("bc.txt");
  const std::string edges = dir.file("edges.txt");
  EXPECT_EXIT(runLattrix(answers, edges), ::testing::ExitedWithCode(255),
              "^Error: the cells file .*cells\\.txt cannot be renamed to .*cells_old\\.txt \\(Is "
              "a directory\\); no file is written and the input files are left as they were\n$");
}

} // namespace
