/*
 * Checks the text formats of the nodes, cells and interfaces files written by the writer
 * functions, their console confirmations and their failure exits. Each test writes into a fresh
 * ScratchDir and compares the whole file text, so the count line, spacing and every trailing space
 * count. Quiet switches Globals::display off for a test's lifetime. The last tests check that
 * write_mesh_files replaces all three files together and stops the process, naming the file, when
 * one cannot be created.
 */
#include "meshrepair/Globals.hpp"
#include "meshrepair/writer.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;
using trellum::Cell;
using trellum::Interface;
using trellum::Node;

/// Keeps the writers' confirmations off the console while the formats are checked.
struct Quiet {
  Quiet() { Globals::display = false; }
  // Sets display back to true rather than to the value found on entry;
  // ConfirmationsFollowTheDisplaySwitch restores the same value.
  ~Quiet() { Globals::display = true; }
};

TEST(MeshRepairWriter, NodeLinesUseFixedDecimalsOnlyForLargeX) {
  const Quiet quiet;
  struct Case {
    const char* what;
    Node node;
    const char* line;
  };
  // Every expected line ends in a space, because each value is followed by one.
  const Case cases[] = {
      {"x = 1234.5: the whole line in fixed notation", Node(0, 1234.5, 0.5, 12.25),
       "1234.500 0.500 12.250 "},
      {"only x is tested", Node(0, 12.3456789, 123456.789, 0.0), "12.3457 123457 0 "},
      {"x = 999.5 stays in the default notation", Node(0, 999.5, 1.0, 2.0), "999.5 1 2 "},
      {"x = -2500: the magnitude counts", Node(0, -2500.0, 3.25, 0.1), "-2500.000 3.250 0.100 "},
      {"x = 1000 is the first fixed value", Node(0, 1000.0, -1.0, 0.0), "1000.000 -1.000 0.000 "},
      {"log10 just below 3 rounds in the default notation", Node(0, 999.9999999, 0.0, 0.0),
       "1000 0 0 "},
      {"x = 0 stays in the default notation", Node(0, 0.0, 123456.789, 1.0), "0 123457 1 "},
      {"small x", Node(0, 0.001, 12345678.0, -0.1234567), "0.001 1.23457e+07 -0.123457 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no file from an earlier case can pass for this one.
    ScratchDir dir;
    writer::write_nodes_file(dir.file("nodes.txt"), {c.node});
    EXPECT_EQ(dir.read("nodes.txt"), std::string("1\n") + c.line + "\n");
  }
}

// A fixed-notation line followed by a default one (1234.500, then 12.3457 0.5 2) shows that the
// stream's notation does not carry over from one node to the next.
TEST(MeshRepairWriter, EachNodeLineIsTestedAfresh) {
  const Quiet quiet;
  ScratchDir dir;
  const std::vector<Node> nodes = {Node(0, 1234.5, 0.5, 12.25), Node(1, 12.3456789, 0.5, 2.0),
                                   Node(2, -2500.0, 1.0, 1.0), Node(3, 0.0, 0.1234567, 3.0)};
  writer::write_nodes_file(dir.file("nodes.txt"), nodes);
  EXPECT_EQ(dir.read("nodes.txt"), "4\n"
                                   "1234.500 0.500 12.250 \n"
                                   "12.3457 0.5 2 \n"
                                   "-2500.000 1.000 1.000 \n"
                                   "0 0.123457 3 \n");
}

TEST(MeshRepairWriter, EmptyListsGiveTheCountLineAlone) {
  const Quiet quiet;
  ScratchDir dir;
  writer::write_nodes_file(dir.file("nodes.txt"), {});
  writer::write_cells_file(dir.file("cells.txt"), {});
  writer::write_interfaces_file(dir.file("edges.txt"), {});
  EXPECT_EQ(dir.read("nodes.txt"), "0\n");
  EXPECT_EQ(dir.read("cells.txt"), "0\n");
  EXPECT_EQ(dir.read("edges.txt"), "0\n");
}

// Each line is the node count, then the node ids, taken from the Node objects in the vector's
// present order. Reversing cell 1's list therefore gives 2 7 3 10. The empty cell 2 gives the line
// "0 ".
TEST(MeshRepairWriter, CellLinesListNodeIdsInTheCurrentOrder) {
  const Quiet quiet;
  ScratchDir dir;
  std::vector<Node> nodes;
  for (int k = 0; k < 12; ++k) {
    nodes.emplace_back(k, static_cast<double>(k), 0.0, 0.0);
  }
  std::vector<Cell> cells = {Cell(0, {&nodes[0], &nodes[1], &nodes[11]}),
                             Cell(1, {&nodes[10], &nodes[3], &nodes[7], &nodes[2]}), Cell(2, {})};
  // Done after construction, so the expected line shows that the writer reads the list as it
  // stands now.
  std::reverse(cells[1].nodes.begin(), cells[1].nodes.end());
  writer::write_cells_file(dir.file("cells.txt"), cells);
  EXPECT_EQ(dir.read("cells.txt"), "3\n"
                                   "3 0 1 11 \n"
                                   "4 2 7 3 10 \n"
                                   "0 \n");
}

// A record line is left cell id, right cell id, node1 id, node2 id, code, then the boundary value
// for -3 and -4 or the file name for -33 and -44. When right_cell is null, the code takes the
// right cell's place, as in 3 -5 10 11 -5.
TEST(MeshRepairWriter, InterfaceLinesPutTheCodeWhereThereIsNoRightCell) {
  const Quiet quiet;
  struct Case {
    const char* what;
    int code;
    bool hasRight;
    double value;
    const char* file;
    const char* line;
  };
  const Case cases[] = {
      {"interior edge", -1, true, 0.0, "", "3 7 10 11 -1 "},
      {"interior edge left without a right cell", -1, false, 0.0, "", "3 -1 10 11 -1 "},
      {"wall", -5, false, 0.0, "", "3 -5 10 11 -5 "},
      {"interior flux code 1", 1, false, 0.0, "", "3 1 10 11 1 "},
      {"transmissive", -2, false, 0.0, "", "3 -2 10 11 -2 "},
      {"imposed discharge, six significant digits", -3, false, 0.1234567, "",
       "3 -3 10 11 -3 0.123457 "},
      {"imposed level, no fixed notation", -4, false, 1234.5, "", "3 -4 10 11 -4 1234.5 "},
      {"tiny value", -3, false, 1e-7, "", "3 -3 10 11 -3 1e-07 "},
      {"boundary corrected with a cell across", -5, true, 0.0, "", "3 7 10 11 -5 "},
      {"hydrograph", -33, false, 0.0, "meshes/hyd.txt", "3 -33 10 11 -33 meshes/hyd.txt "},
      {"limnigraph", -44, false, 0.0, "lim.txt", "3 -44 10 11 -44 lim.txt "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::vector<Node> nodes;
    for (int k = 0; k < 12; ++k) {
      nodes.emplace_back(k, static_cast<double>(k), 0.0, 0.0);
    }
    std::vector<Cell> cells;
    for (int k = 0; k < 8; ++k) {
      cells.emplace_back(k, std::vector<Node*>{});
    }
    // Ids written are the ids given to the Cell and Node constructors: cells[3] writes 3,
    // nodes[10] writes 10.
    Interface record;
    record.code = c.code;
    record.left_cell = &cells[3];
    record.right_cell = c.hasRight ? &cells[7] : nullptr;
    record.node1 = &nodes[10];
    record.node2 = &nodes[11];
    record.boundary_value = c.value;
    record.boundary_file = c.file;
    writer::write_interfaces_file(dir.file("edges.txt"), {record});
    EXPECT_EQ(dir.read("edges.txt"), std::string("1\n") + c.line + "\n");
  }
}

// The cells confirmation is followed by an empty line. The files themselves are written whatever
// display is set to.
TEST(MeshRepairWriter, ConfirmationsFollowTheDisplaySwitch) {
  struct Case {
    bool display;
    const char* expected; ///< "@" stands for the folder
  };
  const Case cases[] = {
      {true, "New node file created with swapped nodes description in file: @/n.txt\n"
             "New cell file created with swapped nodes description in file: @/c.txt\n"
             "\n"
             "New interfaces file created with correction in file: @/e.txt\n"},
      {false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    ScratchDir dir;
    Globals::display = c.display;
    testing::internal::CaptureStdout();
    writer::write_nodes_file(dir.file("n.txt"), {Node(0, 1.0, 2.0, 3.0)});
    writer::write_cells_file(dir.file("c.txt"), {});
    writer::write_interfaces_file(dir.file("e.txt"), {});
    const std::string out = testing::internal::GetCapturedStdout();
    // Restored before any expectation can fail, so later tests start with display on.
    Globals::display = true;
    std::string expected = c.expected;
    // Every @ in the template is replaced by the scratch folder's path.
    for (auto at = expected.find('@'); at != std::string::npos; at = expected.find('@')) {
      expected.replace(at, 1, dir.path().string());
    }
    EXPECT_EQ(out, expected);
    // The files are written the same either way.
    EXPECT_EQ(dir.read("n.txt"), "1\n1 2 3 \n");
  }
}

// The threadsafe style re-runs the test binary for the child instead of only forking. The ^...$
// pattern requires the child's stderr to be exactly this one error line.
TEST(MeshRepairWriter, AFileThatCannotBeCreatedStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(writer::write_nodes_file("no_such_dir/n.txt", {Node()}),
              ::testing::ExitedWithCode(255),
              "^Error: cannot write the nodes file no_such_dir/n\\.txt \\(No such file or "
              "directory\\); no file is written and the input files are left as they were\\.\n$");
}

// n.txt already exists here, so this test also checks that the set replaces an existing file.
TEST(MeshRepairWriter, TheThreeFilesArePutInPlaceTogether) {
  ScratchDir dir;
  dir.write("n.txt", "former nodes\n");
  const std::vector<Node> nodes = {Node(0, 1.0, 2.0, 3.0)};
  testing::internal::CaptureStdout();
  writer::write_mesh_files(dir.file("n.txt"), nodes, dir.file("c.txt"), {}, dir.file("e.txt"), {});
  // The confirmations come once all three are in place.
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "New node file created with swapped nodes description in file: " + dir.file("n.txt") +
          "\nNew cell file created with swapped nodes description in file: " + dir.file("c.txt") +
          "\n\nNew interfaces file created with correction in file: " + dir.file("e.txt") + "\n");
  EXPECT_EQ(dir.read("n.txt"), "1\n1 2 3 \n");
  EXPECT_EQ(dir.read("c.txt"), "0\n");
  EXPECT_EQ(dir.read("e.txt"), "0\n");
  // No temporary file is left beside them.
  std::vector<std::string> names;
  // Listing the folder shows that only the three named files remain after the set is written.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"c.txt", "e.txt", "n.txt"}));
}

// The cells file is the one that cannot be created, so the message must name it rather than the
// nodes file. Only the start of the message is matched.
TEST(MeshRepairWriter, ASetWithAFileThatCannotBeCreatedStopsNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  EXPECT_EXIT(writer::write_mesh_files(dir.file("n.txt"), {Node()}, dir.file("no/c.txt"), {},
                                       dir.file("e.txt"), {}),
              ::testing::ExitedWithCode(255),
              "^Error: cannot write the cells file .*/no/c\\.txt \\(No such file or "
              "directory\\); no file is written");
}

} // namespace
