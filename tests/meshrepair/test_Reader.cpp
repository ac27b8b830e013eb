/*
 * Tests utils::Reader, which opens a mesh text file, takes the record count from its first token,
 * and then returns one node, cell or interface for each get_next_* call. The three helpers below
 * read a whole file into a vector in file order. Cells hold pointers into the nodes vector, and
 * interfaces hold pointers into both the nodes and the cells, so nodes must be read first, cells
 * next and interfaces last. SmallMesh supplies fixed nodes and cells for the cell and interface
 * reads. The death tests check that malformed input ends the process with status 255 and a message
 * naming the file and, where there is one, the record.
 */
#include "meshrepair/Reader.hpp"
#include "tests/support/TestSupport.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;
using trellum::Cell;
using trellum::Interface;
using trellum::Node;

// Reads every node in file order, with the file's own count bounding the loop. Reserving that
// count first means the push_back calls never reallocate the vector. Each node's id is its
// position in the file, as the layout test checks.
std::vector<Node> readNodes(const std::string& path) {
  utils::Reader reader(path);
  std::vector<Node> nodes;
  nodes.reserve(reader.get_number_of_elements());
  for (int k = 0; k < reader.get_number_of_elements(); ++k) {
    nodes.push_back(reader.get_next_node(3));
  }
  return nodes;
}

// Builds the cells of a file, each holding pointers to elements of nodes. The caller's vector must
// therefore outlive the cells and must not be resized afterwards.
std::vector<Cell> readCells(const std::string& path, std::vector<Node>& nodes) {
  utils::Reader reader(path);
  std::vector<Cell> cells;
  cells.reserve(reader.get_number_of_elements());
  for (int k = 0; k < reader.get_number_of_elements(); ++k) {
    cells.push_back(reader.get_next_cell(nodes));
  }
  return cells;
}

// Reads the interfaces, which hold pointers into both vectors given. Their indices are checked
// against those vectors' sizes, so both must be complete before the call: SmallMesh gives the
// ranges (0..3) for nodes and (0..1) for cells seen in the death tests.
std::vector<Interface> readInterfaces(const std::string& path, std::vector<Node>& nodes,
                                      std::vector<Cell>& cells) {
  utils::Reader reader(path);
  std::vector<Interface> interfaces;
  for (int k = 0; k < reader.get_number_of_elements(); ++k) {
    interfaces.push_back(reader.get_next_interface(nodes, cells));
  }
  return interfaces;
}

/// Four nodes at the corners of the unit square and two cells on them.
struct SmallMesh {
  // nodes is declared before cells, so it is built first and the addresses taken just below refer
  // to live elements.
  std::vector<Node> nodes{Node(0, 0, 0, 0), Node(1, 1, 0, 0), Node(2, 1, 1, 0), Node(3, 0, 1, 0)};
  // Cell 0 runs 0-1-2 and cell 1 runs 0-2-3, both counter-clockwise and sharing the diagonal 0-2.
  // An interface must name two nodes that follow each other in its first cell, such as 2 then 3
  // for cell 1, or 3 then 0 wrapping round.
  std::vector<Cell> cells{Cell(0, {&nodes[0], &nodes[1], &nodes[2]}),
                          Cell(1, {&nodes[0], &nodes[2], &nodes[3]})};
};

// Tokens are read whitespace by whitespace whatever the line breaks. In the second case the count
// 2 is followed by 1 2 3 and 4 5 6 spread over three lines, giving nodes (1,2,3) and (4,5,6). Only
// count times three tokens are consumed, so text after the last record is never checked.
TEST(MeshRepairReader, ReadsNodesWhateverTheLayout) {
  struct Case {
    const char* what;
    const char* content;
    std::vector<std::vector<double>> expected;
  };
  const Case cases[] = {
      {"one record per line", "2\n0 0 1\n1.5 -2e3 .25\n", {{0, 0, 1}, {1.5, -2000, 0.25}}},
      {"records across lines and sharing a line", "2 1\n2 3 4 5\n6", {{1, 2, 3}, {4, 5, 6}}},
      {"tabs, signs and exponents", "1\t+1.5\t-0.5E1\t7.", {{1.5, -5, 7}}},
      {"tokens after the last record are never read", "1 1 2 3 not a number", {{1, 2, 3}}},
      {"count 0", "0 1 2 3", {}},
  };
  // Each case gets its own scratch folder, so no case sees another case's file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("nodes.txt", c.content);
    const std::vector<Node> nodes = readNodes(dir.file("nodes.txt"));
    // ASSERT stops the case here, before the loop below could index past the end of expected.
    ASSERT_EQ(nodes.size(), c.expected.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      // Ids come from record positions; the file has no id column.
      EXPECT_EQ(nodes[k].id, static_cast<int>(k));
      EXPECT_EQ(nodes[k].x, c.expected[k][0]);
      EXPECT_EQ(nodes[k].y, c.expected[k][1]);
      EXPECT_EQ(nodes[k].z, c.expected[k][2]);
    }
  }
}

