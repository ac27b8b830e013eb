// The mesh checks of the flow solver: the shape of each cell (distinct nodes, an area,
// counter-clockwise).

#include "solver/CellSWE.hpp"
#include "solver/MeshChecks.hpp"
#include "solver/MeshNode.hpp"
#include "solver/SWE.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// A cell built on `points` (x, y pairs, in this order) with setGeometry.
struct Built {
  std::vector<MeshNode> nodes;
  std::vector<MeshNode*> list;
  CellSWE cell;

  explicit Built(const std::vector<std::pair<double, double>>& points) {
    for (const auto& [x, y] : points) {
      nodes.emplace_back(x, y, 0.0);
    }
    for (MeshNode& node : nodes) {
      list.push_back(&node);
    }
    cell.setGeometry(7, list.data(), static_cast<int>(list.size()));
  }
};

TEST(MeshChecks, CellAreaAndOrientation) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;
    const char* message; ///< nullptr: the cell passes
  };
  const char* const clockwise = "^Error: cells.txt, cell 7: the nodes of the cell are listed "
                                "clockwise; cells list their nodes counter-clockwise, and "
                                "gridwarden repairs a mesh whose cells are listed clockwise";
  const char* const flat = "^Error: cells.txt, cell 7: the cell has no area: its nodes lie on "
                           "one line";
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
    const auto check = [&] {
      MeshChecks::checkCellArea(b.cell, "cells.txt", 7);
      MeshChecks::checkCounterClockwise(b.cell, "cells.txt", 7);
    };
    if (c.message == nullptr) {
      check();
    } else {
      EXPECT_EXIT(check(), ::testing::ExitedWithCode(255), c.message);
    }
  }
}

TEST(MeshChecks, DistinctNodes) {
  std::vector<MeshNode> nodes(20);
  struct Case {
    std::vector<int> ids;
    int twice; ///< -1: none
  };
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

} // namespace
