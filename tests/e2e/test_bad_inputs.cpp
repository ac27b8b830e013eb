// Malformed and hostile inputs of the three programs: the flow solver (tarnwick_serial), the
// interface builder (reached through the question of the OpenMP program tarnwick about a missing
// interfaces file) and gridwarden. Every case must end with status 255 (the stop's -1) and a
// message on the error stream that names the file and says what is wrong, and must leave every file
// that was there before the run byte for byte as it was: no input is overwritten or renamed.
//
// The mesh is three 10 m squares in a row, walled all round, still water 1 m deep:
//
//   4----5----6----7
//   | 0  | 1  | 2  |
//   0----1----2----3

#include "tests/e2e/ChannelMesh.hpp"
#include "tests/support/TestSupport.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testsupport::RunResult;
using testsupport::ScratchDir;

using channelmesh::kCells;
using channelmesh::kEdges;
using channelmesh::kInitial;
using channelmesh::kNodes;
using channelmesh::kWalls;

// `text` with its first `what` replaced by `by`.
std::string replaced(std::string text, const std::string& what, const std::string& by) {
  // Every caller passes a what that occurs in text. If find returned npos, replace would throw
  // std::out_of_range. For example, replaced(kEdges, "1 2 2 6", "1 5 2 6") turns record 1 into "1
  // 5 2 6 -1".
  text.replace(text.find(what), what.size(), by);
  return text;
}

// The interfaces file with its first wall record (record 2: cell 0, nodes 0 -> 1) replaced.
std::string edgesWith(const std::string& record) { return replaced(kEdges, "0 -5 0 1 -5", record); }

// File contents that stand for something else than text.
const std::string kDirectory = "<a directory>";
// writeCase tells these two markers apart from file contents by exact comparison, so no case can
// ask for a file whose text is one of them.
const std::string kAbsent = "<no such file>";

using Files = std::vector<std::pair<std::string, std::string>>;

// Writes the channel, the data file and the case's files (which replace the channel's, make a
// directory or remove a file).
void writeCase(const ScratchDir& dir, const json& data, const Files& files) {
  // Every run writes the whole channel afresh before the case's changes are applied, so a case
  // only lists the files it changes.
  dir.write("nodes.txt", kNodes);
  dir.write("cells.txt", kCells);
  dir.write("edges.txt", kEdges);
  dir.write("walls.txt", kWalls);
  dir.write("initial.txt", kInitial);
  dir.write("data.json", data.dump(2));
  // The data file names out/ as its output folder, so the folder is made here. Without it, every
  // case would stop on the missing folder instead of the fault it tests.
  fs::create_directories(dir.path() / "out");
  for (const auto& [name, content] : files) {
    const fs::path p = dir.path() / name;
    // Removing first lets a directory replace a channel file and lets kAbsent leave nothing
    // behind. Removing a path that does not exist is not an error for fs::remove.
    fs::remove(p);
    if (content == kDirectory) {
      fs::create_directories(p);
    } else if (content != kAbsent) {
      dir.write(name, content);
    }
  }
}

using channelmesh::channelData;

// Every regular file under `root` with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // The keys are paths relative to root, the same form that dir.exists and dir.read take.
  // Directories, such as out/ or a kDirectory entry, are left out, so only the bytes of regular
  // files are compared.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] =
          ScratchDir::readFile(entry.path().string());
    }
  }
  return files;
}

// Runs the program and checks the stop: status 255, `err` in the error stream, and every file of
// the folder before the run still there with the same bytes.
RunResult expectStop(const ScratchDir& dir, const char* exe, const std::vector<std::string>& args,
                     const std::string& input, const std::string& err) {
  // The snapshot is taken before the run, so files the run creates are never compared; only files
  // that were already there must stay as they were.
  const std::map<std::string, std::string> before = snapshot(dir.path());
  // The program runs with the scratch folder as its working folder, so relative names in the data
  // file resolve inside it. input is fed to its standard input.
  const RunResult r = testsupport::runProgram(exe, args, dir.path().string(), input);
  // Status 255 is the stop's -1 as the process exit status reports it. The error stream is printed
  // when the status differs, to show what stopped the run.
  EXPECT_EQ(r.status, 255) << r.err;
  EXPECT_NE(r.err.find(err), std::string::npos) << "error stream:\n" << r.err;
  // Each file from before the run must still exist with the same bytes, so an input the program
  // overwrote, truncated or renamed fails here and the trace names the file.
  for (const auto& [name, bytes] : before) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(dir.exists(name));
    EXPECT_EQ(dir.read(name), bytes);
  }
  return r;
}

// One solver run that must stop. Because it is an aggregate, a case that gives {} for args runs
// with no arguments at all and so reaches the data-file prompt, while a case that leaves args out
// gets -f data.json.
struct SolverCase {
  const char* what;
  Files files;                     ///< replaced, added or removed files
  std::function<void(json&)> data; ///< change to the data file, or none
  std::string err;                 ///< text the error stream must hold
  std::string input = "";          ///< standard input
  std::vector<std::string> args = {"-f", "data.json"};
};

// Runs each case as expectStop does; the error stream of a stop stays short, whatever was read.
void runSolverCases(const std::vector<SolverCase>& cases, const char* exe = TARNWICK_SERIAL_EXE) {
  // Each case gets its own ScratchDir and its own copy of the channel data, so no case sees files
  // or keys left by another.
  for (const SolverCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    json data = channelData();
    // An empty std::function means the case keeps the data file as channelData gives it.
    if (c.data) {
      c.data(data);
    }
    writeCase(dir, data, c.files);
    const RunResult r = expectStop(dir, exe, c.args, c.input, c.err);
    // This cap holds even for the ten-megabyte tokens, so a message may quote only a cut part of
    // what it read.
    EXPECT_LT(r.err.size(), 2000U);
  }
}

// The data file with the CFL value written as it stands, which the JSON writer cannot produce.
Files rawCFL(const char* raw) {
  // dump(2) writes the CFL entry as "CFL": 0.9, and that text is then swapped for raw text that a
  // JSON value cannot hold, such as NaN, 1e999 or a second key. For example, rawCFL("0.9, \"CFL\":
  // 90") gives "CFL": 0.9, "CFL": 90, one key given twice.
  return {{"data.json",
           replaced(channelData().dump(2), "\"CFL\": 0.9", std::string("\"CFL\": ") + raw)}};
}

TEST(BadInputs, DataFileAndCommandLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Shared beginnings of the expected messages; the JSON parser's own detail follows notJson. The
  // overflow case checks that detail too.
  const std::string notJson = "Error: the data file data.json is not valid JSON: ";
  const std::string noName =
      "Error: no data file name: the standard input ended before one was typed at the prompt";
  runSolverCases({
      {"data file missing",
       {{"data.json", kAbsent}},
       {},
       "Fatal error. Impossible to open file data.json."},
      {"data file is a directory",
       {{"data.json", kDirectory}},
       {},
       "Fatal error. Impossible to open file data.json."},
      {"data file empty", {{"data.json", ""}}, {}, notJson},
      {"data file truncated",
       {{"data.json", "{\"name\": \"channel\", \"t0\": 0, \"te"}},
       {},
       notJson},
      {"data file of binary bytes",
       {{"data.json", std::string("\x7f"
                                  "ELF\x02\x01\x00\x00",
                                  8)}},
       {},
       notJson},
      {"NaN in the data file", rawCFL("NaN"), {}, notJson},
      {"number too large for a double", rawCFL("1e999"), {}, notJson + "number overflow"},
      {"key of the wrong type",
       {},
       [](json& j) { j["CFL"] = "0.9"; },
       "Error: The key 'CFL' in data file data.json must be a number, not the string \"0.9\".\n"},
      {"a key given twice at the top level",
       rawCFL("0.9, \"CFL\": 90"),
       {},
       "Error: The key 'CFL' in data file data.json is given twice at the top level; give each "
       "key once.\n"},
      {"a key given twice in 'model'",
       {{"data.json", replaced(channelData().dump(2), "\"flux scheme\": \"LHLLC\"",
                               "\"flux scheme\": \"LHLLC\", \"flux scheme\": \"Roe\"")}},
       {},
       "Error: The key 'flux scheme' in data file data.json is given twice in 'model'; give each "
       "key once.\n"},
      {"sediment density of water",
       {},
       [](json& j) {
         // With density 1 the sediment is as dense as water, which the parameter check rejects
         // before any mesh file is read.
         j["model"]["name"] = "Brennock";
         j["model"]["parameters"] = {{"sediments mean grain diameter", 0.002},
                                     {"sediments density", 1},
                                     {"sediments friction coefficient", 0.03},
                                     {"sediments porosity", 0.4}};
       },
       "Error: The key 'sediments density' in data file data.json must be greater than 1"},
      // Without -f the name is asked for; an input that ends first gives no name.
      {"standard input ends at the data-file prompt", {}, {}, noName, "", {}},
      {"empty line at the data-file prompt", {}, {}, noName, "\n", {}},
      {"-f without a name, standard input empty", {}, {}, noName, "", {"-f"}},
  });
}

