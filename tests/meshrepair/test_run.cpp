// End-to-end runs of the gridwarden program: the dialogue, the console lines, the warnings and
// the three files written, on a 2 x 2 grid of unit squares (nodes 0..8, row by row from (0, 0))
// with four extra nodes that exercise the coordinate formats.

#include "tests/support/Interrupt.hpp"
#include "tests/support/SmallFilesystem.hpp"
#include "tests/support/SquareGrid.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

using testsupport::RunResult;
using testsupport::ScratchDir;

// The first nine records are the 3 x 3 grid, row by row, with z equal to the row number plus 1.
// Records 9 to 12 mix decimals, large values and a negative value.
const char* const kNodes = "13\n"
                           "0 0 1\n1 0 1\n2 0 1\n"
                           "0 1 2\n1 1 2\n2 1 2\n"
                           "0 2 3\n1 2 3\n2 2 3\n"
                           "1234.5 0.5 12.25\n"
                           "12.3456789 123456.789 0\n"
                           "-2500 1 0.1234567\n"
                           "999.5 7 8\n";

// The expected output for kNodes, with a space after each value. The grid lines come back as read,
// and 1234.5 0.5 12.25 gains three decimals. 12.3456789 123456.789 is cut to six significant
// digits as 12.3457 123457, and -2500 1 0.1234567 becomes -2500.000 1.000 0.123. 999.5 7 8 is
// unchanged. The format therefore depends on the record, not on each value alone.
const char* const kNodesWritten = "13\n"
                                  "0 0 1 \n1 0 1 \n2 0 1 \n"
                                  "0 1 2 \n1 1 2 \n2 1 2 \n"
                                  "0 2 3 \n1 2 3 \n2 2 3 \n"
                                  "1234.500 0.500 12.250 \n"
                                  "12.3457 123457 0 \n"
                                  "-2500.000 1.000 0.123 \n"
                                  "999.5 7 8 \n";

// All four cells counter-clockwise. Records as a consistent mesh has them, but for record 5
// (transmissive, an arbitrary second column) and record 6 (code 1 naming cell 0), which the tool
// writes back with their code in the second column. Records 0 and 1 share one line, record 3
// spans two.
const char* const kCellsGood = "4\n4 0 1 4 3\n4 1 2 5 4\n4 3 4 7 6\n4 4 5 8 7\n";
// Record 0 reads as first cell 0, second cell 1, nodes 1 and 4, code -1, which makes it an
// interior edge. Records with codes -3 and -4 carry a number, and those with -33 and -44 a file
// name.
const char* const kEdgesGood = "12\n"
                               "0 1 1 4 -1 0 2 4 3 -1\n"
                               "1 3 5 4 -1\n"
                               "2 3\n4 7 -1\n"
                               "0 -5 0 1 -5\n"
                               "0 0 3 0 -2\n"
                               "1 0 1 2 1\n"
                               "1 -3 2 5 -3 0.1234567\n"
                               "3 -4 5 8 -4 1234.5\n"
                               "3 -33 8 7 -33 hyd.txt\n"
                               "2 -44 7 6 -44 lim.txt\n"
                               "2 -5 6 3 -5\n";
// Written back one record per line with a trailing space. The code replaces the second column of
// every record that is not interior, 0.1234567 becomes 0.123457, and the time-series names gain
// the mesh/ folder of the interfaces file.
const char* const kEdgesGoodWritten = "12\n"
                                      "0 1 1 4 -1 \n"
                                      "0 2 4 3 -1 \n"
                                      "1 3 5 4 -1 \n"
                                      "2 3 4 7 -1 \n"
                                      "0 -5 0 1 -5 \n"
                                      "0 -2 3 0 -2 \n"
                                      "1 1 1 2 1 \n"
                                      "1 -3 2 5 -3 0.123457 \n"
                                      "3 -4 5 8 -4 1234.5 \n"
                                      "3 -33 8 7 -33 mesh/hyd.txt \n"
                                      "2 -44 7 6 -44 mesh/lim.txt \n"
                                      "2 -5 6 3 -5 \n";

// Cell 1 clockwise; its records run along its clockwise order.
const char* const kCellsOneCW = "4\n4 0 1 4 3\n4 1 4 5 2\n4 3 4 7 6\n4 4 5 8 7\n";
// Cell 1 is 1 4 5 2. Four records name it: record 0 as second cell, and records 2, 6 and 7 as
// first cell. Each has its nodes in that cell's order, such as 4 then 5, or 2 then 1 wrapping
// round. These four records are the count of 4 in the warnings.
const char* const kEdgesOneCW = "12\n"
                                "0 1 1 4 -1\n"
                                "0 2 4 3 -1\n"
                                "1 3 4 5 -1\n"
                                "2 3 4 7 -1\n"
                                "0 -5 0 1 -5\n"
                                "0 -2 3 0 -2\n"
                                "1 -5 2 1 -5\n"
                                "1 -3 5 2 -3 0.1234567\n"
                                "3 -4 5 8 -4 1234.5\n"
                                "3 -33 8 7 -33 hyd.txt\n"
                                "2 -44 7 6 -44 lim.txt\n"
                                "2 -5 6 3 -5\n";

