// The mesh checks of the flow solver: the shape of each cell (distinct nodes, an area, convex,
// counter-clockwise) and cells given once.

#include "solver/CellSWE.hpp"
#include "solver/MeshChecks.hpp"
#include "solver/MeshNode.hpp"
#include "solver/SWE.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::ScratchDir;

// A cell built on `points` (x, y pairs, in this order) with setGeometry.
struct Built {
  // Owns the nodes; `list` points into this vector, so the vector must not grow once the pointers
  // are taken.
  std::vector<MeshNode> nodes;
  std::vector<MeshNode*> list;
  CellSWE cell;

  // Builds the nodes at elevation 0 in the given order, then the pointer list, then the cell
  // geometry.
  explicit Built(const std::vector<std::pair<double, double>>& points) {
    for (const auto& [x, y] : points) {
      nodes.emplace_back(x, y, 0.0);
    }
    // Pointers are taken only after every emplace_back, since a later emplace_back could move the
    // nodes and leave earlier pointers dangling.
    for (MeshNode& node : nodes) {
      list.push_back(&node);
    }
    // Id 7 is the same cell number the tests pass to the checks and expect in every message.
    cell.setGeometry(7, list.data(), static_cast<int>(list.size()));
  }
};

// Each case runs both checks on one cell; a passing case must simply return, a failing one must
// end the process with status 255 and print its message.
TEST(MeshChecks, CellAreaAndOrientation) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;
    const char* message; ///< nullptr: the cell passes
  };
  // The leading ^ anchors each expected message at the start of the child's error output.
  const char* const clockwise = "^Error: cells.txt, cell 7: the nodes of the cell are listed "
                                "clockwise; cells list their nodes counter-clockwise, and "
                                "gridwarden repairs a mesh whose cells are listed clockwise";
  const char* const flat = "^Error: cells.txt, cell 7: the cell has no area: its nodes lie on "
                           "one line";
  // The flat cases have no signed area at all, so they stop in the area check before orientation
  // is judged; four coincident nodes count as flat, not as clockwise.
  const Case cases[] = {
      {"unit square counter-clockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, nullptr},
      {"unit square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, clockwise},
      {"triangle clockwise", {{0, 0}, {0, 1}, {1, 0}}, clockwise},
      // Counter-clockwise as a polygon, though its centre (1, 1) is a node and two of its fan
      // triangles are flat.
      {"L-shaped cell", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, nullptr},
      {"three nodes on a line", {{0, 0}, {1, 0}, {2, 0}}, flat},
      {"four nodes at one place", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, flat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built b(c.points);
    // Order matters: checkCellArea runs first, so a flat cell is reported as flat and
    // checkCounterClockwise never sees it.
    const auto check = [&] {
      MeshChecks::checkCellArea(b.cell, "cells.txt", 7);
      MeshChecks::checkCounterClockwise(b.cell, "cells.txt", 7);
    };
    if (c.message == nullptr) {
      check();
    } else {
      // EXPECT_EXIT runs the checks in a child process, so the stop does not end the test binary.
      EXPECT_EXIT(check(), ::testing::ExitedWithCode(255), c.message);
    }
  }
}

// Node identity, not position, matters here: the list holds pointers into `nodes`, and
// nodes.data() is the base from which the node number in the message is counted.
TEST(MeshChecks, DistinctNodes) {
  // Twenty default nodes, enough for the longest list of twelve.
  std::vector<MeshNode> nodes(20);
  struct Case {
    std::vector<int> ids;
    int twice; ///< -1: none
  };
  // The repeat may sit anywhere: next to its twin, at the first and last place, or far apart in a
  // long list.
  const Case cases[] = {
      {{0, 1, 2, 3}, -1},
      {{0, 1, 1, 3}, 1},
      {{4, 1, 2, 4}, 4},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, -1}, // a long list, sorted to search
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3}, 3},
  };
  for (const Case& c : cases) {
    std::vector<MeshNode*> list;
    for (int id : c.ids) {
      list.push_back(&nodes[static_cast<std::size_t>(id)]);
    }
    // The list size is the trace, which tells the five cases apart only by length and the repeated
    // node.
    SCOPED_TRACE(list.size());
    if (c.twice < 0) {
      MeshChecks::checkDistinctNodes(list, nodes.data(), "cells.txt", 2);
    } else {
      EXPECT_EXIT(MeshChecks::checkDistinctNodes(list, nodes.data(), "cells.txt", 2),
                  ::testing::ExitedWithCode(255),
                  "^Error: cells.txt, cell 2: node " + std::to_string(c.twice) +
                      " is listed twice; a cell lists each of its nodes once");
    }
  }
}