// Cells keep pointers to the caller's own node objects, in the order their indices appear in the
// record, rather than copies of the nodes.
TEST(MeshRepairReader, CellsReferToTheNodesReadInFileOrder) {
  ScratchDir dir;
  SmallMesh mesh;
  // The file announces 3 cells, each a node count followed by that many indices. Cell 1, "4 3",
  // continues onto the next line with 2 1 0, and cell 2 repeats node 0 three times.
  dir.write("cells.txt", "3\n3 0 1 2\n4 3\n2 1 0 3 0 0 0\n");
  const std::vector<Cell> cells = readCells(dir.file("cells.txt"), mesh.nodes);
  ASSERT_EQ(cells.size(), 3U);
  const std::vector<std::vector<int>> expected = {{0, 1, 2}, {3, 2, 1, 0}, {0, 0, 0}};
  for (std::size_t k = 0; k < cells.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cells[k].id, static_cast<int>(k));
    // number_of_nodes is stored beside the nodes vector and must agree with its size.
    EXPECT_EQ(cells[k].number_of_nodes, static_cast<int>(expected[k].size()));
    ASSERT_EQ(cells[k].nodes.size(), expected[k].size());
    for (std::size_t i = 0; i < expected[k].size(); ++i) {
      EXPECT_EQ(cells[k].nodes[i], &mesh.nodes[expected[k][i]]);
    }
  }
  // Built with its centre and orientation value: (0,0), (1,0), (1,1) about (2/3, 1/3) closes
  // counter-clockwise; the reversed square turns clockwise; three times the same node has no
  // area.
  EXPECT_GT(cells[0].get_orientation(), 0.0);
  EXPECT_LT(cells[1].get_orientation(), 0.0);
  EXPECT_EQ(cells[2].get_orientation(), 0.0);
}

// A record holds the first cell, a second column, two node indices and a code. Codes -3 and -4 add
// a number, and codes -33 and -44 add a time-series file name. The second column becomes the
// second cell only when the code is -1; for every other code it is dropped.
TEST(MeshRepairReader, InterfaceRecordsTakeTheirSecondCellOnlyForCodeMinusOne) {
  struct Case {
    const char* what;
    const char* record;
    int code;
    int left;
    int right; ///< -1: none
    int node1;
    int node2;
    double value;
    const char* file; ///< "@" stands for the folder of the interfaces file
  };
  // In the limnigraph case the second column is 7, past the two cells of SmallMesh. It still reads
  // because the column is never checked when the code is not -1.
  const Case cases[] = {
      {"interior edge", "0 1 0 2 -1", -1, 0, 1, 0, 2, 0.0, ""},
      {"wall: the second column is dropped", "1 0 2 3 -5", -5, 1, -1, 2, 3, 0.0, ""},
      {"interior flux code 1 names no second cell", "0 1 0 2 1", 1, 0, -1, 0, 2, 0.0, ""},
      {"transmissive", "1 -2 3 0 -2", -2, 1, -1, 3, 0, 0.0, ""},
      {"imposed discharge", "0 -3 1 2 -3 0.1234567", -3, 0, -1, 1, 2, 0.1234567, ""},
      {"imposed level", "0 -4 1 2 -4 -2.5e1", -4, 0, -1, 1, 2, -25.0, ""},
      {"hydrograph", "0 -33 0 1 -33 hyd.txt", -33, 0, -1, 0, 1, 0.0, "@/hyd.txt"},
      {"limnigraph, a long name kept whole",
       "1 7 3 0 -44 a_limnigraph_name_that_is_longer_than_fifty_nine_characters_in_all.txt", -44, 1,
       -1, 3, 0, 0.0, "@/a_limnigraph_name_that_is_longer_than_fifty_nine_characters_in_all.txt"},
      {"record across lines", "0\n1 0\n2\n-1", -1, 0, 1, 0, 2, 0.0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    SmallMesh mesh;
    // Each file holds a count of 1 followed by the single record, so exactly one interface must
    // come back.
    dir.write("edges.txt", std::string("1\n") + c.record + "\n");
    const std::vector<Interface> records =
        readInterfaces(dir.file("edges.txt"), mesh.nodes, mesh.cells);
    ASSERT_EQ(records.size(), 1U);
    const Interface& r = records[0];
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.left_cell, &mesh.cells[c.left]);
    // The second cell is null for every record whose code is not -1.
    EXPECT_EQ(r.right_cell, c.right < 0 ? nullptr : &mesh.cells[c.right]);
    EXPECT_EQ(r.node1, &mesh.nodes[c.node1]);
    EXPECT_EQ(r.node2, &mesh.nodes[c.node2]);
    EXPECT_EQ(r.boundary_value, c.value);
    std::string file = c.file;
    // A leading @ is replaced by the scratch folder. An empty expected name stays empty, because
    // records without a time series keep no file name.
    if (!file.empty() && file[0] == '@') {
      file.replace(0, 1, dir.path().string());
    }
    EXPECT_EQ(r.boundary_file, file);
    // A freshly read interface is never marked as corrected.
    EXPECT_FALSE(r.corrected);
  }
}

