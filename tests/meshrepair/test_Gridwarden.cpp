/*
 * Tests the Gridwarden driver. It asks on the console for three input paths and three export
 * paths, reads nodes, cells and edge records, then finds misoriented cells, reverses them and
 * corrects the records. buildDriver answers the prompts through std::cin and captures std::cout
 * while the constructor runs, so each driver is built from files in a scratch folder.
 * find_left_cell is checked against a plain scan. Other tests check which records the correction
 * changes and the warnings it prints on the error stream while Globals::display is true.
 */
#include "meshrepair/Globals.hpp"
#include "meshrepair/Gridwarden.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;
using trellum::Cell;
using trellum::Gridwarden;
using trellum::Interface;
using trellum::Node;

/// Builds a driver on the files nodes.txt, cells.txt and edges.txt of `dir`, answering its six
/// prompts; the dialogue's console lines are kept in `out`.
std::unique_ptr<Gridwarden> buildDriver(const ScratchDir& dir, std::string* out = nullptr) {
  // The answers follow the prompt order: cells, nodes and edges, then the three export names.
  std::istringstream answers(dir.file("cells.txt") + "\n" + dir.file("nodes.txt") + "\n" +
                             dir.file("edges.txt") + "\nc_out.txt\nn_out.txt\ne_out.txt\n");
  std::ostringstream console;
  // Both streams are redirected only while the constructor runs and are restored before returning,
  // so later output reaches the real console.
  std::streambuf* const oldIn = std::cin.rdbuf(answers.rdbuf());
  std::streambuf* const oldOut = std::cout.rdbuf(console.rdbuf());
  auto driver = std::make_unique<Gridwarden>();
  std::cin.rdbuf(oldIn);
  std::cout.rdbuf(oldOut);
  if (out != nullptr) {
    *out = console.str();
  }
  return driver;
}

/// The cell that find_left_cell must give, by a plain scan of all cells in order.
const Cell* lastCellAlong(const std::vector<Cell>& cells, const Node* a, const Node* b) {
  // Cells with a negative value are skipped. `found` is overwritten at each match, so the last
  // cell in vector order with the directed edge a to b wins; nullptr means no cell has it.
  const Cell* found = nullptr;
  for (const Cell& cell : cells) {
    if (cell.get_orientation() < 0.0) {
      continue;
    }
    for (int i = 0; i < cell.number_of_nodes; ++i) {
      if (cell.nodes[i] == a && cell.next_node(i) == b) {
        found = &cell;
      }
    }
  }
  return found;
}

TEST(Gridwarden, TheDialogueAsksForSixPathsThenReadsTheFiles) {
  ScratchDir dir;
  // A count of 3, followed by x y z for each node; cells.txt holds one cell of three nodes;
  // edges.txt holds no records.
  dir.write("nodes.txt", "3 0 0 0 1 0 0 0 1 0");
  dir.write("cells.txt", "1 3 0 1 2");
  dir.write("edges.txt", "0");
  std::string out;
  const auto driver = buildDriver(dir, &out);
  // No prompt ends in a newline, so the six prompts run together on one console line.
  EXPECT_EQ(out, "Gridwarden can't find any input files !\n"
                 "Please provide the path to cells, nodes and boundary conditions file.\n"
                 "    Cells file path: "
                 "    Nodes file path: "
                 "    Interfaces file path: "
                 "    Export cells file path: "
                 "    Export nodes file path: "
                 "    Export interfaces file path: "
                 "Thank you. Gridwarden can now try to build itself properly!\n");
  EXPECT_EQ(driver->get_cells_export_file_path(), "c_out.txt");
  EXPECT_EQ(driver->get_nodes_export_file_path(), "n_out.txt");
  EXPECT_EQ(driver->get_interfaces_export_file_path(), "e_out.txt");
  EXPECT_EQ(driver->get_nodes().size(), 3U);
  EXPECT_EQ(driver->get_cells().size(), 1U);
  EXPECT_TRUE(driver->get_interfaces().empty());
}