TEST(BadInputs, NodesFile) {
  // Nodes are counted from 0, so node 2 is the third line after the count. The truncated,
  // non-numeric, NaN and infinite cases all stop there with what was read, or with the end of the
  // file.
  const std::string node2 = "Error: nodes.txt, node 2: expected three coordinates x y z, ";
  // A count larger than what the rest of the file can hold is refused before anything is
  // allocated. The bound comes from what is left of the file: 1 when one node line follows, 0 when
  // nothing does. A count beyond the int range is reported as an unreadable token instead.
  runSolverCases({
      {"truncated inside a node",
       {{"nodes.txt", "8\n0 0 0\n10 0 0\n20 0"}},
       {},
       node2 + "the file ends"},
      {"non-numeric coordinate",
       {{"nodes.txt", "8\n0 0 0\n10 0 0\n20 abc 0\n"}},
       {},
       node2 + "read \"abc\""},
      {"NaN coordinate",
       {{"nodes.txt", "8\n0 0 0\n10 0 0\n20 nan 0\n"}},
       {},
       node2 + "read \"nan\""},
      {"infinite coordinate",
       {{"nodes.txt", "8\n0 0 0\n10 0 0\ninf 0 0\n"}},
       {},
       node2 + "read \"inf\""},
      {"negative count",
       {{"nodes.txt", "-3\n0 0 0\n"}},
       {},
       "Error: nodes.txt: the number of nodes is -3; a count cannot be negative"},
      {"count of two billion in a tiny file",
       {{"nodes.txt", "2000000000\n0 0 0\n"}},
       {},
       "Error: nodes.txt: the number of nodes 2000000000 is more than the rest of the file can "
       "hold (at most 1)"},
      {"count of two billion alone",
       {{"nodes.txt", "2000000000"}},
       {},
       "Error: nodes.txt: the number of nodes 2000000000 is more than the rest of the file can "
       "hold (at most 0)"},
      {"count too large for an integer",
       {{"nodes.txt", "99999999999\n0 0 0\n"}},
       {},
       "Error: nodes.txt: expected the number of nodes first, read \"99999999999\""},
      {"empty file",
       {{"nodes.txt", ""}},
       {},
       "Error: nodes.txt: expected the number of nodes first, the file ends"},
      {"a directory", {{"nodes.txt", kDirectory}}, {}, "The file nodes.txt couldn't be opened!"},
      {"missing", {{"nodes.txt", kAbsent}}, {}, "The file nodes.txt couldn't be opened!"},
  });
}

TEST(BadInputs, CellsFile) {
  // Cell 1 is the second cell, nodes 1 2 6 5. The channel has nodes 0..7, so 66 and -6 are both
  // out of range. A cell needs at least three nodes to have an area.
  const std::string cell1 = "Error: cells.txt, cell 1: ";
  runSolverCases({
      {"node index out of range",
       {{"cells.txt", "3\n4 0 1 5 4\n4 1 2 66 5\n4 2 3 7 6\n"}},
       {},
       cell1 + "node index 66 is out of range (0..7)"},
      {"negative node index",
       {{"cells.txt", "3\n4 0 1 5 4\n4 1 2 -6 5\n4 2 3 7 6\n"}},
       {},
       cell1 + "node index -6 is out of range (0..7)"},
      {"cell of two nodes",
       {{"cells.txt", "3\n4 0 1 5 4\n2 1 2\n4 2 3 7 6\n"}},
       {},
       cell1 + "node count 2: a cell needs at least 3 nodes"},
      {"node count of two billion",
       {{"cells.txt", "1\n2000000000 0 1 5 4\n"}},
       {},
       "Error: cells.txt, cell 0: node count 2000000000 is more than the rest of the file can "
       "hold (at most 5)"},
      {"cell count of two billion",
       {{"cells.txt", "2000000000\n4 0 1 5 4\n"}},
       {},
       "Error: cells.txt: the number of cells 2000000000 is more than the rest of the file can "
       "hold (at most 1)"},
      {"a directory", {{"cells.txt", kDirectory}}, {}, "The file cells.txt couldn't be opened!"},
  });
}

TEST(BadInputs, InterfacesAndTimeSeriesFiles) {
  // Records are counted from 0: record 0 is the interior edge 1-5, record 1 the interior edge 2-6,
  // and record 2 the first wall, the one that edgesWith replaces.
  const std::string record1 = "Error: edges.txt, record 1: ";
  const std::string record2 = "Error: edges.txt, record 2: ";
  // A wall record with code -33 and a file name: the edge takes its boundary values from the time
  // series in series.txt, so these cases reach the series reader through the interfaces file.
  const std::string series = "0 -33 0 1 -33 series.txt";
  // In "discharge without its value", record 9 is the last line, so code -3 finds the end of the
  // file where its number should be. "truncated record" removes the last six bytes, " 0 -5\n",
  // which leaves record 9 with three integers.
  runSolverCases({
      {"second cell out of range",
       {{"edges.txt", replaced(kEdges, "1 2 2 6", "1 5 2 6")}},
       {},
       record1 + "second cell 5 is out of range (0..2)"},
      {"node index out of range",
       {{"edges.txt", edgesWith("0 -5 0 60 -5")}},
       {},
       record2 + "node index 60 is out of range (0..7)"},
      {"zero-length edge: one node twice",
       {{"edges.txt", edgesWith("0 -5 1 1 -5")}},
       {},
       record2 + "the two nodes of the edge coincide"},
      // Node 6 moved onto node 2: cells 1 and 2 become triangles, edge 2-6 has no length.
      {"zero-length edge: two nodes at one place",
       {{"nodes.txt", replaced(kNodes, "20 10", "20 0")}},
       {},
       record1 + "the two nodes of the edge coincide"},
      {"interior edge without a second cell",
       {{"edges.txt", edgesWith("0 -1 0 1 -1")}},
       {},
       record2 + "an interior flux (code -1) needs a second cell (0..2), not -1"},
      {"unknown boundary code",
       {{"edges.txt", edgesWith("0 -7 0 1 -7")}},
       {},
       "Boundary condition of type -7 not defined!"},
      {"discharge without its value",
       {{"edges.txt", replaced(kEdges, "0 -5 4 0 -5", "0 -3 4 0 -3")}},
       {},
       "Error: edges.txt, record 9: expected a number after boundary code -3, the file ends"},
      {"discharge value not a number",
       {{"edges.txt", edgesWith("0 -3 0 1 -3 abc")}},
       {},
       record2 + "expected a number after boundary code -3, read \"abc\""},
      {"discharge value NaN",
       {{"edges.txt", edgesWith("0 -3 0 1 -3 nan")}},
       {},
       record2 + "expected a number after boundary code -3, read \"nan\""},
      {"record count of two billion",
       {{"edges.txt", "2000000000\n0 1 1 5 -1\n"}},
       {},
       "Error: edges.txt: the number of interface records 2000000000 is more than the rest of the "
       "file can hold (at most 1)"},
      {"negative record count",
       {{"edges.txt", "-10\n"}},
       {},
       "Error: edges.txt: the number of interface records is -10; a count cannot be negative"},
      {"non-numeric token",
       {{"edges.txt", edgesWith("0 -5 zero 1 -5")}},
       {},
       record2 + "expected five integers"},
      {"truncated record",
       {{"edges.txt", std::string(kEdges, std::string(kEdges).size() - 6)}},
       {},
       "Error: edges.txt, record 9: expected five integers"},
      {"time series missing",
       {{"edges.txt", edgesWith(series)}},
       {},
       "cannot open file series.txt for input"},
      {"time series is a directory",
       {{"edges.txt", edgesWith(series)}, {"series.txt", kDirectory}},
       {},
       "cannot open file series.txt for input"},
      {"time series of one pair",
       {{"edges.txt", edgesWith(series)}, {"series.txt", "1\n0 1\n"}},
       {},
       "Error: series.txt: a time series needs at least 2 pairs, the file gives 1"},
      {"time series times not increasing",
       {{"edges.txt", edgesWith(series)}, {"series.txt", "3\n0 1\n5 1\n5 2\n"}},
       {},
       "Error: series.txt, pair 2: time 5 does not come after the time 5"},
      {"time series value NaN",
       {{"edges.txt", edgesWith(series)}, {"series.txt", "3\n0 1\n5 nan\n6 2\n"}},
       {},
       "Error: series.txt, pair 1: expected the value as a number, read \"nan\""},
      {"time series negative count",
       {{"edges.txt", edgesWith("0 -44 0 1 -44 series.txt")}, {"series.txt", "-3\n0 1\n"}},
       {},
       "Error: series.txt: the number of pairs -3 is negative"},
      {"time series count of two billion",
       {{"edges.txt", edgesWith(series)}, {"series.txt", "2000000000\n0 1\n"}},
       {},
       "Error: series.txt: the number of pairs 2000000000 is more than the rest of the file can "
       "hold (at most 1)"},
      {"time series truncated",
       {{"edges.txt", edgesWith(series)}, {"series.txt", "3\n0 1\n5 1\n7"}},
       {},
       "Error: series.txt, pair 2: expected the value as a number, the file ends"},
  });
}

