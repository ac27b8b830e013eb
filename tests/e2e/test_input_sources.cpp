// Where the inputs of a run come from: the mesh of the example as the interface builder and
// gridwarden write it, and input files that are pipes (FIFOs) rather than regular files, whose
// size cannot be told before they are read.

#include "tests/e2e/ChannelMesh.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testsupport::RunResult;
using testsupport::ScratchDir;

const char* const kPrograms[] = {TARNWICK_SERIAL_EXE, TARNWICK_EXE};

// ------------------------------------------------------------------------------------------------
// The example of examples/dambreak, run for 0.5 s.

// Copies the example's input files into `dir`, with an end time of 0.5 s, picture times that
// the run reaches (0 and 0.5 s) and an empty out/.
void copyExample(const ScratchDir& dir) {
  const fs::path example = fs::path(TARNWICK_SOURCE_DIR) / "examples" / "dambreak";
  for (const auto& entry : fs::directory_iterator(example)) {
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
  }
  fs::create_directories(dir.path() / "out");
  json data = json::parse(dir.read("dambreak.json"));
  data["tend"] = 0.5;
  dir.write("dambreak.json", data.dump(2));
  dir.write("picture_times.txt", "2\n0\n0.5\n");
}

// The data file of the example with other mesh files.
void writeMeshData(const ScratchDir& dir, const std::string& name, const std::string& nodes,
                   const std::string& cells, const std::string& edges) {
  json data = json::parse(dir.read("dambreak.json"));
  data["mesh"] = {{"nodes", nodes}, {"cells", cells}, {"edges", edges}};
  dir.write(name, data.dump(2));
}

// The cells file with the node list of every 7th cell (cells 3, 10, 17, ...) reversed.
std::string withClockwiseCells(const std::string& cells) {
  std::istringstream in(cells);
  std::ostringstream out;
  int count = 0;
  in >> count;
  out << count << "\n";
  for (int c = 0; c < count; ++c) {
    int n = 0;
    in >> n;
    std::vector<int> ids(static_cast<std::size_t>(n));
    for (int& id : ids) {
      in >> id;
    }
    if (c % 7 == 3) {
      std::reverse(ids.begin(), ids.end());
    }
    out << n;
    for (int id : ids) {
      out << " " << id;
    }
    out << "\n";
  }
  return out.str();
}

void expectRuns(const ScratchDir& dir, const char* exe, const std::string& dataFile,
                const std::string& input = "") {
  SCOPED_TRACE(std::string(exe) + " -f " + dataFile);
  const RunResult r =
      testsupport::runProgram(exe, {"-f", dataFile, "-nodisplay"}, dir.path().string(), input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(InputSources, TheInterfaceBuildersRecordsOfTheExampleRun) {
  const std::string answers = "y\ncells.txt\nnodes.txt\nboundaries.txt\n";
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    copyExample(dir);
    const std::string shipped = dir.read("interfaces.txt");
    fs::remove(dir.path() / "interfaces.txt");
    // The builder writes the interfaces file and the run goes on with it.
    expectRuns(dir, exe, "dambreak.json", answers);
    EXPECT_EQ(dir.read("interfaces.txt"), shipped);
    expectRuns(dir, exe, "dambreak.json");

    // Cells listed clockwise: the builder reverses them and asks for a new run, which runs.
    dir.write("cells.txt", withClockwiseCells(dir.read("cells.txt")));
    fs::remove(dir.path() / "interfaces.txt");
    const RunResult r = testsupport::runProgram(exe, {"-f", "dambreak.json", "-nodisplay"},
                                                dir.path().string(), answers);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("Cell file has changed: relaunch the simulation"), std::string::npos);
    expectRuns(dir, exe, "dambreak.json");
  }
}

TEST(InputSources, GridwardensRepairOfTheExampleRuns) {
  ScratchDir dir;
  copyExample(dir);
  dir.write("cw_cells.txt", withClockwiseCells(dir.read("cells.txt")));
  writeMeshData(dir, "clockwise.json", "nodes.txt", "cw_cells.txt", "interfaces.txt");
  writeMeshData(dir, "repaired.json", "g_nodes.txt", "g_cells.txt", "g_edges.txt");
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    const RunResult r =
        testsupport::runProgram(exe, {"-f", "clockwise.json", "-nodisplay"}, dir.path().string());
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("Error: cw_cells.txt, cell 3: the nodes of the cell are listed "
                         "clockwise; cells list their nodes counter-clockwise, and gridwarden "
                         "repairs a mesh whose cells are listed clockwise"),
              std::string::npos)
        << r.err;
  }
  const RunResult repair = testsupport::runProgram(
      GRIDWARDEN_EXE, {"-nodisplay"}, dir.path().string(),
      "cw_cells.txt nodes.txt interfaces.txt g_cells.txt g_nodes.txt g_edges.txt\n");
  ASSERT_EQ(repair.status, 0) << repair.err;
  for (const char* exe : kPrograms) {
    expectRuns(dir, exe, "repaired.json");
  }
}