TEST(Gridwarden, RecordsJoinTheListsOfTheirCellsInFileOrder) {
  ScratchDir dir;
  dir.write("nodes.txt", "4 0 0 0 1 0 0 1 1 0 0 1 0");
  dir.write("cells.txt", "2 3 0 1 2 3 0 2 3");
  // Record 1 has code 1: its second column names cell 1 but is not a right cell.
  dir.write("edges.txt", "4\n0 1 2 0 -1\n0 1 0 1 1\n1 -5 2 3 -5\n1 0 3 0 -3 2.5\n");
  const auto driver = buildDriver(dir);
  const std::vector<Interface>& records = driver->get_interfaces();
  const std::vector<Cell>& cells = driver->get_cells();
  ASSERT_EQ(records.size(), 4U);
  const std::vector<std::vector<const Interface*>> expected = {
      {&records[0], &records[1]}, {&records[0], &records[2], &records[3]}};
  for (std::size_t c = 0; c < cells.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(cells[c].interfaces.size(), expected[c].size());
    for (std::size_t k = 0; k < expected[c].size(); ++k) {
      EXPECT_EQ(cells[c].interfaces[k], expected[c][k]);
    }
  }
}

TEST(Gridwarden, FindInterfaceTakesTheFirstRecordOfTheCellInEitherDirection) {
  ScratchDir dir;
  dir.write("nodes.txt", "4 0 0 0 1 0 0 1 1 0 0 1 0");
  dir.write("cells.txt", "1 4 0 1 2 3");
  // Record 0 runs from node 1 to node 0, record 1 from node 1 to node 2; both belong to cell 0.
  dir.write("edges.txt", "2\n0 -5 1 0 -5\n0 -5 1 2 -5\n");
  const auto driver = buildDriver(dir);
  const std::vector<Node>& n = driver->get_nodes();
  const Cell* cell = &driver->get_cells()[0];
  const Interface* r = driver->get_interfaces().data();
  // The files hold one record per edge; a list given two records of one edge anyway (0-1 both
  // ways) yields the first.
  Node a(0, 0, 0, 0);
  Node b(1, 1, 0, 0);
  Node c(2, 1, 1, 0);
  // A cell built over local nodes, apart from the driver's, so that its list can be set by hand.
  Cell doubled({&a, &b, &c});
  Interface first;
  first.node1 = &b;
  first.node2 = &a;
  Interface second;
  second.node1 = &a;
  second.node2 = &b;
  doubled.interfaces = {&first, &second};
  struct Case {
    const char* what;
    const Cell* cell;
    const Node* a;
    const Node* b;
    const Interface* expected;
  };
  // Records are matched by node pointer in either direction. The cell's own centre is not a node
  // of any record, so it finds none.
  const Case cases[] = {
      {"reversed direction", cell, &n[0], &n[1], &r[0]},
      {"same direction", cell, &n[1], &n[0], &r[0]},
      {"another record", cell, &n[2], &n[1], &r[1]},
      {"no record", cell, &n[2], &n[3], nullptr},
      {"node equal in coordinates only", cell, &cell->center, &n[0], nullptr},
      {"reversed direction, first of two", &doubled, &a, &b, &first},
      {"same direction, first of two", &doubled, &b, &a, &first},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(driver->find_interface(k.cell, k.a, k.b), k.expected);
  }
}