// Cell 1 reversed to 2 5 4 1: its four records now start with it and run along its new order.
const char* const kEdgesOneCWWritten = "12\n"
                                       "1 0 4 1 -1 \n"
                                       "0 2 4 3 -1 \n"
                                       "1 3 5 4 -1 \n"
                                       "2 3 4 7 -1 \n"
                                       "0 -5 0 1 -5 \n"
                                       "0 -2 3 0 -2 \n"
                                       "1 -5 1 2 -5 \n"
                                       "1 -3 2 5 -3 0.123457 \n"
                                       "3 -4 5 8 -4 1234.5 \n"
                                       "3 -33 8 7 -33 mesh/hyd.txt \n"
                                       "2 -44 7 6 -44 mesh/lim.txt \n"
                                       "2 -5 6 3 -5 \n";

// Cells 0 and 1 clockwise, sharing the edge 1-4 (record 0).
const char* const kCellsTwoCW = "4\n4 0 3 4 1\n4 1 4 5 2\n4 3 4 7 6\n4 4 5 8 7\n";
// Cell 0 is 0 3 4 1 and cell 1 is 1 4 5 2. Cell 0 is the first cell of records 0, 1, 4 and 5. Cell
// 1 is the first cell of records 2, 6 and 7 and the second cell of record 0. That makes 4 + 4
// records, but record 0 is counted once, giving the 7 corrections in the warnings.
const char* const kEdgesTwoCW = "12\n"
                                "0 1 4 1 -1\n"
                                "0 2 3 4 -1\n"
                                "1 3 4 5 -1\n"
                                "2 3 4 7 -1\n"
                                "0 -5 1 0 -5\n"
                                "0 -2 0 3 -2\n"
                                "1 -5 2 1 -5\n"
                                "1 -3 5 2 -3 0.1234567\n"
                                "3 -4 5 8 -4 1234.5\n"
                                "3 -33 8 7 -33 hyd.txt\n"
                                "2 -44 7 6 -44 lim.txt\n"
                                "2 -5 6 3 -5\n";
// Cells 0 and 1 reversed to 1 4 3 0 and 2 5 4 1; the shared record 0 is rewritten by cell 0.
const char* const kEdgesTwoCWWritten = "12\n"
                                       "0 1 1 4 -1 \n"
                                       "0 2 4 3 -1 \n"
                                       "1 3 5 4 -1 \n"
                                       "2 3 4 7 -1 \n"
                                       "0 -5 0 1 -5 \n"
                                       "0 -2 3 0 -2 \n"
                                       "1 -5 1 2 -5 \n"
                                       "1 -3 2 5 -3 0.123457 \n"
                                       "3 -4 5 8 -4 1234.5 \n"
                                       "3 -33 8 7 -33 mesh/hyd.txt \n"
                                       "2 -44 7 6 -44 mesh/lim.txt \n"
                                       "2 -5 6 3 -5 \n";

// The six answers fed to standard input, in the order they are asked: the three inputs (cells,
// nodes, interfaces) and then their three exports. All paths are relative to the scratch folder
// where the program runs.
const char* const kAnswers = "mesh/cells.txt mesh/nodes.txt mesh/edges.txt\n"
                             "new_cells.txt new_nodes.txt new_edges.txt\n";

// The prompts end without a newline, and answers from a pipe are not echoed, so the six prompts
// run together on two lines.
const char* const kDialogue =
    "Welcome to Gridwarden, the new Lattrix\n"
    "Gridwarden can't find any input files !\n"
    "Please provide the path to cells, nodes and boundary conditions file.\n"
    "    Cells file path:     Nodes file path:     Interfaces file path: "
    "    Export cells file path:     Export nodes file path:     Export interfaces file path: "
    "Thank you. Gridwarden can now try to build itself properly!\n";

/// The console of a complete run, with "@t" for the elapsed seconds. The confirmations come
/// once the three files are in place.
std::string completeRun(bool display, const std::string& misoriented) {
  // Every complete run prints the header lines, the misoriented count and the timing line. The
  // count is spliced in as text, for example "1".
  std::string out = std::string(kDialogue) + "Gridwarden created.\n" +
                    "Getting misoriented cells... done!\n"
                    "Nombre de cellules mal orientees : " +
                    misoriented + "\n" + "Temps ecoule pour get_misoriented_cells: @t secondes\n";
  // -nodisplay drops the three confirmations; the end line follows either way.
  if (display) {
    out += "New node file created with swapped nodes description in file: new_nodes.txt\n"
           "New cell file created with swapped nodes description in file: new_cells.txt\n"
           "\nNew interfaces file created with correction in file: new_edges.txt\n";
  }
  return out + "Gridwarden...end !\n";
}