// The time-series name is joined to the folder part of the path exactly as the reader was given
// it, not to an absolute path. A backslash counts as a separator, the join always uses '/', and a
// bare file name gets no prefix at all.
TEST(MeshRepairReader, TimeSeriesNamesTakeTheFolderOfTheInterfacesFile) {
  struct Case {
    const char* what;
    const char* path; ///< relative to the working directory
    const char* expected;
  };
  const Case cases[] = {
      {"in a folder", "meshes/edges.txt", "meshes/hyd.txt"},
      {"in a nested folder", "a/b/edges.txt", "a/b/hyd.txt"},
      {"backslash separator", "meshes\\edges.txt", "meshes/hyd.txt"},
      {"bare file name: the word alone", "edges.txt", "hyd.txt"},
  };
  // Relative paths resolve against the working directory, so it is saved here and put back after
  // each read.
  const auto cwd = std::filesystem::current_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    SmallMesh mesh;
    dir.write(c.path, "1 0 -33 0 1 -33 hyd.txt");
    // The file is opened by the relative path alone, which makes the reader's view of the folder
    // the relative one.
    std::filesystem::current_path(dir.path());
    const std::vector<Interface> records = readInterfaces(c.path, mesh.nodes, mesh.cells);
    // The working directory is restored before the ASSERT below, so a failing case cannot leave
    // the process inside a scratch folder that is deleted when dir goes out of scope.
    std::filesystem::current_path(cwd);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].boundary_file, c.expected);
  }
}