TEST(Gridwarden, FindLeftCellGivesTheLastCellOfAFullScan) {
  // Quads and triangles on a grid, listed either way round, plus copies of some cells so that
  // several cells run along the same edge; checked before, during and after the reversals.
  std::mt19937 random(20240611);
  const int n = 6;
  std::ostringstream nodes;
  // (6 + 1) * (6 + 1) = 49 nodes at the integer points of a 6 by 6 square, node id = j * 7 + i.
  nodes << (n + 1) * (n + 1) << "\n";
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      nodes << i << " " << j << " 0\n";
    }
  }
  std::vector<std::vector<int>> cellList;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int p = j * (n + 1) + i;
      // p is the lower-left corner of the square, and the four nodes go round it
      // counter-clockwise. One square in four becomes the triangle p, p + 1, p + n + 2.
      std::vector<int> cell = {p, p + 1, p + n + 2, p + n + 1};
      if (random() % 4 == 0) {
        cell = {p, p + 1, p + n + 2};
      }
      // A random start node changes nothing of the orientation. Reversing one cell in three lists
      // it clockwise, with a negative value.
      std::rotate(cell.begin(), cell.begin() + random() % cell.size(), cell.end());
      if (random() % 3 == 0) {
        std::reverse(cell.begin(), cell.end());
      }
      cellList.push_back(cell);
    }
  }
  // Twenty copies of random cells, some reversed, so that several cells share a directed edge and
  // the last-wins rule of the scan is exercised.
  for (int k = 0; k < 20; ++k) {
    std::vector<int> copy = cellList[random() % cellList.size()];
    if (random() % 2 == 0) {
      std::reverse(copy.begin(), copy.end());
    }
    cellList.push_back(copy);
  }
  std::ostringstream cells;
  cells << cellList.size() << "\n";
  for (const auto& cell : cellList) {
    cells << cell.size();
    for (int id : cell) {
      cells << " " << id;
    }
    cells << "\n";
  }
  ScratchDir dir;
  dir.write("nodes.txt", nodes.str());
  dir.write("cells.txt", cells.str());
  dir.write("edges.txt", "0");
  const auto driver = buildDriver(dir);

  const auto checkAll = [&](const char* stage) {
    SCOPED_TRACE(stage);
    const std::vector<Cell>& all = driver->get_cells();
    const std::vector<Node>& pts = driver->get_nodes();
    int matched = 0;
    for (const Cell& cell : all) {
      for (int i = 0; i < cell.number_of_nodes; ++i) {
        const Node* a = cell.nodes[i];
        const Node* b = cell.next_node(i);
        // Both directions of every edge of every cell are asked for, matched or not.
        for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
          const Cell* expected = lastCellAlong(all, from, to);
          // Counting the matches makes the check fail if every expected value were nullptr.
          matched += expected != nullptr;
          ASSERT_EQ(driver->find_left_cell(from, to), expected)
              << "edge " << from->id << " -> " << to->id;
        }
      }
    }
    EXPECT_GT(matched, 0);
    // Random pairs of nodes, most of them not an edge and some the same node twice.
    for (int k = 0; k < 200; ++k) {
      const Node* a = &pts[random() % pts.size()];
      const Node* b = &pts[random() % pts.size()];
      ASSERT_EQ(driver->find_left_cell(a, b), lastCellAlong(all, a, b));
    }
  };

  // The list is taken once, before any reversal, and its pointers are used through every stage
  // that follows.
  const std::vector<Cell*> misoriented = driver->get_misoriented_cells();
  // More than four, so that three cells can be reversed and at least one cell stays misoriented.
  ASSERT_GT(misoriented.size(), 4U);
  checkAll("as read");
  for (std::size_t k = 0; k < 3; ++k) {
    driver->swap_cell(*misoriented[k]);
  }
  checkAll("three cells reversed");
  // Reverse one of them back: a cell that turns negative again is passed over.
  driver->swap_cell(*misoriented[0]);
  ASSERT_LT(misoriented[0]->get_orientation(), 0.0);
  checkAll("one cell reversed back");
  driver->correct_cells_orientation();
  EXPECT_TRUE(driver->get_misoriented_cells().empty());
  checkAll("all reversed");
}