/// The elapsed time is a number in the default notation; it is replaced by "@t".
std::string withoutTime(const std::string& out) {
  // Matches times such as 0.004 or 2.1e-05, and also a bare 0.
  static const std::regex time("get_misoriented_cells: [0-9]+(\\.[0-9]+)?(e[-+][0-9]+)? secondes");
  return std::regex_replace(out, time, "get_misoriented_cells: @t secondes");
}

RunResult runGridwarden(const ScratchDir& dir, const std::vector<std::string>& args,
                        const std::string& answers = kAnswers) {
  // Runs the program with args in the scratch folder and the answers on its standard input. It
  // returns the exit status and both output streams.
  return testsupport::runProgram(GRIDWARDEN_EXE, args, dir.path().string(), answers);
}

// The inputs go under mesh/ to match kAnswers. That folder is also the prefix the written
// time-series names take.
void writeMesh(const ScratchDir& dir, const char* cells, const char* edges) {
  dir.write("mesh/nodes.txt", kNodes);
  dir.write("mesh/cells.txt", cells);
  dir.write("mesh/edges.txt", edges);
}

TEST(GridwardenRun, AMeshWithoutMisorientedCellsIsRewrittenInTheToolsFormat) {
  ScratchDir dir;
  writeMesh(dir, kCellsGood, kEdgesGood);
  // Tokens other than -nodisplay are ignored.
  const RunResult r = runGridwarden(dir, {"-f", "data.json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(withoutTime(r.out), completeRun(true, "0"));
  // Both warnings go to stderr even when nothing needed correcting, with a count of 0.
  EXPECT_EQ(r.err, "--- WARNING: Interfaces corrected.\n"
                   "--- WARNING: Number of interfaces corrected : 0\n");
  EXPECT_EQ(dir.read("new_nodes.txt"), kNodesWritten);
  // The cells come back unchanged except for a space after each value.
  EXPECT_EQ(dir.read("new_cells.txt"), "4\n4 0 1 4 3 \n4 1 2 5 4 \n4 3 4 7 6 \n4 4 5 8 7 \n");
  EXPECT_EQ(dir.read("new_edges.txt"), kEdgesGoodWritten);
}

TEST(GridwardenRun, ClockwiseCellsAreReversedAndTheirRecordsRewritten) {
  struct Case {
    const char* what;
    const char* cells;
    const char* edges;
    const char* misoriented;
    const char* cellsWritten;
    const char* edgesWritten;
    const char* warnings;
  };
  const Case cases[] = {
      {"one clockwise cell", kCellsOneCW, kEdgesOneCW, "1",
       "4\n4 0 1 4 3 \n4 2 5 4 1 \n4 3 4 7 6 \n4 4 5 8 7 \n", kEdgesOneCWWritten,
       "--- WARNING: Interfaces corrected.\n"
       "--- WARNING: Number of interfaces corrected : 4\n"},
      // The shared record is rewritten by cell 0 and found done by cell 1.
      {"two adjacent clockwise cells", kCellsTwoCW, kEdgesTwoCW, "2",
       "4\n4 1 4 3 0 \n4 2 5 4 1 \n4 3 4 7 6 \n4 4 5 8 7 \n", kEdgesTwoCWWritten,
       "--- WARNING: Interface not found between nodes.\n"
       "--- WARNING: Interfaces corrected.\n"
       "--- WARNING: Number of interfaces corrected : 7\n"},
  };
  for (const auto& c : cases) {
    // Each case runs with and without -nodisplay. The files written must be identical; only the
    // console output differs.
    for (const bool display : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (display ? "" : ", -nodisplay"));
      ScratchDir dir;
      writeMesh(dir, c.cells, c.edges);
      const RunResult r = runGridwarden(dir, display ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"-nodisplay"});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(withoutTime(r.out), completeRun(display, c.misoriented));
      // With -nodisplay the warnings are not printed either, so stderr stays empty.
      EXPECT_EQ(r.err, display ? c.warnings : "");
      EXPECT_EQ(dir.read("new_nodes.txt"), kNodesWritten);
      EXPECT_EQ(dir.read("new_cells.txt"), c.cellsWritten);
      EXPECT_EQ(dir.read("new_edges.txt"), c.edgesWritten);
    }
  }
}

