// The mesh readers' helpers of ModelHelpers: the growing pointer arrays of an input of unknown
// size and the checks of a cell (distinct nodes, an area, counter-clockwise order).

#include "solver/CellSWE.hpp"
#include "solver/MeshNode.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/SWE.hpp"
#include "tests/support/TestSupport.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;

TEST(ModelHelpers, GrowSlotsDoublesKeepsTheEntriesAndNeverPassesTheTotal) {
  struct Case {
    int size;
    int total;
    int grown;
  };
  const Case cases[] = {
      {0, 3, 3},
      {0, 2000000000, utils::kFirstRoom},
      {utils::kFirstRoom, 2000000000, 2 * utils::kFirstRoom},
      {utils::kFirstRoom, utils::kFirstRoom + 5, utils::kFirstRoom + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " of " + std::to_string(c.total));
    int marks[2] = {1, 2};
    int** slots = c.size > 0 ? new int*[static_cast<std::size_t>(c.size)]() : nullptr;
    if (c.size > 0) {
      slots[0] = &marks[0];
      slots[c.size - 1] = &marks[1];
    }
    int size = c.size;
    ModelHelpers::growSlots(slots, size, c.total);
    ASSERT_EQ(size, c.grown);
    if (c.size > 0) {
      EXPECT_EQ(slots[0], &marks[0]);
      EXPECT_EQ(slots[c.size - 1], &marks[1]);
    }
    for (int i = c.size; i < size; i += 997) {
      EXPECT_EQ(slots[i], nullptr);
    }
    EXPECT_EQ(slots[size - 1], nullptr);
    delete[] slots;
  }
}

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

TEST(ModelHelpers, CellChecks) {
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
      ModelHelpers::checkCellArea(b.cell, "cells.txt", 7);
      ModelHelpers::checkCounterClockwise(b.cell, "cells.txt", 7);
    };
    if (c.message == nullptr) {
      check();
    } else {
      EXPECT_EXIT(check(), ::testing::ExitedWithCode(255), c.message);
    }
  }
}

TEST(ModelHelpers, DistinctNodes) {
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
      ModelHelpers::checkDistinctNodes(list, nodes.data(), "cells.txt", 2);
    } else {
      EXPECT_EXIT(ModelHelpers::checkDistinctNodes(list, nodes.data(), "cells.txt", 2),
                  ::testing::ExitedWithCode(255),
                  "^Error: cells.txt, cell 2: node " + std::to_string(c.twice) +
                      " is listed twice; a cell lists each of its nodes once");
    }
  }
}

TEST(ModelHelpers, CellsOfAnInputOfUnknownSizeGrowAsTheyArrive) {
  // Left null by the reader, the cell array is made by buildCells as the records arrive.
  ScratchDir dir;
  dir.write("cells.txt", "4 0 1 4 3\n4 1 2 5 4\n");
  SWE m;
  m.nNodes = 6;
  m.nodes = new MeshNode[6];
  const double xy[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  for (int i = 0; i < 6; ++i) {
    m.nodes[i].SetNode(xy[i][0], xy[i][1], 0.0);
  }
  m.nCells = 2;
  m.cells = nullptr;
  m.inputName = dir.file("cells.txt");
  std::ifstream in(dir.file("cells.txt"));
  m.buildCells(in);
  ASSERT_EQ(m.nCells, 2);
  ASSERT_NE(m.cells, nullptr);
  for (int j = 0; j < 2; ++j) {
    ASSERT_NE(m.cells[j], nullptr);
    EXPECT_EQ(m.cells[j]->id, j);
    EXPECT_EQ(m.cells[j]->area, 1.0);
    EXPECT_EQ(m.cells[j]->nodes[0], &m.nodes[j]);
  }
}

} // namespace