TEST(BadInputs, PerCellFiles) {
  // The initial conditions give three numbers per cell, one line per cell, and a file ending after
  // two lines fails at cell 2. The friction file gives one value per cell. An empty friction path
  // shows as two spaces in the open message.
  runSolverCases({
      {"initial conditions short",
       {{"initial.txt", "1 0 0\n1 0 0\n"}},
       {},
       "Error: initial.txt, cell 2: expected a number, the file ends"},
      {"initial conditions non-numeric",
       {{"initial.txt", "1 0 0\n1 zero 0\n1 0 0\n"}},
       {},
       "Error: initial.txt, cell 1: expected a number, read \"zero\""},
      {"initial conditions NaN",
       {{"initial.txt", "1 0 0\n1 nan 0\n1 0 0\n"}},
       {},
       "Error: initial.txt, cell 1: expected a number, read \"nan\""},
      {"initial conditions empty",
       {{"initial.txt", ""}},
       {},
       "Error: initial.txt, cell 0: expected a number, the file ends"},
      {"initial conditions a directory",
       {{"initial.txt", kDirectory}},
       {},
       "The file initial.txt couldn't be opened!"},
      {"friction short",
       {{"friction.txt", "0.03\n"}},
       [](json& j) { j["model"]["conditions"]["friction"] = "friction.txt"; },
       "Error: friction.txt, cell 1: expected a number, the file ends"},
      {"friction a directory",
       {{"friction.txt", kDirectory}},
       [](json& j) { j["model"]["conditions"]["friction"] = "friction.txt"; },
       "The file friction.txt couldn't be opened!"},
      {"friction path empty",
       {},
       [](json& j) { j["model"]["conditions"]["friction"] = ""; },
       "The file  couldn't be opened!"},
      {"fixed bed level infinite",
       {{"bed.txt", "0\n0\ninf\n"}},
       [](json& j) { j["model"]["conditions"]["fixed bed level file"] = "bed.txt"; },
       "Error: bed.txt, cell 2: expected a number, read \"inf\""},
      {"sediment level short",
       {{"hs.txt", "0.1\n"}},
       [](json& j) {
         j["model"]["name"] = "Brennock";
         j["model"]["conditions"]["initial sediments level"] = "hs.txt";
         j["model"]["parameters"] = {{"sediments mean grain diameter", 0.002},
                                     {"sediments density", 2.65},
                                     {"sediments friction coefficient", 0.03},
                                     {"sediments porosity", 0.4}};
       },
       "Error: hs.txt, cell 1: expected a number, the file ends"},
  });
}

// A number is one whole token: a decimal comma, trailing letters, a hexadecimal number or a
// count with a decimal point stop the set-up naming the file and the record, in every file.
TEST(BadInputs, NumbersAreReadWhole) {
  // Each lambda adds a data-file key that names an optional file. The file exists only when the
  // case writes it.
  const auto friction = [](json& j) { j["model"]["conditions"]["friction"] = "friction.txt"; };
  const auto bed = [](json& j) { j["model"]["conditions"]["fixed bed level file"] = "bed.txt"; };
  const auto gauges = [](json& j) { j["output"]["gauges"] = "gauges.txt"; };
  const auto sections = [](json& j) { j["output"]["discharges"] = "sections.txt"; };
  const auto pictures = [](json& j) { j["output"]["snapshots of flow"] = "pictures.txt"; };
  const std::string series = "0 -33 0 1 -33 series.txt";
  // The gauges header reads count, results file, interval, while the sections header reads count,
  // interval, results file. That is why the decimal comma sits in a different field in each.
  const std::vector<SolverCase> cases = {
      {"decimal comma in the friction file",
       {{"friction.txt", "0.03\n0,03\n0.03\n"}},
       friction,
       "Error: friction.txt, cell 1: expected a number, read \"0,03\""},
      {"trailing letters in the friction file",
       {{"friction.txt", "1.5abc\n0.03\n0.03\n"}},
       friction,
       "Error: friction.txt, cell 0: expected a number, read \"1.5abc\""},
      {"hexadecimal bed level",
       {{"bed.txt", "0\n0x3\n0\n"}},
       bed,
       "Error: bed.txt, cell 1: expected a number, read \"0x3\""},
      {"decimal comma in the initial conditions",
       {{"initial.txt", "1 0 0\n1,5 0 0\n1 0 0\n"}},
       {},
       "Error: initial.txt, cell 1: expected a number, read \"1,5\""},
      {"decimal comma in a node",
       {{"nodes.txt", replaced(kNodes, "20 0 0", "20 0,5 0")}},
       {},
       "Error: nodes.txt, node 2: expected three coordinates x y z, read \"0,5\""},
      {"trailing letters in a node",
       {{"nodes.txt", replaced(kNodes, "20 0 0", "20 1.5abc 0")}},
       {},
       "Error: nodes.txt, node 2: expected three coordinates x y z, read \"1.5abc\""},
      {"hexadecimal node coordinate",
       {{"nodes.txt", replaced(kNodes, "20 0 0", "0x3 0 0")}},
       {},
       "Error: nodes.txt, node 2: expected three coordinates x y z, read \"0x3\""},
      {"node count with a decimal point",
       {{"nodes.txt", replaced(kNodes, "8\n", "8.0\n")}},
       {},
       "Error: nodes.txt: expected the number of nodes first, read \"8.0\""},
      {"cell count with a decimal point",
       {{"cells.txt", replaced(kCells, "3\n", "3.0\n")}},
       {},
       "Error: cells.txt: expected the number of cells first, read \"3.0\""},
      {"node count of a cell with a decimal point",
       {{"cells.txt", replaced(kCells, "4 1 2 6 5", "4.0 1 2 6 5")}},
       {},
       "Error: cells.txt, cell 1: expected the node count of the cell, read \"4.0\""},
      {"hexadecimal node index of a cell",
       {{"cells.txt", replaced(kCells, "4 1 2 6 5", "4 1 0x2 6 5")}},
       {},
       "Error: cells.txt, cell 1: expected a node index, read \"0x2\""},
      {"interfaces count with a decimal point",
       {{"edges.txt", replaced(kEdges, "10\n", "10.0\n")}},
       {},
       "Error: edges.txt: expected the number of interface records first, read \"10.0\""},
      {"decimal comma in a boundary value",
       {{"edges.txt", edgesWith("0 -3 0 1 -3 0,5")}},
       {},
       "Error: edges.txt, record 2: expected a number after boundary code -3, read \"0,5\""},
      {"time-series count with a decimal point",
       {{"edges.txt", edgesWith(series)}, {"series.txt", "2.0\n0 1\n9 1\n"}},
       {},
       "Error: series.txt: expected the number of pairs (an integer) as the first token, read "
       "\"2.0\""},
      {"decimal comma in a time series",
       {{"edges.txt", edgesWith(series)}, {"series.txt", "2\n0 0,5\n9 1\n"}},
       {},
       "Error: series.txt, pair 0: expected the value as a number, read \"0,5\""},
      {"hexadecimal time in a time series",
       {{"edges.txt", edgesWith(series)}, {"series.txt", "2\n0 1\n0x9 1\n"}},
       {},
       "Error: series.txt, pair 1: expected the time as a number, read \"0x9\""},
      {"gauge count with a decimal point",
       {{"gauges.txt", "1.0 g.txt 1\n5 5 0\n"}},
       gauges,
       "Error: gauges.txt, header: expected the gauge count, read \"1.0\""},
      {"decimal comma in a gauge point",
       {{"gauges.txt", "1 g.txt 1\n5 5,5 0\n"}},
       gauges,
       "Error: gauges.txt, gauge point 0: expected the y coordinate, read \"5,5\""},
      {"trailing letters in a gauge point",
       {{"gauges.txt", "1 g.txt 1\n1.5abc 5 0\n"}},
       gauges,
       "Error: gauges.txt, gauge point 0: expected the x coordinate, read \"1.5abc\""},
      {"hexadecimal measure interval of the gauges",
       {{"gauges.txt", "1 g.txt 0x3\n5 5 0\n"}},
       gauges,
       "Error: gauges.txt, header: expected the measure interval, read \"0x3\""},
      {"decimal comma in the measure interval of the sections",
       {{"sections.txt", "1 0,5 s.txt\n1 0\n"}},
       sections,
       "Error: sections.txt, header: expected the measure interval, read \"0,5\""},
      {"interface index of a section with a decimal point",
       {{"sections.txt", "1 1 s.txt\n1 0.0\n"}},
       sections,
       "Error: sections.txt, section 0: expected an interface index, read \"0.0\""},
      {"picture count with a decimal point",
       {{"pictures.txt", "2.0\n1\n2\n"}},
       pictures,
       "Error: pictures.txt, header: expected the picture count, read \"2.0\""},
      {"decimal comma in a picture time",
       {{"pictures.txt", "2\n1\n2,5\n"}},
       pictures,
       "Error: pictures.txt, time 1: expected a picture time, read \"2,5\""},
  };
  // The serial and the OpenMP solver must stop on every case with the same message and leave every
  // input as it was.
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    runSolverCases(cases, exe);
  }
}