// When the interfaces are read from the bare name edges.txt, the written time-series names carry
// no folder.
TEST(GridwardenRun, TimeSeriesNamesOfABareInterfacesPathStayAlone) {
  ScratchDir dir;
  writeMesh(dir, kCellsGood, kEdgesGood);
  dir.write("edges.txt", kEdgesGood);
  const RunResult r = runGridwarden(dir, {"-nodisplay"},
                                    "mesh/cells.txt mesh/nodes.txt edges.txt "
                                    "new_cells.txt new_nodes.txt new_edges.txt");
  EXPECT_EQ(r.status, 0);
  std::string expected = kEdgesGoodWritten;
  for (const char* name : {"hyd.txt", "lim.txt"}) {
    // Removes the five characters of mesh/ in front of each name, so mesh/hyd.txt becomes hyd.txt.
    expected.replace(expected.find(std::string("mesh/") + name), 5, "");
  }
  EXPECT_EQ(dir.read("new_edges.txt"), expected);
}

/// Every file under the folder, by its path relative to it, in order.
std::vector<std::string> filesUnder(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    // Folders are skipped, so mesh/ and out/ never appear in the list, only the files inside them.
    if (!entry.is_directory()) {
      names.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
    }
  }
  // The names are sorted because directory iteration order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

// All three exports name the very inputs they were read from. The inputs are read in full before
// anything replaces them, and they end up holding the corrected content.
TEST(GridwardenRun, AnExportPathMayReplaceAnInput) {
  ScratchDir dir;
  writeMesh(dir, kCellsOneCW, kEdgesOneCW);
  const RunResult r = runGridwarden(dir, {"-nodisplay"},
                                    "mesh/cells.txt mesh/nodes.txt mesh/edges.txt "
                                    "mesh/cells.txt mesh/nodes.txt mesh/edges.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("mesh/nodes.txt"), kNodesWritten);
  EXPECT_EQ(dir.read("mesh/cells.txt"), "4\n4 0 1 4 3 \n4 2 5 4 1 \n4 3 4 7 6 \n4 4 5 8 7 \n");
  EXPECT_EQ(dir.read("mesh/edges.txt"), kEdgesOneCWWritten);
  // No temporary file is left beside them.
  EXPECT_EQ(filesUnder(dir),
            (std::vector<std::string>{"mesh/cells.txt", "mesh/edges.txt", "mesh/nodes.txt"}));
}

// new_nodes.txt is a link to kept/nodes.txt, with the target resolved relative to the link's own
// folder. The run must write into the target and leave the link itself in place.
TEST(GridwardenRun, AnExportPathThatIsALinkIsWrittenThrough) {
  ScratchDir dir;
  writeMesh(dir, kCellsGood, kEdgesGood);
  dir.write("kept/nodes.txt", "former\n");
  std::filesystem::create_symlink("kept/nodes.txt", dir.path() / "new_nodes.txt");
  const RunResult r = runGridwarden(dir, {"-nodisplay"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "new_nodes.txt"));
  EXPECT_EQ(dir.read("kept/nodes.txt"), kNodesWritten);
}

/// Every file under the folder with its content.
std::vector<std::pair<std::string, std::string>> contentsUnder(const ScratchDir& dir) {
  // Pairs each name from filesUnder with its content, so a changed byte or an extra file makes two
  // snapshots differ.
  std::vector<std::pair<std::string, std::string>> contents;
  for (const std::string& name : filesUnder(dir)) {
    contents.emplace_back(name, dir.read(name));
  }
  return contents;
}

// Each export is checked against the other exports and against the inputs before any reading. A
// clash ends with status 255, only the dialogue on stdout, and the folder untouched. Same-file
// detection covers different spellings of one path, hard links and symbolic links.
TEST(GridwardenRun, ExportsOnOneFileOrOverAnotherKindsInputStopBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    const char* exports; ///< cells, nodes, interfaces
    const char* err;
  };
  // The suffix that ends every error message in these cases.
  const char* const nothing = "; no file is read or written.\n";
  const Case cases[] = {
      {"cells and nodes exports on one path", "new.txt new.txt new_edges.txt",
       "Error: the export cells file new.txt and the export nodes file new.txt are the same "
       "file; each export needs a file of its own"},
      {"nodes and interfaces exports on one file written two ways",
       "new_cells.txt out/new.txt ./out/../out/new.txt",
       "Error: the export nodes file out/new.txt and the export interfaces file "
       "./out/../out/new.txt are the same file; each export needs a file of its own"},
      {"cells and interfaces exports on two hard links of one file",
       "out/old.txt new_nodes.txt out/alias.txt",
       "Error: the export cells file out/old.txt and the export interfaces file out/alias.txt are "
       "the same file; each export needs a file of its own"},
      {"the cells export over the nodes input", "mesh/nodes.txt new_nodes.txt new_edges.txt",
       "Error: the export cells file mesh/nodes.txt is the same file as the nodes file "
       "mesh/nodes.txt that is read; an export may replace only the file of its own kind"},
      {"the nodes export over the interfaces input", "new_cells.txt ./mesh/edges.txt new_edges.txt",
       "Error: the export nodes file ./mesh/edges.txt is the same file as the interfaces file "
       "mesh/edges.txt that is read; an export may replace only the file of its own kind"},
      {"the interfaces export over the cells input, through a link",
       "new_cells.txt new_nodes.txt out/cells_link.txt",
       "Error: the export interfaces file out/cells_link.txt is the same file as the cells file "
       "mesh/cells.txt that is read; an export may replace only the file of its own kind"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeMesh(dir, kCellsOneCW, kEdgesOneCW);
    dir.write("out/old.txt", "an older file\n");
    // out/old.txt and out/alias.txt are two names of one file, used by the hard-link case.
    // out/cells_link.txt points at mesh/cells.txt and is used by the last case.
    std::filesystem::create_hard_link(dir.path() / "out/old.txt", dir.path() / "out/alias.txt");
    std::filesystem::create_symlink("../mesh/cells.txt", dir.path() / "out/cells_link.txt");
    // A snapshot of every file and its content before the run, compared after it.
    const auto before = contentsUnder(dir);
    const RunResult r = runGridwarden(
        dir, {}, std::string("mesh/cells.txt mesh/nodes.txt mesh/edges.txt ") + c.exports);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, std::string(c.err) + nothing);
    EXPECT_EQ(r.out, kDialogue);
    // Every file as it was, and no new one.
    EXPECT_EQ(contentsUnder(dir), before);
  }
}