TEST(Gridwarden, CorrectionSkipsANeighbourThatStaysNegativeAndWarnsOnMissingRecords) {
  // Cell 0, a triangle listed clockwise below the edge (0,0)-(4,0); cell 1 above it, listed
  // so that its value is negative both ways round (-8 as read, -0.5 reversed).
  ScratchDir dir;
  // Node 4 at (2, -2) puts cell 0 below the x axis; nodes 2 and 3 put cell 1 above it.
  dir.write("nodes.txt", "5\n0 0 0\n4 0 0\n1 2 0\n0 6 0\n2 -2 0\n");
  dir.write("cells.txt", "2\n3 0 1 4\n4 3 2 1 0\n");
  // The edge 4-0 of cell 0 has no record.
  dir.write("edges.txt", "5\n"
                         "0 1 0 1 -1\n"
                         "0 -5 1 4 -5\n"
                         "1 -2 3 2 -2\n"
                         "1 -2 2 1 -2\n"
                         "1 -2 0 3 -2\n");
  const auto driver = buildDriver(dir);
  const std::vector<Cell*> misoriented = driver->get_misoriented_cells();
  ASSERT_EQ(misoriented.size(), 2U);
  driver->correct_cells_orientation();
  EXPECT_GT(driver->get_cells()[0].get_orientation(), 0.0);
  // Cell 1 ends at -0.5, the value of its reversed order, so it is still negative.
  EXPECT_EQ(driver->get_cells()[1].get_orientation(), -0.5);

  Globals::display = true;
  testing::internal::CaptureStderr();
  // The records are corrected against the list taken before the cells were reversed.
  driver->correct_interfaces(misoriented);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "--- WARNING: Interface not found between nodes.\n" // cell 0, edge 0 -> 4
            "--- WARNING: Interface not found between nodes.\n" // cell 1, edge 0 -> 1, done
            "--- WARNING: Interfaces corrected.\n"
            "--- WARNING: Number of interfaces corrected : 5\n");

  struct Expected {
    int left;
    int right; ///< -1: none
    int node1;
    int node2;
    int code;
  };
  // Each record's two nodes are swapped from the file, and record 0 loses its right cell. All five
  // records are marked corrected, which matches the count printed.
  const Expected expected[] = {
      {0, -1, 1, 0, -1}, // cell 1 runs along 0 -> 1 but its value is negative
      {0, -1, 4, 1, -5}, {1, -1, 2, 3, -2}, {1, -1, 1, 2, -2}, {1, -1, 3, 0, -2},
  };
  const std::vector<Interface>& records = driver->get_interfaces();
  for (std::size_t k = 0; k < records.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(records[k].left_cell->id, expected[k].left);
    EXPECT_EQ(records[k].right_cell == nullptr ? -1 : records[k].right_cell->id, expected[k].right);
    EXPECT_EQ(records[k].node1->id, expected[k].node1);
    EXPECT_EQ(records[k].node2->id, expected[k].node2);
    EXPECT_EQ(records[k].code, expected[k].code);
    EXPECT_TRUE(records[k].corrected);
  }
}

TEST(Gridwarden, WarningsAreSilentWithoutDisplay) {
  ScratchDir dir;
  dir.write("nodes.txt", "3 0 0 0 0 1 0 1 0 0");
  // Nodes (0,0), (0,1), (1,0) listed in this order run clockwise, which makes the one misoriented
  // cell.
  dir.write("cells.txt", "1 3 0 1 2");
  dir.write("edges.txt", "0");
  const auto driver = buildDriver(dir);
  // With display off, the same correction calls must print nothing. Display is set back to true at
  // the end for the tests that follow.
  Globals::display = false;
  testing::internal::CaptureStderr();
  const std::vector<Cell*> misoriented = driver->get_misoriented_cells();
  ASSERT_EQ(misoriented.size(), 1U);
  driver->correct_cells_orientation();
  driver->correct_interfaces(misoriented);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Globals::display = true;
}

} // namespace