// The files of the interface builder: numbers read whole there as well.
TEST(BadInputs, NumbersAreReadWholeByTheInterfaceBuilder) {
  // These are the answers to the builder: "y" to the question about the missing interfaces file,
  // then the names of the cells, nodes and boundary-conditions files, each on its own line.
  const auto with = [](const std::string& cells, const std::string& nodes,
                       const std::string& walls) {
    return "y\n" + cells + "\n" + nodes + "\n" + walls + "\n";
  };
  std::vector<SolverCase> cases = {
      {"cell count with a decimal point",
       {{"c2.txt", "3.0\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n"}},
       {},
       "Error: c2.txt: expected the number of cells first, read \"3.0\"",
       with("c2.txt", "nodes.txt", "walls.txt")},
      {"hexadecimal node index of a cell",
       {{"c2.txt", "3\n4 0 1 5 4\n4 1 2 6 5\n4 2 0x3 7 6\n"}},
       {},
       "Error: c2.txt, cell 2: expected a node index, read \"0x3\"",
       with("c2.txt", "nodes.txt", "walls.txt")},
      {"decimal comma in a node",
       {{"n2.txt", replaced(kNodes, "20 0 0", "20 0,5 0")}},
       {},
       "Error: n2.txt, node 2: expected three coordinates x y z, read \"0,5\"",
       with("cells.txt", "n2.txt", "walls.txt")},
      {"node count with a decimal point",
       {{"n2.txt", replaced(kNodes, "8\n", "8.0\n")}},
       {},
       "Error: n2.txt: expected the number of nodes first, read \"8.0\"",
       with("cells.txt", "n2.txt", "walls.txt")},
      {"trailing letters in a boundary condition's node",
       {{"w2.txt", "1\n0 1.5abc -5\n"}},
       {},
       "Error: w2.txt, record 0: expected two node indices and a boundary code, read \"1.5abc\"",
       with("cells.txt", "nodes.txt", "w2.txt")},
      {"decimal comma in a boundary value",
       {{"w2.txt", "1\n0 1 -3 0,5\n"}},
       {},
       "Error: w2.txt, record 0: expected a number after code -3, read \"0,5\"",
       with("cells.txt", "nodes.txt", "w2.txt")},
      {"boundary-conditions count with a decimal point",
       {{"w2.txt", "1.0\n0 1 -5\n"}},
       {},
       "Error: w2.txt: expected the number of boundary conditions first, read \"1.0\"",
       with("cells.txt", "nodes.txt", "w2.txt")},
  };
  // Removing edges.txt is what makes the solver ask whether to build it, so every case reaches the
  // builder with the answers in its input.
  for (SolverCase& c : cases) {
    c.files.insert(c.files.begin(), {"edges.txt", kAbsent});
  }
  // The question that leads to the builder is asked by the OpenMP program, so only that executable
  // runs these cases.
  runSolverCases(cases, TARNWICK_EXE);
}

// Values no file may hold: a negative Manning coefficient (the friction term squares it), a
// negative erodible-layer thickness, and numbers that are not finite.
TEST(BadInputs, ValuesThatCannotBeRight) {
  const auto friction = [](json& j) { j["model"]["conditions"]["friction"] = "friction.txt"; };
  const auto sediment = [](json& j) {
    j["model"]["name"] = "Brennock";
    j["model"]["conditions"]["initial sediments level"] = "hs.txt";
    j["model"]["parameters"] = {{"sediments mean grain diameter", 0.002},
                                {"sediments density", 2.65},
                                {"sediments friction coefficient", 0.03},
                                {"sediments porosity", 0.4}};
  };
  // Only a number beyond the double range gets this suffix. nan and inf are reported with what was
  // read and no suffix.
  const std::string tooLarge = ", which is too large to be held as a number";
  const std::vector<SolverCase> cases = {
      {"negative Manning coefficient",
       {{"friction.txt", "0.03\n-0.03\n0.03\n"}},
       friction,
       "Error: friction.txt, cell 1: Manning coefficient -0.03 is negative"},
      {"negative erodible-layer thickness",
       {{"hs.txt", "0.1\n0.1\n-0.2\n"}},
       sediment,
       "Error: hs.txt, cell 2: erodible-layer thickness -0.2 is negative"},
      {"node coordinate beyond the range of a double",
       {{"nodes.txt", replaced(kNodes, "20 0 0", "20 1e400 0")}},
       {},
       "Error: nodes.txt, node 2: expected three coordinates x y z, read \"1e400\"" + tooLarge},
      {"friction beyond the range of a double",
       {{"friction.txt", "0.03\n1e400\n0.03\n"}},
       friction,
       "Error: friction.txt, cell 1: expected a number, read \"1e400\"" + tooLarge},
      {"initial level NaN",
       {{"initial.txt", "nan 0 0\n1 0 0\n1 0 0\n"}},
       {},
       "Error: initial.txt, cell 0: expected a number, read \"nan\""},
      {"gauge point beyond the range of a double",
       {{"gauges.txt", "1 g.txt 1\n-1e400 5 0\n"}},
       [](json& j) { j["output"]["gauges"] = "gauges.txt"; },
       "Error: gauges.txt, gauge point 0: expected the x coordinate, read \"-1e400\"" + tooLarge},
      {"picture time infinite",
       {{"pictures.txt", "1\ninf\n"}},
       [](json& j) { j["output"]["snapshots of flow"] = "pictures.txt"; },
       "Error: pictures.txt, time 0: expected a picture time, read \"inf\""},
      {"time-series value beyond the range of a double",
       {{"edges.txt", edgesWith("0 -33 0 1 -33 series.txt")}, {"series.txt", "2\n0 1e400\n9 1\n"}},
       {},
       "Error: series.txt, pair 0: expected the value as a number, read \"1e400\"" + tooLarge},
  };
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    runSolverCases(cases, exe);
  }
}