// ------------------------------------------------------------------------------------------------
// Inputs that are pipes. Three 10 m squares in a row, walled all round, still water 1 m deep:
//
//   4----5----6----7
//   | 0  | 1  | 2  |
//   0----1----2----3

using channelmesh::kCells;
using channelmesh::kEdges;
using channelmesh::kNodes;
using channelmesh::kWalls;

using channelmesh::channelData;

void writeChannel(const ScratchDir& dir, const json& data) {
  dir.write("nodes.txt", kNodes);
  dir.write("cells.txt", kCells);
  dir.write("edges.txt", kEdges);
  dir.write("walls.txt", kWalls);
  dir.write("initial.txt", "1 0 0\n1 0 0\n1 0 0\n");
  dir.write("data.json", data.dump(2));
  fs::create_directories(dir.path() / "out");
}

struct LimitedRun {
  int status = -1;
  long peakKiB = 0; ///< peak resident set of the program
  std::string err;
};

// Runs `exe -f data.json -nodisplay` in `dir` under an address-space limit of 1 GiB, with `input`
// on its standard input, while a writer feeds `content` into the FIFO `fifo` (made here in place
// of the file); returns the status, the peak resident set and the error stream.
LimitedRun runWithFifo(const ScratchDir& dir, const std::string& exe, const std::string& fifo,
                       const std::string& content, const std::string& input) {
  fs::remove(dir.path() / fifo);
  EXPECT_EQ(::mkfifo(dir.file(fifo).c_str(), 0600), 0);
  dir.write("feed.txt", content);
  dir.write("answers.txt", input);
  // The writer opens the FIFO inside `timeout`, so that it never outlives a reader that does
  // not come.
  dir.write("run.sh", std::string(testsupport::kLimitAddressSpace ? "ulimit -v 1048576\n" : "") +
                          "timeout 60 sh -c 'cat feed.txt > \"$1\"' writer " +
                          testsupport::shellQuote(fifo) +
                          " &\n"
                          "exec " +
                          testsupport::shellQuote(exe) +
                          " -f data.json -nodisplay < answers.txt > out.txt 2> err.txt\n");
  const std::string folder = dir.path().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) == 0) {
      ::execl("/bin/bash", "bash", "run.sh", static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  LimitedRun r;
  int status = 0;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
    r.peakKiB = usage.ru_maxrss;
  }
  r.err = dir.read("err.txt");
  return r;
}

struct FifoCase {
  const char* what;
  std::string fifo;                                            ///< the input file that is a FIFO
  std::string content;                                         ///< what is written into it
  void (*data)(json&);                                         ///< change to the data file, or none
  std::string err;                                             ///< text the error stream must hold
  std::vector<std::pair<std::string, std::string>> files = {}; ///< files added or replaced
  std::string input = "";                                      ///< standard input
  bool builder = false; ///< the interfaces file is missing: only the OpenMP program is run
};