/// A run that could not write its files: status 255, the message, no confirmation and no end, the
/// three inputs as they were and no other file but `others` (no temporary left behind).
void expectNothingWritten(const ScratchDir& dir, const RunResult& r, const std::string& err,
                          const char* cells, const char* edges,
                          std::vector<std::string> others = {}) {
  // Status 255 and nothing printed past the point of writing.
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.out.find("file created"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Gridwarden...end !"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("mesh/nodes.txt"), kNodes);
  EXPECT_EQ(dir.read("mesh/cells.txt"), cells);
  EXPECT_EQ(dir.read("mesh/edges.txt"), edges);
  // The three inputs are always present, so they are added to the expected list before the sorted
  // comparison.
  for (const char* input : {"mesh/cells.txt", "mesh/edges.txt", "mesh/nodes.txt"}) {
    others.push_back(input);
  }
  std::sort(others.begin(), others.end());
  EXPECT_EQ(filesUnder(dir), others);
}

// Covers failures at different stages of writing. In the first case the nodes export, written
// first, fails at once. In the second the interfaces export fails after the other two are
// complete. In the third the interfaces export runs into a folder after the nodes and cells have
// already replaced their inputs. In every case the inputs must read back byte for byte.
TEST(GridwardenRun, AFileThatCannotBeWrittenLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    const char* exports; ///< cells, nodes, interfaces
    const char* err;
  };
  // The suffix of every message here. Unlike the same-file cases, the files have already been read
  // and corrected by this point.
  const char* const nothing = "; no file is written and the input files are left as they were.\n";
  const Case cases[] = {
      {"nodes export in a missing folder", "new_cells.txt no/new_nodes.txt new_edges.txt",
       "Error: cannot write the nodes file no/new_nodes.txt (No such file or directory)"},
      // The nodes and cells are complete, but no file is put in place, not even over an input.
      {"interfaces export in a missing folder, the others naming inputs",
       "mesh/cells.txt mesh/nodes.txt no/edges.txt",
       "Error: cannot write the interfaces file no/edges.txt (No such file or directory)"},
      // The nodes and cells files have already replaced the inputs when the interfaces file cannot
      // take its name: they are put back.
      {"interfaces export naming a folder, the others naming inputs",
       "mesh/cells.txt mesh/nodes.txt mesh",
       "Error: cannot write the interfaces file mesh (Is a directory)"},
  };
  for (const auto& c : cases) {
    for (const bool display : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (display ? "" : ", -nodisplay"));
      ScratchDir dir;
      writeMesh(dir, kCellsOneCW, kEdgesOneCW);
      const RunResult r = runGridwarden(
          dir, display ? std::vector<std::string>{} : std::vector<std::string>{"-nodisplay"},
          std::string("mesh/cells.txt mesh/nodes.txt mesh/edges.txt ") + c.exports);
      // In display mode the correction warnings, with a count of 4 for kCellsOneCW, come before
      // the error, because correction has already run by the time writing fails.
      expectNothingWritten(dir, r,
                           std::string(display ? "--- WARNING: Interfaces corrected.\n"
                                                 "--- WARNING: Number of interfaces "
                                                 "corrected : 4\n"
                                               : "") +
                               c.err + nothing,
                           kCellsOneCW, kEdgesOneCW);
    }
  }
}