// Interfaces records and cells the fluxes cannot use. Nodes 8 and 9 are added beyond the
// channel for the cases that need them; they belong to no cell of the channel.
TEST(BadInputs, MeshRecordsTheFluxesCannotUse) {
  // nodes10 adds node 8 at (15, 5) and node 9 at (40, 0) and raises the count to 10. edges11
  // raises the record count to 11 so that one appended record is read.
  const std::string nodes10 = replaced(kNodes, "8\n", "10\n") + "15 5 0\n40 0 0\n";
  const std::string edges11 = replaced(kEdges, "10\n", "11\n");
  const std::string counted = " (records are counted from 0)";
  // Cell 0 lists 0 1 5 4 counter-clockwise, so its wall runs from node 0 to node 1. A record from
  // 1 to 0 runs against the cell, and one from 0 to 5 cuts across it. Cell 2 lists 2 3 7 6, which
  // never holds the step from 5 to 1.
  const std::vector<SolverCase> cases = {
      {"interior record with one cell on both sides",
       {{"edges.txt", replaced(kEdges, "0 1 1 5 -1", "0 0 1 5 -1")}},
       {},
       "Error: edges.txt, record 0: cell 0 is on both sides of the edge; an interior record joins "
       "two cells" +
           counted},
      {"nodes in the reverse order of the first cell",
       {{"edges.txt", edgesWith("0 -5 1 0 -5")}},
       {},
       "Error: edges.txt, record 2: the edge from node 1 to node 0 is not an edge of its first "
       "cell 0: node 0 does not follow node 1 in the cell's node list" +
           counted},
      {"nodes not consecutive in the first cell (a diagonal)",
       {{"edges.txt", edgesWith("0 -5 0 5 -5")}},
       {},
       "Error: edges.txt, record 2: the edge from node 0 to node 5 is not an edge of its first "
       "cell 0"},
      {"edge of another cell",
       {{"edges.txt", replaced(kEdges, "0 -5 5 4 -5", "0 -5 2 3 -5")}},
       {},
       "Error: edges.txt, record 8: the edge from node 2 to node 3 is not an edge of its first "
       "cell 0"},
      {"nodes not in reverse order in the second cell",
       {{"edges.txt", replaced(kEdges, "0 1 1 5 -1", "0 2 1 5 -1")}},
       {},
       "Error: edges.txt, record 0: the edge from node 1 to node 5 is not an edge of its second "
       "cell 2 taken the other way: node 1 does not follow node 5 in the cell's node list" +
           counted},
      {"one edge in two records",
       {{"edges.txt", edges11 + "0 -5 0 1 -5\n"}},
       {},
       "Error: edges.txt, record 10: the edge between node 0 and node 1 is already the edge of "
       "record 2; each edge of the mesh has one record" +
           counted},
      {"one edge in two records, the other way round",
       {{"edges.txt", replaced(kEdges, "2 -5 2 3 -5", "2 -5 6 2 -5")}},
       {},
       "Error: edges.txt, record 4: the edge between node 2 and node 6 is already the edge of "
       "record 1"},
      // Cell 3, the triangle 1 8 5, holds the edge from node 5 to node 1 as cell 1 does.
      {"an edge shared by three cells",
       {{"nodes.txt", nodes10},
        {"cells.txt", replaced(kCells, "3\n", "4\n") + "3 1 8 5\n"},
        {"initial.txt", std::string(kInitial) + "1 0 0\n"},
        {"edges.txt", edges11 + "3 -5 5 1 -5\n"}},
       {},
       "Error: edges.txt, record 10: the edge between node 1 and node 5 is already the edge of "
       "record 0"},
      {"a cell listed clockwise",
       {{"cells.txt", replaced(kCells, "4 1 2 6 5", "4 5 6 2 1")}},
       {},
       "Error: cells.txt, cell 1: the nodes of the cell are listed clockwise; cells list their "
       "nodes counter-clockwise, and gridwarden repairs a mesh whose cells are listed clockwise "
       "(cells are counted from 0)"},
      {"a cell that lists a node twice",
       {{"cells.txt", replaced(kCells, "4 1 2 6 5", "5 1 2 6 5 2")}},
       {},
       "Error: cells.txt, cell 1: node 2 is listed twice; a cell lists each of its nodes once "
       "(cells are counted from 0)"},
      {"a cell that lists a node twice in a row",
       {{"cells.txt", replaced(kCells, "4 1 2 6 5", "4 1 1 6 5")}},
       {},
       "Error: cells.txt, cell 1: node 1 is listed twice"},
      {"a cell of zero area",
       {{"nodes.txt", nodes10}, {"cells.txt", replaced(kCells, "4 2 3 7 6", "3 2 3 9")}},
       {},
       "Error: cells.txt, cell 2: the cell has no area: its nodes lie on one line (cells are "
       "counted from 0)"},
      {"a cell whose area overflows",
       {{"nodes.txt", replaced(kNodes, "30 0 0\n", "1e308 0 0\n")}},
       {},
       "Error: cells.txt, cell 2: the area of the cell is not finite: its node coordinates are "
       "too large to compute with (cells are counted from 0)"},
  };
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    runSolverCases(cases, exe);
  }
}

// Meshes the finite-volume method cannot compute on: every edge of every cell has its one
// record, every cell is a convex polygon given once, and a section counts each interface once;
// and records that name cells or nodes a mesh file does not hold. Node 8 is added beyond the
// channel's nodes for the cell that needs it.
TEST(BadInputs, MeshesTheMethodCannotComputeOn) {
  // Node 8 at (17, 5) lies inside the square 1 2 6 5. The dart 1 2 6 8 turns clockwise at node 8:
  // the turn from (-3, -5) to (-7, -5) has cross product -20.
  const std::string nodes9 = replaced(kNodes, "8\n", "9\n") + "17 5 0\n";
  const auto sections = [](json& j) { j["output"]["discharges"] = "sections.txt"; };
  // The bow-tie 1 2 5 6 has its sides 2→5 and 6→1 crossing at (15, 5). The cell 6 5 1 2 is cell 1
  // (1 2 6 5) started at another node, so it counts as the same cell.
  const std::vector<SolverCase> cases = {
      {"a wall record dropped",
       {{"edges.txt", replaced(replaced(kEdges, "10\n", "9\n"), "0 -5 0 1 -5\n", "")}},
       {},
       "Error: edges.txt: the edge from node 0 to node 1 of cell 0 has no record; each edge of "
       "each cell has one record, which names both cells of an interior edge, or the cell and a "
       "boundary code of a boundary edge (cells are counted from 0)"},
      {"no record at all",
       {{"edges.txt", "0\n"}},
       {},
       "Error: edges.txt: the edge from node 0 to node 1 of cell 0 has no record"},
      {"an interior edge given from one side only",
       {{"edges.txt", replaced(kEdges, "0 1 1 5 -1", "0 -5 1 5 -5")}},
       {},
       "Error: edges.txt, record 0: the edge between node 1 and node 5 is also the edge from node "
       "5 to node 1 of cell 1, which the record does not name; the edge of two cells is an "
       "interior edge, whose record names both (records and cells are counted from 0)"},
      {"a boundary code on the edge of two cells",
       {{"edges.txt", replaced(kEdges, "0 1 1 5 -1", "0 1 1 5 -5")}},
       {},
       "Error: edges.txt, record 0: the record names two cells, 0 and 1, but gives the boundary "
       "code -5, which would act on cell 0 alone; the edge of two cells takes code -1 (the data "
       "file's scheme) or 1, and a boundary edge names one cell and its boundary code in the "
       "second field (records are counted from 0)"},
      {"a dart",
       {{"nodes.txt", nodes9}, {"cells.txt", replaced(kCells, "4 1 2 6 5", "4 1 2 6 8")}},
       {},
       "Error: cells.txt, cell 1: the cell is not convex: at node 8 its boundary turns the other "
       "way than the cell goes round; the method needs convex cells (their area and centre are "
       "those of a convex polygon), so split this cell into triangles (cells are counted from "
       "0)"},
      {"a bow-tie",
       {{"cells.txt", replaced(kCells, "4 1 2 6 5", "4 1 2 5 6")}},
       {},
       "Error: cells.txt, cell 1: the sides of the cell cross: its side from node 2 to node 5 "
       "crosses its side from node 6 to node 1; a cell lists its nodes in order around its "
       "boundary (cells are counted from 0)"},
      {"a cell given twice",
       {{"cells.txt", replaced(kCells, "3\n", "4\n") + "4 6 5 1 2\n"}},
       {},
       "Error: cells.txt, cell 3: the cell lists the same nodes as cell 1, in the same order "
       "around it; each cell of the mesh is given once (cells are counted from 0)"},
      {"an interface listed twice in a section",
       {{"sections.txt", "1 1 s.txt\n3 0 1 0\n"}},
       sections,
       "Error: sections.txt, section 0: interface 0 is listed twice; a section counts the "
       "discharge through each of its interfaces once (sections are counted from 0)"},
      {"a record and a cells file without cells",
       {{"cells.txt", "0\n"}},
       {},
       "Error: edges.txt, record 0: first cell 0 does not exist: the cells file holds no cells "
       "(records are counted from 0)"},
      {"a cell and a nodes file without nodes",
       {{"nodes.txt", "0\n"}},
       {},
       "Error: cells.txt, cell 0: node index 0 does not exist: the nodes file holds no nodes"},
      {"an interior record whose second cell is neither a cell nor a boundary code",
       {{"edges.txt", edgesWith("0 -7 0 1 -1")}},
       {},
       "Error: edges.txt, record 2: second cell -7 is out of range (0..2): an interior flux (code "
       "-1) needs a second cell and -7 is not a boundary code either (records are counted from "
       "0)"},
  };
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    runSolverCases(cases, exe);
  }
}