// A count of two billion in a pipe of a few bytes: the records are kept as they arrive, so the run
// stops at the first missing record with little memory, even under a limit of 1 GiB.
TEST(InputSources, HugeCountsInPipesStopAtTheFirstMissingRecord) {
  const std::string huge = "2000000000";
  const std::string builderAnswers = "y\ncells.txt\nnodes.txt\nwalls.txt\n";
  const std::vector<FifoCase> cases = {
      {"nodes", "nodes.txt", huge + "\n0 0 0\n", nullptr,
       "Error: nodes.txt, node 1: expected three coordinates x y z, the file ends"},
      {"cells", "cells.txt", huge + "\n4 0 1 5 4\n", nullptr,
       "Error: cells.txt, cell 1: expected the node count of the cell, the file ends"},
      {"node count of a cell", "cells.txt", "1\n" + huge + " 0 1 5 4\n", nullptr,
       "Error: cells.txt, cell 0: expected a node index, the file ends"},
      {"interfaces", "edges.txt", huge + "\n0 1 1 5 -1\n", nullptr,
       "Error: edges.txt, record 1: expected five integers"},
      {"friction, a per-cell file", "friction.txt", "0.03\n",
       [](json& j) { j["model"]["conditions"]["friction"] = "friction.txt"; },
       "Error: friction.txt, cell 1: expected a number, the file ends"},
      {"gauges", "gauges.txt", huge + " g.txt 1\n5 5 0\n",
       [](json& j) { j["output"]["gauges"] = "gauges.txt"; },
       "Error: gauges.txt, gauge point 1: expected the x coordinate, the file ends"},
      {"sections", "sections.txt", huge + " 1 s.txt\n1 0\n",
       [](json& j) { j["output"]["discharges"] = "sections.txt"; },
       "Error: sections.txt, section 1: expected the number of interfaces, the file ends"},
      {"interfaces of a section", "sections.txt", "1 1 s.txt\n" + huge + " 0\n",
       [](json& j) { j["output"]["discharges"] = "sections.txt"; },
       "Error: sections.txt, section 0: expected an interface index, the file ends"},
      {"picture times", "pictures.txt", huge + "\n1\n",
       [](json& j) { j["output"]["snapshots of flow"] = "pictures.txt"; },
       "Error: pictures.txt, time 1: expected a picture time, the file ends"},
      {"time series",
       "series.txt",
       huge + "\n0 1\n",
       nullptr,
       "Error: series.txt, pair 1: expected the time as a number, the file ends",
       {{"edges.txt", std::string(kEdges).replace(std::string(kEdges).find("0 -5 0 1 -5"), 11,
                                                  "0 -33 0 1 -33 series.txt")}}},
      {"cells of the interface builder",
       "c2.txt",
       huge + "\n4 0 1 5 4\n",
       nullptr,
       "Error: c2.txt, cell 1: expected the node count of the cell, the file ends",
       {},
       "y\nc2.txt\nnodes.txt\nwalls.txt\n",
       true},
      {"nodes of the interface builder",
       "n2.txt",
       huge + "\n0 0 0\n",
       nullptr,
       "Error: n2.txt, node 1: expected three coordinates x y z, the file ends",
       {},
       "y\ncells.txt\nn2.txt\nwalls.txt\n",
       true},
      {"boundary conditions of the interface builder",
       "w2.txt",
       huge + "\n0 1 -5\n",
       nullptr,
       "Error: w2.txt, record 1: expected two node indices and a boundary code, the file ends",
       {},
       "y\ncells.txt\nnodes.txt\nw2.txt\n",
       true},
  };
  for (const FifoCase& c : cases) {
    for (const char* exe : kPrograms) {
      if (c.builder && std::string(exe) != TARNWICK_EXE) {
        continue;
      }
      SCOPED_TRACE(std::string(c.what) + ", " + exe);
      ScratchDir dir;
      json data = channelData();
      if (c.data != nullptr) {
        c.data(data);
      }
      writeChannel(dir, data);
      for (const auto& [name, content] : c.files) {
        dir.write(name, content);
      }
      if (c.builder) {
        fs::remove(dir.path() / "edges.txt");
      }
      const LimitedRun r = runWithFifo(dir, exe, c.fifo, c.content, c.input);
      EXPECT_EQ(r.status, 255) << r.err;
      EXPECT_NE(r.err.find(c.err), std::string::npos) << "error stream:\n" << r.err;
      if (testsupport::kLimitAddressSpace) { // the sanitizers' own memory aside
        EXPECT_LT(r.peakKiB, 100 * 1024);
      }
    }
  }
}

// A pipe whose count is beyond what room is made for at first reads the same as the file: the
// nodes file with 2^20 + 2 nodes, of which the cells use the first eight.
TEST(InputSources, ANodesPipeBeyondTheFirstRoomReadsAsTheFile) {
  std::string nodes = kNodes;
  const int count = (1 << 20) + 2;
  nodes.replace(0, 1, std::to_string(count));
  nodes.reserve(nodes.size() + 8 * static_cast<std::size_t>(count));
  for (int i = 8; i < count; ++i) {
    nodes += "1 2 3\n";
  }
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    ScratchDir file;
    writeChannel(file, channelData());
    file.write("nodes.txt", nodes);
    expectRuns(file, exe, "data.json");

    ScratchDir pipe;
    writeChannel(pipe, channelData());
    const LimitedRun r = runWithFifo(pipe, exe, "nodes.txt", nodes, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pipe.read("out/enveloppe.txt"), file.read("out/enveloppe.txt"));
  }
}

} // namespace