// A small file system mounted at full/ and then filled makes the first write fail with "No space
// left on device". The nodes export is the one named because it is written first.
TEST(GridwardenRun, AFullFilesystemLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    bool inputsOnTheFullFilesystem;
    const char* answers;
  };
  const Case cases[] = {
      {"exports on the full file system", false,
       "mesh/cells.txt mesh/nodes.txt mesh/edges.txt full/c.txt full/n.txt full/e.txt"},
      {"inputs on the full file system, replaced by the exports", true,
       "full/cells.txt full/nodes.txt full/edges.txt full/cells.txt full/nodes.txt "
       "full/edges.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeMesh(dir, kCellsOneCW, kEdgesOneCW);
    const testsupport::SmallFilesystem full(dir.path() / "full");
    // The test is skipped, with the reason given, wherever this file system cannot be mounted.
    if (!full.mounted()) {
      GTEST_SKIP() << full.whyNot();
    }
    // full/filler is the file that takes up the space; it must come through the run unchanged.
    std::vector<std::string> others = {"full/filler"};
    // The inputs are written before the fill, so they already sit on the full file system.
    if (c.inputsOnTheFullFilesystem) {
      dir.write("full/nodes.txt", kNodes);
      dir.write("full/cells.txt", kCellsOneCW);
      dir.write("full/edges.txt", kEdgesOneCW);
      others.insert(others.end(), {"full/cells.txt", "full/edges.txt", "full/nodes.txt"});
    }
    full.fill();
    const std::string filler = dir.read("full/filler");
    const RunResult r = runGridwarden(dir, {"-nodisplay"}, c.answers);
    const std::string nodesPath = c.inputsOnTheFullFilesystem ? "full/nodes.txt" : "full/n.txt";
    expectNothingWritten(dir, r,
                         "Error: cannot write the nodes file " + nodesPath +
                             " (No space left on device); no file is written and the input files "
                             "are left as they were.\n",
                         kCellsOneCW, kEdgesOneCW, others);
    if (c.inputsOnTheFullFilesystem) {
      EXPECT_EQ(dir.read("full/nodes.txt"), kNodes);
      EXPECT_EQ(dir.read("full/cells.txt"), kCellsOneCW);
      EXPECT_EQ(dir.read("full/edges.txt"), kEdgesOneCW);
    }
    EXPECT_EQ(dir.read("full/filler"), filler);
  }
}

TEST(GridwardenRun, ACountBeyondWhatAPipeHoldsStopsAtTheEndOfTheRecords) {
  // A FIFO announcing two billion nodes but holding two, read with the address space limited to
  // 1 GB: room is made as records arrive, so the reading reaches the end of the data and stops.
  ScratchDir dir;
  writeMesh(dir, kCellsGood, kEdgesGood);
  dir.write("answers.txt", "mesh/cells.txt nodes.fifo mesh/edges.txt new_cells.txt new_nodes.txt "
                           "new_edges.txt\n");
  // The writer runs in the background because opening a FIFO for writing blocks until the program
  // opens it for reading. The program runs in a subshell, so the address-space limit applied when
  // kLimitAddressSpace is set binds only to it. ulimit -v counts in kilobytes, so 1000000 is about
  // 1 GB. The script then kills and reaps the writer and exits with the program's status. A
  // failing mkfifo exits 100 instead, which fails the check for 255.
  const std::string script =
      "mkfifo nodes.fifo || exit 100; "
      "printf '2000000000\\n0 0 1\\n1 0 1\\n' > nodes.fifo & "
      "writer=$!; "
      "(" +
      std::string(testsupport::kLimitAddressSpace ? "ulimit -v 1000000 && " : "") + "exec " +
      testsupport::shellQuote(GRIDWARDEN_EXE) +
      " < answers.txt > out.txt 2> err.txt); "
      "status=$?; kill $writer 2> /dev/null; wait $writer 2> /dev/null; exit $status";
  // Changes into the scratch folder first, so the relative names in the script and in the answers
  // resolve there.
  const std::string command = "cd " + testsupport::shellQuote(dir.path().string()) +
                              " && bash -c " + testsupport::shellQuote(script);
  // std::system returns a wait status, which is decoded with WIFEXITED and WEXITSTATUS.
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 255);
  // Node 2 is the third record, the first the pipe never sent. Two nodes are read and then the
  // data ends.
  EXPECT_EQ(dir.read("err.txt"), "Error: nodes.fifo, node 2: the file ends before the x "
                                 "coordinate; its count announces 2000000000 records\n");
  EXPECT_EQ(dir.read("out.txt"), kDialogue);
  for (const char* name : {"new_nodes.txt", "new_cells.txt", "new_edges.txt"}) {
    EXPECT_FALSE(dir.exists(name)) << name;
  }
}