// The channel spans x from 0 to 30, so the gauge point x = 500 lies in no cell. There are ten
// interface records, so interface indices run 0..9.
TEST(BadInputs, OutputFiles) {
  const auto gauges = [](json& j) { j["output"]["gauges"] = "gauges.txt"; };
  const auto sections = [](json& j) { j["output"]["discharges"] = "sections.txt"; };
  const auto pictures = [](json& j) { j["output"]["snapshots of flow"] = "pictures.txt"; };
  runSolverCases({
      {"gauge point outside the mesh",
       {{"gauges.txt", "1 g.txt 1\n500 5 0\n"}},
       gauges,
       "Error: gauges.txt, gauge point 0 (500, 5): no cell of the mesh holds this point"},
      {"gauge coordinate NaN",
       {{"gauges.txt", "1 g.txt 1\n5 nan 0\n"}},
       gauges,
       "Error: gauges.txt, gauge point 0: expected the y coordinate, read \"nan\""},
      {"gauge count of two billion",
       {{"gauges.txt", "2000000000 g.txt 1\n5 5 0\n"}},
       gauges,
       "Error: gauges.txt, header: the gauge count 2000000000 is more than the rest of the file "
       "can hold (at most 1)"},
      {"gauge count negative",
       {{"gauges.txt", "-2 g.txt 1\n"}},
       gauges,
       "Error: gauges.txt, header: the gauge count -2 is negative"},
      {"gauge file empty",
       {{"gauges.txt", ""}},
       gauges,
       "Error: gauges.txt, header: expected the gauge count, the file ends"},
      {"gauge file missing", {}, gauges, "cannot open file gauges.txt for input"},
      {"gauge file a directory",
       {{"gauges.txt", kDirectory}},
       gauges,
       "cannot open file gauges.txt for input"},
      {"gauge results in a missing folder",
       {{"gauges.txt", "1 g.txt 1\n5 5 0\n"}},
       [](json& j) {
         // The folder check comes first: the missing folder stops the run before any gauge file is
         // opened. The message drops the trailing slash of the folder name.
         j["output"]["gauges"] = "gauges.txt";
         j["output"]["folder"] = "nowhere/";
       },
       "Error: data.json, key 'folder': the output folder nowhere does not exist"},
      {"section interface index out of range",
       {{"sections.txt", "1 1 s.txt\n2 0 99\n"}},
       sections,
       "Error: sections.txt, section 0: interface index 99 is out of range (0..9)"},
      {"section size negative",
       {{"sections.txt", "1 1 s.txt\n-2 0 1\n"}},
       sections,
       "Error: sections.txt, section 0: the number of interfaces -2 is negative"},
      {"section size of two billion",
       {{"sections.txt", "1 1 s.txt\n2000000000 0\n"}},
       sections,
       "Error: sections.txt, section 0: the number of interfaces 2000000000 is more than the rest "
       "of the file can hold (at most 2)"},
      {"section count of two billion",
       {{"sections.txt", "2000000000 1 s.txt\n1 0\n"}},
       sections,
       "Error: sections.txt, header: the section count 2000000000 is more than the rest of the "
       "file can hold (at most 3)"},
      {"section interval non-numeric",
       {{"sections.txt", "1 one s.txt\n1 0\n"}},
       sections,
       "Error: sections.txt, header: expected the measure interval, read \"one\""},
      {"section results a directory",
       {{"sections.txt", "1 1 s.txt\n1 0\n"}, {"s.txt", kDirectory}},
       sections,
       "Error: cannot create the section results file s.txt (named in sections.txt)"},
      {"picture time non-numeric",
       {{"pictures.txt", "2\n1\nten\n"}},
       pictures,
       "Error: pictures.txt, time 1: expected a picture time, read \"ten\""},
      {"picture count negative",
       {{"pictures.txt", "-2\n"}},
       pictures,
       "Error: pictures.txt, header: the picture count -2 is negative"},
      {"picture count of two billion",
       {{"pictures.txt", "2000000000\n1\n"}},
       pictures,
       "Error: pictures.txt, header: the picture count 2000000000 is more than the rest of the "
       "file can hold (at most 2)"},
      {"picture times a directory",
       {{"pictures.txt", kDirectory}},
       pictures,
       "The file pictures.txt couldn't be opened!"},
      // An output folder that cannot take the result files stops the set-up.
      {"output folder missing",
       {},
       [](json& j) { j["output"]["folder"] = "nowhere/"; },
       "Error: data.json, key 'folder': the output folder nowhere does not exist"},
      {"output folder under a plain file",
       {{"afile", "not a folder\n"}, {"pictures.txt", "1\n0\n"}},
       [](json& j) {
         // afile is a plain file, so afile/ cannot be a folder, and the stop reports it as a
         // folder that does not exist.
         j["output"]["folder"] = "afile/";
         j["output"]["snapshots of flow"] = "pictures.txt";
       },
       "Error: data.json, key 'folder': the output folder afile does not exist"},
  });
}