// The threadsafe style makes each death test re-run the test binary in the child instead of
// forking the current process as it is.
TEST(MeshChecks, ConvexCells) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Parentheses are escaped because the expected message is a regular expression.
  const char* const cross = "^Error: cells.txt, cell 7: the sides of the cell cross: its side from "
                            "node 0 to node 1 crosses its side from node 2 to node 3; a cell lists "
                            "its nodes in order around its boundary \\(cells are counted from 0\\)";
  // The `.*` skips the middle of the message, which this test does not pin down.
  const auto reflex = [](int node) {
    return "^Error: cells.txt, cell 7: the cell is not convex: at node " + std::to_string(node) +
           " its boundary turns the other way than the cell goes round; the method needs convex "
           "cells .*, so split this cell into triangles \\(cells are counted from 0\\)";
  };
  // The trailing `\n$` requires the message to end right after its last sentence.
  const auto flat = [](int node, const char* distance, int from, int to, const char* length) {
    return "^Error: cells.txt, cell 7: the cell has almost no area: its nodes lie nearly on one "
           "line: node " +
           std::to_string(node) + " is " + distance + " m off the line through nodes " +
           std::to_string(from) + " and " + std::to_string(to) + ", which are " + length +
           " m apart; a cell needs an area \\(cells are counted from 0\\)\n$";
  };
  // A 1e-12 m offset on 1 m sides must be taken as rounding and pass, while 1e-9 must be reported
  // as a reflex turn.
  const double r = 1e-12; // far below the rounding allowance of a turn between sides of 1 m
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;
    std::string message; ///< empty: the cell passes
  };
  // Worked offsets: in the first sliver, node 1 at (1, 0) lies |2 * 0 - 1e-10 * 1| / 2 = 5e-11 off
  // the line from (0, 0) to (2, 1e-10). The rectangle of 1e-10 m over 10 m is flat, while 1 mm
  // over 10 m and a thin triangle 1e-6 m high over 2 m both pass.
  const Case cases[] = {
      {"square counter-clockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, ""},
      {"square clockwise (the orientation is judged elsewhere)",
       {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
       ""},
      {"triangle clockwise", {{0, 0}, {0, 1}, {1, 0}}, ""},
      {"three nodes on one line", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, ""},
      {"three nodes on one line, clockwise", {{0, 2}, {2, 2}, {2, 0}, {1, 0}, {0, 0}}, ""},
      {"a node off the line by rounding", {{0, 0}, {1, r}, {2, 0}, {2, 2}, {0, 2}}, ""},
      {"a node off the line by rounding, the other way",
       {{0, 0}, {1, -r}, {2, 0}, {2, 2}, {0, 2}},
       ""},
      {"a node off the line beyond rounding",
       {{0, 0}, {1, 1e-9}, {2, 0}, {2, 2}, {0, 2}},
       reflex(1)},
      {"regular hexagon",
       {{2, 0},
        {1, 1.7320508075688772},
        {-1, 1.7320508075688772},
        {-2, 0},
        {-1, -1.7320508075688772},
        {1, -1.7320508075688772}},
       ""},
      {"dart", {{10, 0}, {20, 0}, {20, 10}, {17, 5}}, reflex(3)},
      {"dart clockwise", {{17, 5}, {20, 10}, {20, 0}, {10, 0}}, reflex(0)},
      {"L-shaped cell", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, reflex(3)},
      {"turn straight back along a side", {{0, 0}, {4, 0}, {2, 0}, {2, 2}}, reflex(1)},
      // Slivers: a triangle turns the same way at every node, so a turn judged otherwise is
      // rounding. Node 1 lies 1e-10 * 1 / 2 off the line from node 0 to node 2.
      {"sliver triangle, its third node 1e-10 m off the line through the others",
       {{0, 0}, {1, 0}, {2, 1e-10}},
       flat(1, "5e-11", 0, 2, "2")},
      {"sliver triangle clockwise", {{0, 0}, {2, 1e-10}, {1, 0}}, flat(2, "5e-11", 0, 1, "2")},
      {"sliver triangle, its third node 1e-10 m above the middle of a side",
       {{0, 0}, {2, 0}, {1, 1e-10}},
       flat(2, "1e-10", 0, 1, "2")},
      {"thin triangle, far above the rounding", {{0, 0}, {2, 0}, {1, 1e-6}}, ""},
      {"four nodes nearly on one line",
       {{0, 0}, {1, 0}, {2, 0}, {1, r}},
       flat(3, "1e-12", 0, 2, "2")},
      // Right angles at every corner, but the width is lost beside the length: the nodes lie
      // within 1e-10 times the length of the line through nodes 0 and 1 (10 m, as long as the
      // diagonal once rounded).
      {"rectangle 10 m by 1e-16 m",
       {{0, 0}, {10, 0}, {10, 1e-16}, {0, 1e-16}},
       flat(2, "1e-16", 0, 1, "10")},
      {"rectangle 10 m by 1e-10 m",
       {{0, 0}, {10, 0}, {10, 1e-10}, {0, 1e-10}},
       flat(2, "1e-10", 0, 1, "10")},
      {"rectangle 10 m by 1 mm", {{0, 0}, {10, 0}, {10, 1e-3}, {0, 1e-3}}, ""},
      {"bow-tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, cross},
      // Every turn the same way, but the boundary goes round twice.
      {"five-pointed star",
       {{0, 1},
        {-0.5877852522924731, -0.8090169943749475},
        {0.9510565162951535, 0.3090169943749474},
        {-0.9510565162951535, 0.3090169943749474},
        {0.5877852522924731, -0.8090169943749475}},
       cross},
  };
  // Each case builds a fresh cell, so no state carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built b(c.points);
    if (c.message.empty()) {
      // checkConvex gets the node array too, so its messages can name nodes by their index in it.
      MeshChecks::checkConvex(b.cell, b.nodes.data(), "cells.txt", 7);
    } else {
      EXPECT_EXIT(MeshChecks::checkConvex(b.cell, b.nodes.data(), "cells.txt", 7),
                  ::testing::ExitedWithCode(255), c.message);
    }
  }
}

// A repeated cell is the same nodes in the same cyclic order from any starting node; a cell on a
// subset of another's nodes is no repeat.
TEST(MeshChecks, CellsGivenOnce) {
  // Threadsafe death tests re-run the binary in the child, so each child writes and reads its own
  // scratch files.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The nodes of two unit squares side by side: 0 1 2 along y = 0, 3 4 5 along y = 1.
  struct Case {
    const char* what;
    const char* cells;
    const char* message; ///< nullptr: the cells pass
  };
  // In the third case, cell 2 `4 4 3 0 1` is cell 1 `0 1 4 3` started two nodes later, and cell 3
  // repeats cell 0 as well; only the first repeat in file order, cell 2, is named.
  const Case cases[] = {
      {"two cells", "2\n4 0 1 4 3\n4 1 2 5 4\n", nullptr},
      {"one cell twice", "3\n4 0 1 4 3\n4 1 2 5 4\n4 1 2 5 4\n",
       "^Error: cells.txt, cell 2: the cell lists the same nodes as cell 1, in the same order "
       "around it; each cell of the mesh is given once \\(cells are counted from 0\\)"},
      {"one cell twice, from another node", "3\n4 1 2 5 4\n4 0 1 4 3\n4 5 4 1 2\n",
       "^Error: cells.txt, cell 2: the cell lists the same nodes as cell 0"},
      {"the first repeat in file order is named", "4\n4 1 2 5 4\n4 0 1 4 3\n4 4 3 0 1\n4 2 5 4 1\n",
       "^Error: cells.txt, cell 2: the cell lists the same nodes as cell 1,"},
      {"a triangle on the nodes of a square", "2\n4 0 1 4 3\n3 0 1 4\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scratch folder and model per case keep the files and cells of one case from reaching
    // the next.
    ScratchDir dir;
    gridmesh::Grid grid;
    grid.nx = 2;
    grid.ny = 1;
    // The grid of 2 x 1 cells writes six nodes, 0 1 2 along y = 0 and 3 4 5 along y = 1, which the
    // cell records index.
    dir.write("nodes.txt", grid.nodesText());
    dir.write("cells.txt", c.cells);
    SWE m;
    gridmesh::readNodes(m, dir.file("nodes.txt"));
    gridmesh::readCells(m, dir.file("cells.txt"));
    if (c.message == nullptr) {
      MeshChecks::checkCellsOnce(m, "cells.txt");
    } else {
      EXPECT_EXIT(MeshChecks::checkCellsOnce(m, "cells.txt"), ::testing::ExitedWithCode(255),
                  c.message);
    }
  }
}

} // namespace