// Only five answers are given. The missing interfaces export is noticed before any input is
// opened.
TEST(GridwardenRun, AMissingAnswerStopsBeforeAnyFileIsWritten) {
  ScratchDir dir;
  writeMesh(dir, kCellsGood, kEdgesGood);
  const RunResult r = runGridwarden(dir, {},
                                    "mesh/cells.txt mesh/nodes.txt mesh/edges.txt "
                                    "new_cells.txt new_nodes.txt");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Error: the standard input ended before the export path of the interfaces "
                   "file was given; no file is read or written.\n");
  EXPECT_FALSE(dir.exists("new_cells.txt"));
  EXPECT_FALSE(dir.exists("new_nodes.txt"));
}

// A failure to open prints the reader's fatal message with no Error: prefix. The nodes file is
// opened first, so it is the one named when all three are missing.
TEST(GridwardenRun, UnopenableInputsStopBeforeAnyFileIsWritten) {
  struct Case {
    const char* what;
    const char* answers;
    const char* err;
  };
  const Case cases[] = {
      // The nodes file is opened first, whatever the order of the answers.
      {"all three missing", "no/cells.txt no/nodes.txt no/edges.txt a.txt b.txt c.txt",
       "Fatal error. Impossible to open file no/nodes.txt.\n"},
      {"cells file missing", "no/cells.txt mesh/nodes.txt mesh/edges.txt a.txt b.txt c.txt",
       "Fatal error. Impossible to open file no/cells.txt.\n"},
      {"interfaces file missing", "mesh/cells.txt mesh/nodes.txt no/edges.txt a.txt b.txt c.txt",
       "Fatal error. Impossible to open file no/edges.txt.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeMesh(dir, kCellsGood, kEdgesGood);
    const RunResult r = runGridwarden(dir, {}, c.answers);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, kDialogue);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      EXPECT_FALSE(dir.exists(name)) << name;
    }
  }
}

// Each case replaces one input under mesh/ with a malformed file. The program prints the reader's
// message prefixed with Error:, keeps only the dialogue on stdout and creates no export. Some
// messages end with a period or with the announced count and others do not, so each one is matched
// whole.
TEST(GridwardenRun, MalformedInputsStopNamingTheFileAndTheRecordBeforeAnyFileIsWritten) {
  struct Case {
    const char* what;
    const char* file; ///< under mesh/
    const char* content;
    const char* err;
  };
  const Case cases[] = {
      {"empty nodes file", "nodes.txt", "",
       "Error: mesh/nodes.txt: the file is empty; its first token must be the number of "
       "records.\n"},
      {"first token not a count", "edges.txt", "twelve",
       "Error: mesh/edges.txt: the first token \"twelve\" is not a number of records (a whole "
       "number).\n"},
      {"negative count", "cells.txt", "-4",
       "Error: mesh/cells.txt: the number of records -4 is negative.\n"},
      {"nodes file shorter than its count", "nodes.txt", "10\n0 0 0\n1 0 0\n",
       "Error: mesh/nodes.txt, node 2: the file ends before the x coordinate; its count "
       "announces 10 records\n"},
      {"coordinate that does not read", "nodes.txt", "2\n0 0 0\n1 0,5 0\n",
       "Error: mesh/nodes.txt, node 1: y coordinate \"0,5\" does not read as a number\n"},
      {"negative node count of a cell", "cells.txt", "2\n4 0 1 4 3\n-4 1 2 5 4\n",
       "Error: mesh/cells.txt, cell 1: the node count -4 is negative\n"},
      {"cell of two nodes", "cells.txt", "3\n4 0 1 4 3\n4 1 2 5 4\n2 3 4\n",
       "Error: mesh/cells.txt, cell 2: the node count 2 is below 3; a cell needs at least 3 "
       "nodes\n"},
      {"cell without nodes", "cells.txt", "2\n0\n4 1 2 5 4\n",
       "Error: mesh/cells.txt, cell 0: the node count 0 is below 3; a cell needs at least 3 "
       "nodes\n"},
      {"node index out of range", "cells.txt", "4\n4 0 1 4 3\n4 1 2 5 4\n4 3 4 7 6\n4 4 5 8 57\n",
       "Error: mesh/cells.txt, cell 3: node index 57 is out of range (0..12)\n"},
      {"cells file shorter than its count", "cells.txt", "5\n4 0 1 4 3\n4 1 2 5 4\n4 3 4",
       "Error: mesh/cells.txt, cell 2: the node count 4 is more than the file holds: it ends "
       "after 2 node indices of the cell\n"},
      {"first cell out of range", "edges.txt", "2\n0 1 1 4 -1\n4 -5 0 1 -5\n",
       "Error: mesh/edges.txt, interface 1: first cell index 4 is out of range (0..3)\n"},
      {"second cell out of range on an interior edge", "edges.txt", "1\n0 9 1 4 -1\n",
       "Error: mesh/edges.txt, interface 0: second cell index 9 is out of range (0..3)\n"},
      {"boundary value that does not read", "edges.txt", "1\n1 -3 2 5 -3 q\n",
       "Error: mesh/edges.txt, interface 0: boundary value \"q\" does not read as a number\n"},
      {"time-series name missing", "edges.txt", "1\n3 -33 8 7 -33\n",
       "Error: mesh/edges.txt, interface 0: the file ends before the time-series file name; its "
       "count announces 1 records\n"},
      // Nodes 0 and 4 are both nodes of cell 0 (0 1 4 3), on its diagonal.
      {"nodes that are not an edge of the first cell", "edges.txt", "2\n0 1 1 4 -1\n0 -5 0 4 -5\n",
       "Error: mesh/edges.txt, interface 1: the nodes 0 and 4 are not two consecutive nodes of "
       "its first cell 0\n"},
      {"two records of one edge", "edges.txt", "3\n0 1 1 4 -1\n0 -5 0 1 -5\n1 0 4 1 -1\n",
       "Error: mesh/edges.txt, interface 2: the nodes 4 and 1 are those of interface 0 already; "
       "an edge has one record\n"},
      {"an interior edge with one cell on both sides", "edges.txt", "1\n2 2 4 7 -1\n",
       "Error: mesh/edges.txt, interface 0: the first and the second cell are both 2; an interior "
       "edge joins two different cells\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeMesh(dir, kCellsGood, kEdgesGood);
    // Overwrites one of the three good inputs just written.
    dir.write(std::string("mesh/") + c.file, c.content);
    const RunResult r = runGridwarden(dir, {});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, kDialogue);
    for (const char* name : {"new_nodes.txt", "new_cells.txt", "new_edges.txt"}) {
      EXPECT_FALSE(dir.exists(name)) << name;
    }
  }
}