TEST(BadInputs, InterfaceBuilder) {
  // These are the full answers for the case whose interfaces path lies in a missing folder: yes,
  // then the three file names. The builder reads the files and fails only when it writes.
  const std::string answers = "y\ncells.txt\nnodes.txt\nwalls.txt\n";
  const std::string built = "; the interfaces file edges.txt is not built";
  // The interfaces file is missing in every case, so the solver offers to build it.
  const auto builder = [](Files files) {
    files.insert(files.begin(), {"edges.txt", kAbsent});
    return files;
  };
  const auto with = [&](const std::string& cells, const std::string& nodes,
                        const std::string& walls) {
    return "y\n" + cells + "\n" + nodes + "\n" + walls + "\n";
  };
  // When standard input ends at the question, this is not taken as "n": the builder starts and
  // stops at its first prompt. So "" and "y\n" give the same message.
  std::vector<SolverCase> cases = {
      // No answer is not "n": the builder starts, and stops at its first prompt.
      {"standard input ends at the [y/n] question",
       builder({}),
       {},
       "Error: the standard input ended before the name of the cells file was given" + built,
       ""},
      {"standard input ends at the cells prompt",
       builder({}),
       {},
       "Error: the standard input ended before the name of the cells file was given" + built,
       "y\n"},
      {"standard input ends at the nodes prompt",
       builder({}),
       {},
       "Error: the standard input ended before the name of the nodes file was given" + built,
       "y\ncells.txt\n"},
      {"standard input ends at the boundary-conditions prompt",
       builder({}),
       {},
       "Error: the standard input ended before the name of the boundary-conditions file was "
       "given" +
           built,
       "y\ncells.txt\nnodes.txt\n"},
      {"cells file missing",
       builder({}),
       {},
       "cannot open file nocells.txt for input",
       with("nocells.txt", "nodes.txt", "walls.txt")},
      {"cells file a directory",
       builder({{"cd", kDirectory}}),
       {},
       "cannot open file cd for input",
       with("cd", "nodes.txt", "walls.txt")},
      {"cell count of two billion",
       builder({{"c2.txt", "2000000000\n4 0 1 5 4\n"}}),
       {},
       "Error: c2.txt: the number of cells 2000000000 is more than the rest of the file can hold "
       "(at most 1)",
       with("c2.txt", "nodes.txt", "walls.txt")},
      {"node count of two billion",
       builder({{"c2.txt", "1\n2000000000 0 1 5 4\n"}}),
       {},
       "Error: c2.txt, cell 0: node count 2000000000 is more than the rest of the file can hold "
       "(at most 5)",
       with("c2.txt", "nodes.txt", "walls.txt")},
      {"node index out of range",
       builder({{"c2.txt", "1\n4 0 1 50 4\n"}}),
       {},
       "Error: c2.txt, cell 0: node index 50 is out of range (0..7, the nodes of nodes.txt",
       with("c2.txt", "nodes.txt", "walls.txt")},
      {"cell of two nodes",
       builder({{"c2.txt", "1\n2 0 1\n"}}),
       {},
       "Error: c2.txt, cell 0: node count 2: a cell needs at least 3 nodes",
       with("c2.txt", "nodes.txt", "walls.txt")},
      {"nodes NaN",
       builder({{"n2.txt", "8\n0 0 0\n10 0 0\nnan 0 0\n"}}),
       {},
       "Error: n2.txt, node 2: expected three coordinates x y z, read \"nan\"",
       with("cells.txt", "n2.txt", "walls.txt")},
      {"nodes count of two billion",
       builder({{"n2.txt", "2000000000\n0 0 0\n"}}),
       {},
       "Error: n2.txt: the number of nodes 2000000000 is more than the rest of the file can hold",
       with("cells.txt", "n2.txt", "walls.txt")},
      {"boundary condition non-numeric",
       builder({{"w2.txt", "1\n0 x -5\n"}}),
       {},
       "Error: w2.txt, record 0: expected two node indices and a boundary code, read \"x\"",
       with("cells.txt", "nodes.txt", "w2.txt")},
      {"boundary code not negative",
       builder({{"w2.txt", "1\n0 1 5\n"}}),
       {},
       "Error: w2.txt, record 0: code 5 is not a boundary code",
       with("cells.txt", "nodes.txt", "w2.txt")},
      {"time-series condition without its name",
       builder({{"w2.txt", "1\n0 1 -33\n"}}),
       {},
       "Error: w2.txt, record 0: expected a time-series file name after code -33, the file ends",
       with("cells.txt", "nodes.txt", "w2.txt")},
      {"boundary conditions count of two billion",
       builder({{"w2.txt", "2000000000\n0 1 -5\n"}}),
       {},
       "Error: w2.txt: the number of boundary conditions 2000000000 is more than the rest of the "
       "file can hold (at most 1)",
       with("cells.txt", "nodes.txt", "w2.txt")},
      {"boundary edges left without a condition",
       builder({{"w2.txt", "0\n"}}),
       {},
       "Error: w2.txt: the edge from node 0 to node 1 of cell 0 is on the boundary of the mesh but "
       "has no record; each boundary edge needs a boundary condition (-2, -3, -4, -5, -33 or "
       "-44), and 7 more have none (cells are counted from 0)",
       with("cells.txt", "nodes.txt", "w2.txt")},
      {"interfaces file cannot be written",
       {},
       [](json& j) { j["mesh"]["edges"] = "nowhere/edges.txt"; },
       "Error: cannot write the interfaces file nowhere/edges.txt (No such file or directory); "
       "no file is written",
       answers},
  };
  // The builder's code is the same in both programs: the OpenMP one runs it here.
  runSolverCases(cases, TARNWICK_EXE);
}

// One gridwarden run that must stop. input holds its six answers: three input paths, then three
// export paths.
struct RepairCase {
  const char* what;
  Files files;       ///< replaced, added or removed files
  std::string input; ///< the six answers
  std::string err;   ///< text the error stream must hold
};

TEST(BadInputs, Gridwarden) {
  // The answers are separated by spaces, not line ends. The prompt loop below splits them into
  // words with >>.
  const std::string answers = "cells.txt nodes.txt edges.txt new_cells.txt new_nodes.txt "
                              "new_edges.txt";
  const std::string huge =
      "the number of records 2000000000 is more than the rest of the file can hold";
  const std::vector<RepairCase> cases = {
      {"nodes file missing",
       {{"nodes.txt", kAbsent}},
       answers,
       "Fatal error. Impossible to open file nodes.txt."},
      {"cells file a directory",
       {{"cells.txt", kDirectory}},
       answers,
       "Fatal error. Impossible to open file cells.txt."},
      {"interfaces file empty",
       {{"edges.txt", ""}},
       answers,
       "Error: edges.txt: the file is empty; its first token must be the number of records."},
      {"nodes count negative",
       {{"nodes.txt", "-8\n"}},
       answers,
       "Error: nodes.txt: the number of records -8 is negative."},
      {"nodes file starting with a byte-order mark",
       {{"nodes.txt", "\xEF\xBB\xBF" + std::string(kNodes)}},
       answers,
       "Error: nodes.txt: the first token \"\\xEF\\xBB\\xBF8\" (it begins with a UTF-8 "
       "byte-order mark; save the file without one) is not a number of records (a whole number)."},
      {"a coordinate of ten megabytes",
       {{"nodes.txt",
         replaced(kNodes, "10 0 0", "10 " + std::string(10 * 1024 * 1024, '7') + "x 0")}},
       answers,
       "Error: nodes.txt, node 1: y coordinate \"" + std::string(40, '7') +
           "...\" (10485761 bytes) does not read as a number\n"},
      {"nodes count of two billion",
       {{"nodes.txt", "2000000000\n0 0 0\n"}},
       answers,
       "Error: nodes.txt: " + huge},
      {"cells count of two billion",
       {{"cells.txt", "2000000000\n4 0 1 5 4\n"}},
       answers,
       "Error: cells.txt: " + huge},
      {"interfaces count of two billion",
       {{"edges.txt", "2000000000\n0 1 1 5 -1\n"}},
       answers,
       "Error: edges.txt: " + huge},
      {"node count of a cell of two billion",
       {{"cells.txt", "1\n2000000000 0 1 5 4\n"}},
       answers,
       "Error: cells.txt, cell 0: the node count 2000000000 is more than the file holds: it ends "
       "after 4 node indices of the cell"},
      {"nodes truncated",
       {{"nodes.txt", "8\n0 0 0\n10 0"}},
       answers,
       "Error: nodes.txt, node 1: the file ends before the z coordinate"},
      {"node coordinate NaN",
       {{"nodes.txt", "8\n0 0 0\n10 0 0\n20 nan 0\n"}},
       answers,
       "Error: nodes.txt, node 2: y coordinate \"nan\" does not read as a number"},
      {"node coordinate too large",
       {{"nodes.txt", "8\n0 0 0\n10 0 0\n20 1e999 0\n"}},
       answers,
       "Error: nodes.txt, node 2: y coordinate \"1e999\" does not read as a number"},
      {"cell node index out of range",
       {{"cells.txt", "3\n4 0 1 5 4\n4 1 2 66 5\n4 2 3 7 6\n"}},
       answers,
       "Error: cells.txt, cell 1: node index 66 is out of range (0..7)"},
      {"interface cell index out of range",
       {{"edges.txt", replaced(kEdges, "1 2 2 6", "1 7 2 6")}},
       answers,
       "Error: edges.txt, interface 1: second cell index 7 is out of range (0..2)"},
      {"interface token non-numeric",
       {{"edges.txt", edgesWith("0 -5 0 six -5")}},
       answers,
       "Error: edges.txt, interface 2: second node \"six\" does not read as an integer"},
      {"export path a directory",
       {{"od", kDirectory}},
       replaced(answers, "new_cells.txt", "od"),
       "Error: cannot write the cells file od (Is a directory); no file is written"},
      {"export folder missing",
       {},
       replaced(answers, "new_nodes.txt", "nowhere/new_nodes.txt"),
       "Error: cannot write the nodes file nowhere/new_nodes.txt (No such file or "
       "directory); no file is written"},
  };
  const char* prompts[] = {"path of the cells file",        "path of the nodes file",
                           "path of the interfaces file",   "export path of the cells file",
                           "export path of the nodes file", "export path of the interfaces file"};
  // Each prompt case gets as input the answers to the prompts before it, one per line. The first
  // gets "", the second "cells.txt\n", and so on, so the input ends exactly at that prompt.
  std::vector<RepairCase> all = cases;
  // The standard input ends at each of the six prompts in turn.
  std::string given;
  std::istringstream words(answers);
  for (const char* prompt : prompts) {
    all.push_back({prompt,
                   {},
                   given,
                   std::string("Error: the standard input ended before the ") + prompt +
                       " was given; no file is read or written."});
    std::string word;
    // The word read here is added only after the case is pushed, so the case for a prompt never
    // holds its own answer.
    words >> word;
    given += word + "\n";
  }
  for (const RepairCase& c : all) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeCase(dir, channelData(), c.files);
    // The output names must not appear after a stop, so a stop writes none of the three files.
    // Cases whose name starts with "export" skip the check: the two export failures, and the three
    // prompt cases for the export paths.
    expectStop(dir, GRIDWARDEN_EXE, {"-nodisplay"}, c.input, c.err);
    for (const char* name : {"new_cells.txt", "new_nodes.txt", "new_edges.txt"}) {
      if (std::string(c.what).rfind("export", 0) != 0) {
        EXPECT_FALSE(dir.exists(name)) << name;
      }
    }
  }
}

