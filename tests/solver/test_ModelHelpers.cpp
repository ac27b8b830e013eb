// The mesh readers' helpers of ModelHelpers: the growing pointer arrays of an input of unknown
// size and the reading of the cells into a model.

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