// Each case writes bad.txt and expects the reading process to exit with status 255 and a message
// matching a regex, which is why dots and parentheses are escaped. Most patterns may match
// anywhere in stderr, but the two anchored with ^Error: and \n$ fix the whole output. Records
// count from 0: in "2 3 0 1 2 2 0 1", the second cell is number 1, and it is rejected because it
// announces only 2 nodes.
TEST(MeshRepairReaderDeathTest, MalformedFilesStopNamingTheFileAndTheRecord) {
  // The threadsafe style re-executes the test binary for each death test instead of forking the
  // running process as it stands.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum Kind { Nodes, Cells, Interfaces };
  struct Case {
    const char* what;
    Kind kind;
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"empty nodes file", Nodes, "", "bad\\.txt: the file is empty"},
      {"blank nodes file", Nodes, " \n\t\n", "bad\\.txt: the file is empty"},
      {"first token not a count", Nodes, "three 0 0 0",
       "bad\\.txt: the first token \"three\" is not a number of records"},
      {"count with a decimal point", Cells, "1.0 3 0 1 2",
       "bad\\.txt: the first token \"1\\.0\" is not a number of records"},
      {"negative count", Interfaces, "-2", "bad\\.txt: the number of records -2 is negative"},
      {"nodes file shorter than its count", Nodes, "2 0 0 0 1 1",
       "bad\\.txt, node 1: the file ends before the z coordinate; its count announces 2"},
      {"coordinate that does not read", Nodes, "1 0 x 0",
       "bad\\.txt, node 0: y coordinate \"x\" does not read as a number"},
      {"coordinate with trailing letters", Nodes, "2 0 0 0 1 12abc 0",
       "bad\\.txt, node 1: y coordinate \"12abc\" does not read as a number"},
      {"coordinate nan", Nodes, "1 nan 0 0",
       "bad\\.txt, node 0: x coordinate \"nan\" does not read as a number"},
      {"incomplete exponent", Nodes, "1 0 0 1e",
       "bad\\.txt, node 0: z coordinate \"1e\" does not read as a number"},
      {"negative node count", Cells, "2 3 0 1 2 -3 0 1 2",
       "bad\\.txt, cell 1: the node count -3 is negative"},
      {"cell without nodes", Cells, "1 0",
       "bad\\.txt, cell 0: the node count 0 is below 3; a cell needs at least 3 nodes"},
      {"cell of two nodes", Cells, "2 3 0 1 2 2 0 1",
       "bad\\.txt, cell 1: the node count 2 is below 3; a cell needs at least 3 nodes"},
      {"node index past the end", Cells, "2 3 0 1 2 3 0 1 57",
       "bad\\.txt, cell 1: node index 57 is out of range \\(0\\.\\.3\\)"},
      {"negative node index", Cells, "1 3 0 -1 2",
       "bad\\.txt, cell 0: node index -1 is out of range \\(0\\.\\.3\\)"},
      {"node index with a decimal point", Cells, "1 3 0 1.0 2",
       "bad\\.txt, cell 0: node index \"1\\.0\" does not read as an integer"},
      {"cells file shorter than its count", Cells, "2 3 0 1 2",
       "bad\\.txt, cell 1: the file ends before the node count"},
      {"node count beyond every node index of the file", Cells, "3 3 0 1 2 2147483647 0 1 2",
       "^Error: .*bad\\.txt, cell 1: the node count 2147483647 is more than the file holds: it "
       "ends after 3 node indices of the cell\n$"},
      {"node count one above the node indices of the file", Cells, "1 4 0 1 2\n\n",
       "^Error: .*bad\\.txt, cell 0: the node count 4 is more than the file holds: it ends after "
       "3 node indices of the cell\n$"},
      {"first cell past the end", Interfaces, "2 0 1 0 1 -1 5 -5 0 1 -5",
       "bad\\.txt, interface 1: first cell index 5 is out of range \\(0\\.\\.1\\)"},
      {"second cell past the end on an interior edge", Interfaces, "1 0 7 0 1 -1",
       "bad\\.txt, interface 0: second cell index 7 is out of range \\(0\\.\\.1\\)"},
      {"first node past the end", Interfaces, "1 0 -5 4 1 -5",
       "bad\\.txt, interface 0: first node index 4 is out of range \\(0\\.\\.3\\)"},
      {"second node negative", Interfaces, "1 0 -5 0 -1 -5",
       "bad\\.txt, interface 0: second node index -1 is out of range \\(0\\.\\.3\\)"},
      {"code that does not read", Interfaces, "1 0 -5 0 1 wall",
       "bad\\.txt, interface 0: code \"wall\" does not read as an integer"},
      {"boundary value missing", Interfaces, "1 0 -3 0 1 -3",
       "bad\\.txt, interface 0: the file ends before the boundary value"},
      {"boundary value that does not read", Interfaces, "1 0 -4 0 1 -4 high",
       "bad\\.txt, interface 0: boundary value \"high\" does not read as a number"},
      {"time-series name missing", Interfaces, "1 0 -33 0 1 -33",
       "bad\\.txt, interface 0: the file ends before the time-series file name"},
      {"interfaces file shorter than its count", Interfaces, "2 0 1 0 1 -1 1 -5 2",
       "bad\\.txt, interface 1: the file ends before the second node"},
      {"nodes of the first cell that do not follow each other", Interfaces, "1 1 -5 1 2 -5",
       "bad\\.txt, interface 0: the nodes 1 and 2 are not two consecutive nodes of its first "
       "cell 1"},
      {"a node that is not one of the first cell's", Interfaces, "1 0 1 3 0 -1",
       "bad\\.txt, interface 0: the nodes 3 and 0 are not two consecutive nodes of its first "
       "cell 0"},
      {"an interior edge with one cell on both sides", Interfaces, "1 0 0 0 1 -1",
       "bad\\.txt, interface 0: the first and the second cell are both 0; an interior edge joins "
       "two different cells"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("bad.txt", c.content);
    const std::string path = dir.file("bad.txt");
    // The child builds its own SmallMesh and ends with exit(0). A file that reads without error
    // therefore exits 0 and fails the expected status of 255.
    EXPECT_EXIT(
        {
          SmallMesh mesh;
          if (c.kind == Nodes) {
            readNodes(path);
          } else if (c.kind == Cells) {
            readCells(path, mesh.nodes);
          } else {
            readInterfaces(path, mesh.nodes, mesh.cells);
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(255), c.message);
  }
}

// With an empty nodes list there is no range to quote, so the message names the empty list
// instead.
TEST(MeshRepairReaderDeathTest, IndicesIntoEmptyListsStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  dir.write("cells.txt", "1 3 0 1 2");
  std::vector<Node> noNodes;
  EXPECT_EXIT(readCells(dir.file("cells.txt"), noNodes), ::testing::ExitedWithCode(255),
              "cells\\.txt, cell 0: node index 0 is out of range \\(there are no nodes to refer "
              "to\\)");
}

// The file is opened in the Reader constructor itself: a path that cannot be opened ends the
// process with status 255 before any count is read.
TEST(MeshRepairReaderDeathTest, AMissingFileStopsWithTheOpeningMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(utils::Reader("no_such_dir/nodes.txt"), ::testing::ExitedWithCode(255),
              "Fatal error\\. Impossible to open file no_such_dir/nodes\\.txt\\.");
}

} // namespace