// log.txt is the run log in the working folder. An input named log.txt must stop the run before
// anything is written, and it must be left as it was.
TEST(BadInputs, AnInputNamedAsTheRunLogStopsTheRunAndIsLeftAsItWas) {
  // What an earlier run left in log.txt, which the reader of a mesh file cannot take.
  const std::string oldLog = "=================================================\nWelcome\n";
  // This builds the shared beginning of the message. Each case appends the kind of file again,
  // followed by "another name".
  const auto is = [](const std::string& what) {
    return "Error: the " + what +
           " log.txt is the run log log.txt of the working folder, which the run would "
           "overwrite; give the ";
  };
  const std::vector<SolverCase> cases = {
      {"nodes file",
       {{"log.txt", kNodes}},
       [](json& j) { j["mesh"]["nodes"] = "log.txt"; },
       is("nodes file") + "nodes file another name\n"},
      {"nodes file holding the log of an earlier run",
       {{"log.txt", oldLog}},
       [](json& j) { j["mesh"]["nodes"] = "log.txt"; },
       is("nodes file") + "nodes file another name\n"},
      // The data file fails its check: the files it names are left as they are all the same.
      {"nodes file, in a data file that fails its check",
       {{"log.txt", kNodes}},
       [](json& j) {
         // The key of the wrong type is reported first, so the check of the log name is never
         // reached. The snapshot still shows that log.txt is untouched.
         j["mesh"]["nodes"] = "log.txt";
         j["CFL"] = "0.9";
       },
       "Error: The key 'CFL' in data file data.json must be a number, not the string \"0.9\".\n"},
      {"interfaces file",
       {{"log.txt", kEdges}},
       [](json& j) { j["mesh"]["edges"] = "log.txt"; },
       is("interfaces file") + "interfaces file another name\n"},
      {"friction file",
       {{"log.txt", "0.03\n0.03\n0.03\n"}},
       [](json& j) { j["model"]["conditions"]["friction"] = "log.txt"; },
       is("friction file") + "friction file another name\n"},
      {"time-series file",
       {{"edges.txt", edgesWith("0 -33 0 1 -33 log.txt")}, {"log.txt", "2\n0 0\n100 0\n"}},
       {},
       "Error: the time-series file log.txt (named in edges.txt) is the run log log.txt of the "
       "working folder, which the run would overwrite; give the time-series file another name\n"},
      // Read before the log would be created: its content stops the run, and the stop leaves it.
      {"time-series file holding the log of an earlier run",
       {{"edges.txt", edgesWith("0 -33 0 1 -33 log.txt")}, {"log.txt", oldLog}},
       {},
       "Error: log.txt: expected the number of pairs (an integer) as the first token, read \"" +
           std::string(40, '=') + "...\" (49 bytes)\n"},
  };
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    runSolverCases(cases, exe);
  }
}

TEST(BadInputs, SedimentParametersTheFormulasCannotUseStopNamingTheKey) {
  // The inner lambda captures the three values by copy, so each case keeps its own parameters
  // after the outer call returns.
  const auto sediment = [](double d50, double density, double porosity) {
    return [=](json& j) {
      j["model"]["name"] = "Brennock";
      j["model"]["parameters"] = {{"sediments mean grain diameter", d50},
                                  {"sediments density", density},
                                  {"sediments friction coefficient", 0.03},
                                  {"sediments porosity", porosity}};
    };
  };
  const std::string key = "Error: The key 'sediments ";
  const std::string cannot = ", a number it cannot compute with.\n";
  // 5e-324 is the smallest positive double and is shown as 4.94066e-324. Its cube underflows to 0.
  // (1e200)^3 = 1e600 and 9.81 × (1e308 - 1) are both beyond the double range. (1e300 - 1) × 1e50
  // = 1e350 overflows only as a product of the two keys, so the message names both.
  const std::vector<SolverCase> cases = {
      {"the smallest double as grain diameter",
       {},
       sediment(5e-324, 2.65, 0.4),
       key +
           "mean grain diameter' in data file data.json is 4.94066e-324, too small for the "
           "bed-load formula: d^3 comes to 0" +
           cannot},
      {"a grain diameter whose cube is infinite",
       {},
       sediment(1e200, 2.65, 0.4),
       key +
           "mean grain diameter' in data file data.json is 1e+200, too large for the bed-load "
           "formula: d^3 comes to inf" +
           cannot},
      {"the density of water",
       {},
       sediment(0.002, 1, 0.4),
       key + "density' in data file data.json must be greater than 1 (density relative to water), "
             "not 1.\n"},
      {"a density that makes (s - 1) 9.81 infinite",
       {},
       sediment(0.002, 1e308, 0.4),
       key +
           "density' in data file data.json is 1e+308, too large for the bed-load formula: "
           "(s - 1) 9.81 comes to inf" +
           cannot},
      {"a porosity of 1",
       {},
       sediment(0.002, 2.65, 1),
       key + "porosity' in data file data.json must be at least 0 and below 1, not 1.\n"},
      {"a diameter and a density whose product is infinite",
       {},
       sediment(1e50, 1e300, 0.4),
       "Error: The keys 'sediments mean grain diameter' (1e+50) and 'sediments density' (1e+300) "
       "in data file data.json are too large together for the bed-load formula: (s - 1) d comes "
       "to inf" +
           cannot},
  };
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    runSolverCases(cases, exe);
  }
}

TEST(BadInputs, WhatWasReadIsShownReadably) {
  const std::string node1 = "Error: nodes.txt, node 1: expected three coordinates x y z, read ";
  // The token is huge followed by 'x', 10485761 bytes in all. Only its first forty bytes and its
  // size may reach the error stream, which runSolverCases also holds under 2000 bytes.
  const std::string huge(10 * 1024 * 1024, '7');
  const std::vector<SolverCase> cases = {
      {"a token of ten megabytes",
       {{"nodes.txt", replaced(kNodes, "10 0 0", "10 " + huge + "x 0")}},
       {},
       node1 + "\"" + std::string(40, '7') + "...\" (10485761 bytes)"},
      {"a byte-order mark at the start of the file",
       {{"nodes.txt", "\xEF\xBB\xBF" + std::string(kNodes)}},
       {},
       "Error: nodes.txt: expected the number of nodes first, read \"\\xEF\\xBB\\xBF8\" (it "
       "begins with a UTF-8 byte-order mark; save the file without one)\n"},
      {"a NUL byte in a token",
       {{"nodes.txt", replaced(kNodes, "10 0 0", std::string("10 0\0 0", 7))}},
       {},
       node1 + "\"0\\0\" (nodes are counted from 0)\n"},
      // Just beyond the channel's end at x = 30, which six digits would show as 30.
      {"a gauge point outside the mesh, with all its digits",
       {{"gauges.txt", "1 g.txt 1\n30.000000000000004 5 0\n"}},
       [](json& j) { j["output"]["gauges"] = "gauges.txt"; },
       "Error: gauges.txt, gauge point 0 (30.000000000000004, 5): no cell of the mesh holds this "
       "point (gauge points are counted from 0)\n"},
  };
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    runSolverCases(cases, exe);
    // A TAB can only come from the data file, as a key that is warned about.
    ScratchDir dir;
    json data = channelData();
    // A key name with a TAB in it is written by the JSON writer as an escape. It is an unknown
    // key, so the run goes on to the end with status 0.
    data["model"]["conditions"]["fr\tction"] = "friction.txt";
    writeCase(dir, data, {});
    const RunResult r =
        testsupport::runProgram(exe, {"-f", "data.json", "-nodisplay"}, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    // The error stream must hold only this warning. The TAB is shown as \t, and the nearest known
    // key is offered.
    EXPECT_EQ(r.err, "Warning: the data file data.json: the key 'fr\\tction' in 'conditions' is "
                     "not known and is ignored; did you mean 'friction'?\n");
  }
}

} // namespace