TEST(GridwardenRun, ASignalWhileTheFilesAreWrittenLeavesNoTemporaryAndAllOrNoneOfTheFiles) {
  // A grid whose first cell is clockwise; signals land at moments drawn from a fixed sequence
  // once one, two or three temporary files are beside the exports.
  testsupport::SquareGrid grid;
  grid.n = 150;
  // A fixed seed makes the delays the same from one run to the next.
  std::mt19937 draw(20260302);
  // Delays range from 0 to 20000 microseconds.
  std::uniform_int_distribution<int> delay(0, 20000);
  int reached = 0;
  for (int trial = 0; trial < 6; ++trial) {
    // Even trials send SIGTERM and odd trials send SIGINT.
    const int sig = trial % 2 == 0 ? SIGTERM : SIGINT;
    // Trials 0 and 1 wait for one temporary file, 2 and 3 for two, and 4 and 5 for three.
    const int temporaries = 1 + trial / 2;
    SCOPED_TRACE("trial " + std::to_string(trial) + (sig == SIGTERM ? ", SIGTERM" : ", SIGINT"));
    ScratchDir dir;
    dir.write("nodes.txt", grid.nodes());
    dir.write("cells.txt", grid.cells());
    dir.write("edges.txt", grid.interfaces());
    dir.write("answers.txt",
              "cells.txt nodes.txt edges.txt out/cells.txt out/nodes.txt out/edges.txt\n");
    std::filesystem::create_directory(dir.path() / "out");
    const testsupport::Interruption end = testsupport::interruptWhileWriting(
        GRIDWARDEN_EXE, {}, dir.path().string(), dir.file("answers.txt"), dir.path() / "out",
        temporaries, sig, std::chrono::microseconds(delay(draw)));
    // If the signal was sent, the process must have ended killed by that same signal. If the run
    // finished first, it must have exited with 0.
    if (end.reached) {
      ++reached;
      EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == sig) << end.status;
    } else {
      EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
    }
    // No hidden file may remain in out/, whether the run was cut short or not.
    EXPECT_EQ(testsupport::hiddenFiles(dir.path() / "out"), 0);
    // The three files in place and whole, or none of them.
    const std::vector<std::string> all = {"out/cells.txt", "out/edges.txt", "out/nodes.txt"};
    const std::vector<std::string> none;
    std::vector<std::string> written;
    for (const std::string& name : filesUnder(dir)) {
      // rfind at position 0 tests for the out/ prefix.
      if (name.rfind("out/", 0) == 0) {
        written.push_back(name);
      }
    }
    EXPECT_TRUE(written == all || written == none);
    if (written == all) {
      // When all three files are present, each must also be a whole mesh file, as checked by
      // wholeMeshFile.
      EXPECT_TRUE(testsupport::wholeMeshFile(dir.read("out/nodes.txt"), 3));
      EXPECT_TRUE(testsupport::wholeMeshFile(dir.read("out/cells.txt"), 5));
      EXPECT_TRUE(testsupport::wholeMeshFile(dir.read("out/edges.txt"), 5));
    }
  }
  // At least three of the six trials must actually be cut short, so the test cannot pass on runs
  // that all finished before the signal.
  EXPECT_GE(reached, 3);
}

} // namespace
