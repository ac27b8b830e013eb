#include "solver/Lattrix.hpp"

#include "common/staging.hpp"
#include "common/utils.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/utils.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_map>
#include <utility>

std::vector<Cell> myCells;
std::vector<std::array<double, 3>> myNodes;
std::vector<InterfaceRecord> myInterfaces;
std::vector<std::pair<std::string, std::string>> myInputFiles;

namespace {

std::ifstream openInput(const std::string& path) {
  std::ifstream in(path);
  if (in.fail() || utils::isDirectory(path)) {
    utils::stopRun("cannot open file " + path + " for input\n");
  }
  return in;
}

// The word typed at a prompt; the end of the standard input before it stops the builder.
std::string askWord(const std::string& what, const std::string& interfacesPath) {
  std::string word;
  if (!(std::cin >> word)) {
    utils::stopRun("Error: the standard input ended before the name of the " + what +
                   " file was given; the interfaces file " + interfacesPath + " is not built\n");
  }
  return word;
}

std::string recordPrefix(const std::string& fileName, const std::string& kind, int index) {
  return "Error: " + fileName + ", " + kind + " " + std::to_string(index) + ": ";
}

void readCells(const std::string& fileName) {
  std::ifstream in = openInput(fileName);
  const int count = utils::readCount(in, fileName, "cells", 4);
  // Room for every cell only when the size of the file vouches for the count; otherwise the
  // cells are kept as they arrive.
  myCells.clear();
  myCells.reserve(utils::firstRoom(in, count));
  for (int c = 0; c < count; ++c) {
    Cell& cell = myCells.emplace_back();
    std::string seen;
    if (!utils::readInteger(in, cell.nodeCount, seen)) {
      utils::stopRun(recordPrefix(fileName, "cell", c) + "expected the node count of the cell, " +
                     seen + " (cells are counted from 0)\n");
    }
    if (cell.nodeCount < 3) {
      utils::stopRun(recordPrefix(fileName, "cell", c) + "node count " +
                     std::to_string(cell.nodeCount) +
                     ": a cell needs at least 3 nodes (cells are counted from 0)\n");
    }
    utils::checkCountFits(in, fileName + ", cell " + std::to_string(c), "node count",
                          cell.nodeCount, 1);
    cell.nodeIds.reserve(utils::firstRoom(in, cell.nodeCount));
    for (int i = 0; i < cell.nodeCount; ++i) {
      int id = 0;
      if (!utils::readInteger(in, id, seen)) {
        utils::stopRun(recordPrefix(fileName, "cell", c) + "expected a node index, " + seen +
                       " (cells are counted from 0)\n");
      }
      cell.nodeIds.push_back(id);
    }
    cell.edgeDone.assign(static_cast<std::size_t>(cell.nodeCount), 0);
  }
}

void readNodes(const std::string& fileName) {
  std::ifstream in = openInput(fileName);
  const int count = utils::readCount(in, fileName, "nodes", 3);
  myNodes.clear();
  myNodes.reserve(utils::firstRoom(in, count));
  for (int i = 0; i < count; ++i) {
    auto& node = myNodes.emplace_back(std::array<double, 3>{0.0, 0.0, 0.0});
    for (double& v : node) {
      std::string seen;
      if (!utils::readDouble(in, v, seen)) {
        utils::stopRun(recordPrefix(fileName, "node", i) + "expected three coordinates x y z, " +
                       seen + " (nodes are counted from 0)\n");
      }
    }
  }
}

// "node index <id> is out of range (0..<last>, the nodes of <nodesName>; <kind>s are counted
// from 0)", or nothing when `id` names a node of the nodes file.
std::string outOfRange(int id, const std::string& nodesName, const std::string& kind) {
  const int nodeCount = static_cast<int>(myNodes.size());
  if (id >= 0 && id < nodeCount) {
    return "";
  }
  return "node index " + std::to_string(id) + " is out of range (0.." +
         std::to_string(nodeCount - 1) + ", the nodes of " + nodesName + "; " + kind +
         "s are counted from 0)\n";
}

// Every node index of the cells must name a node of the nodes file.
void checkNodeIndices(const std::string& cellsName, const std::string& nodesName) {
  for (std::size_t c = 0; c < myCells.size(); ++c) {
    for (int id : myCells[c].nodeIds) {
      const std::string fault = outOfRange(id, nodesName, "cell");
      if (!fault.empty()) {
        utils::stopRun(recordPrefix(cellsName, "cell", static_cast<int>(c)) + fault);
      }
    }
  }
}

struct BoundaryCondition {
  int a = 0; ///< the node indices as read, which are whole numbers
  int b = 0;
  int code = -1;
  double value = 0.0;
  std::string file;
};

// The node index that a number of the boundary-conditions file names: it must be exactly a
// whole number (3 and 3.0 name node 3) of a node of the nodes file; otherwise the builder stops
// naming the record.
int nodeIndexOf(double v, const std::string& fileName, int record, const std::string& nodesName) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0) || std::floor(v) != v) {
    std::ostringstream text;
    text << v;
    utils::stopRun(recordPrefix(fileName, "record", record) + "node " + text.str() +
                   " is not a node index (a whole number; records are counted from 0)\n");
  }
  const int id = static_cast<int>(v);
  const std::string fault = outOfRange(id, nodesName, "record");
  if (!fault.empty()) {
    utils::stopRun(recordPrefix(fileName, "record", record) + fault);
  }
  return id;
}

// Reads the conditions; the node numbers of every record must name nodes of the nodes file.
std::vector<BoundaryCondition> readBoundaryConditions(const std::string& fileName,
                                                      const std::string& nodesName) {
  std::ifstream in = openInput(fileName);
  const int count = utils::readCount(in, fileName, "boundary conditions", 3);
  const bool hasDirectory = fileName.find_first_of("/\\") != std::string::npos;
  const std::string prefix = hasDirectory ? utils::getPath(fileName) + "/" : "";
  std::vector<BoundaryCondition> conditions;
  conditions.reserve(utils::firstRoom(in, count));
  for (int p = 0; p < count; ++p) {
    BoundaryCondition& bc = conditions.emplace_back();
    std::string seen;
    double a = 0.0;
    double b = 0.0;
    if (!utils::readDouble(in, a, seen) || !utils::readDouble(in, b, seen)) {
      utils::stopRun(recordPrefix(fileName, "record", p) +
                     "expected two node indices and a boundary code, " + seen +
                     " (records are counted from 0)\n");
    }
    if (!utils::readInteger(in, bc.code, seen)) {
      utils::stopRun(recordPrefix(fileName, "record", p) +
                     "expected two node indices and a boundary code, " + seen +
                     " (records are counted from 0)\n");
    }
    std::cout << a << "\t" << b << "\t" << bc.code << std::endl;
    if (bc.code >= 0) {
      utils::stopRun(recordPrefix(fileName, "record", p) + "code " + std::to_string(bc.code) +
                     " is not a boundary code (-1 for none, -2, -3, -4, -5, -33, -44; records "
                     "are counted from 0)\n");
    }
    bc.a = nodeIndexOf(a, fileName, p, nodesName);
    bc.b = nodeIndexOf(b, fileName, p, nodesName);
    if (bc.code == -33 || bc.code == -44) {
      std::string word;
      if (!(in >> word)) {
        utils::stopRun(recordPrefix(fileName, "record", p) +
                       "expected a time-series file name after code " + std::to_string(bc.code) +
                       ", the file ends (records are counted from 0)\n");
      }
      bc.file = prefix + word;
    } else if (bc.code == -3 || bc.code == -4) {
      if (!utils::readDouble(in, bc.value, seen)) {
        utils::stopRun(recordPrefix(fileName, "record", p) + "expected a number after code " +
                       std::to_string(bc.code) + ", " + seen + " (records are counted from 0)\n");
      }
    }
  }
  return conditions;
}

// Reverses the cell when one of its fan triangles about the centroid is clockwise.
bool orientCell(Cell& cell) {
  const int n = cell.nodeCount;
  double xc = myNodes[static_cast<std::size_t>(cell.nodeIds[0])][0];
  double yc = myNodes[static_cast<std::size_t>(cell.nodeIds[0])][1];
  for (int i = 1; i < n; ++i) {
    xc += myNodes[static_cast<std::size_t>(cell.nodeIds[static_cast<std::size_t>(i)])][0];
    yc += myNodes[static_cast<std::size_t>(cell.nodeIds[static_cast<std::size_t>(i)])][1];
  }
  xc /= n;
  yc /= n;
  for (int k = 0; k < n; ++k) {
    const auto& p1 = myNodes[static_cast<std::size_t>(cell.nodeIds[static_cast<std::size_t>(k)])];
    const auto& p2 =
        myNodes[static_cast<std::size_t>(cell.nodeIds[static_cast<std::size_t>(cell.NextNode(k))])];
    const double x1 = p1[0];
    const double y1 = p1[1];
    const double x2 = p2[0];
    const double y2 = p2[1];
    // Doubled signed area of (centroid, P1, P2).
    double area = x2 * yc + x1 * y2;
    area = y1 * xc + area;
    area = area - x2 * y1;
    area = area - x1 * yc;
    area = area - xc * y2;
    if (area < 0.0) {
      std::reverse(cell.nodeIds.begin(), cell.nodeIds.end());
      return true;
    }
  }
  return false;
}

std::uint64_t edgeKey(int from, int to) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) |
         static_cast<std::uint32_t>(to);
}

// Hash map from a directed edge (from, to) to the first (cell, position) recorded for it: open
// addressing with linear probing in one flat table, so a mesh of millions of edges is indexed
// without one allocation per edge.
class EdgeIndex {
public:
  explicit EdgeIndex(std::size_t edgeCount) {
    std::size_t capacity = 16;
    while (capacity < 2 * edgeCount) {
      capacity *= 2;
    }
    slots.assign(capacity, Slot{});
    mask = capacity - 1;
  }

  // Records (cell, position) for `key` unless the key already has an entry.
  void insertFirst(std::uint64_t key, int cell, int position) {
    std::size_t i = home(key);
    while (slots[i].cell >= 0) {
      if (slots[i].key == key) {
        return;
      }
      i = (i + 1) & mask;
    }
    slots[i] = Slot{key, cell, position};
  }

  // The entry of `key`, or false when it has none.
  bool find(std::uint64_t key, int& cell, int& position) const {
    for (std::size_t i = home(key); slots[i].cell >= 0; i = (i + 1) & mask) {
      if (slots[i].key == key) {
        cell = slots[i].cell;
        position = slots[i].position;
        return true;
      }
    }
    return false;
  }

private:
  struct Slot {
    std::uint64_t key = 0;
    int cell = -1; ///< -1: empty slot
    int position = -1;
  };
  std::vector<Slot> slots;
  std::size_t mask = 0;

  // Mixes the bits of the two node indices so that neighbouring edges spread over the table.
  std::size_t home(std::uint64_t key) const {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & mask;
  }
};

// Stops the builder for the edge of record `record`, which three or more cells hold: it names
// every cell that holds the edge, found among the records of the edge (each of them is the first
// or the second cell of one), and the edge's nodes in the order of its first record.
[[noreturn]] void stopSharedEdge(int record, const std::string& cellsName) {
  const InterfaceRecord& shared = myInterfaces[static_cast<std::size_t>(record)];
  const std::uint64_t key =
      edgeKey(std::min(shared.node1, shared.node2), std::max(shared.node1, shared.node2));
  std::vector<int> cells;
  const InterfaceRecord* first = nullptr;
  for (const InterfaceRecord& rec : myInterfaces) {
    if (edgeKey(std::min(rec.node1, rec.node2), std::max(rec.node1, rec.node2)) != key) {
      continue;
    }
    if (first == nullptr) {
      first = &rec;
    }
    cells.push_back(rec.left);
    if (rec.rightOrCode >= 0) {
      cells.push_back(rec.rightOrCode);
    }
  }
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  std::string names;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) {
      names += i + 1 == cells.size() ? " and " : ", ";
    }
    names += std::to_string(cells[i]);
  }
  std::cout << std::endl;
  utils::stopRun("Error: " + cellsName + ": cells " + names + " all hold the edge between nodes " +
                 std::to_string(first->node1) + " and " + std::to_string(first->node2) +
                 "; an edge has one cell on each side, so at most two cells hold it (cells are "
                 "counted from 0)\n");
}

// "the edge from node <a> to node <b> of cell <c>": a record of the interface search.
std::string edgeOfCell(const InterfaceRecord& rec) {
  return "the edge from node " + std::to_string(rec.node1) + " to node " +
         std::to_string(rec.node2) + " of cell " + std::to_string(rec.left);
}

// Attaches each condition to the boundary record of its edge. Every input that would leave the
// interfaces file unusable stops the builder before anything is written: an edge that three or
// more cells hold, named in the cells file; and, naming the boundary-conditions file, a record
// whose two nodes are not an edge of the mesh, an edge given by two records, a boundary code that
// the run's model (`codes`) does not build, and a boundary edge left without a condition (given
// no record, or only code -1), which the run would refuse. A condition for an interior edge
// cannot act there and is ignored, with a warning on the error stream.
void attachBoundaryConditions(const std::vector<BoundaryCondition>& conditions,
                              const std::string& fileName, const std::string& cellsName,
                              const ModelHelpers::ModelCodes& codes) {
  // Every edge of the mesh by its unordered node pair: its boundary records (no cell on the other
  // side) in record order, an interior record when it has one, the condition that names it and
  // the first three distinct cells that hold it. An edge has either boundary records or interior
  // ones: a boundary record is one for which no cell runs along the edge the other way.
  struct Edge {
    std::vector<int> boundary;
    int interior = -1;
    int condition = -1;
    std::array<int, 3> cells{-1, -1, -1};

    // Counts `cell` among the cells that hold the edge; true when it is the third distinct one.
    bool holds(int cell) {
      for (int& known : cells) {
        if (known == cell) {
          return false;
        }
        if (known < 0) {
          known = cell;
          return &known == &cells.back();
        }
      }
      return false;
    }
  };
  std::unordered_map<std::uint64_t, Edge> edges;
  // The first record at which an edge has a third cell: every cell that holds an edge is the
  // first or the second cell of one of its records.
  int shared = -1;
  for (std::size_t r = 0; r < myInterfaces.size(); ++r) {
    const InterfaceRecord& rec = myInterfaces[r];
    Edge& edge = edges[edgeKey(std::min(rec.node1, rec.node2), std::max(rec.node1, rec.node2))];
    if (rec.rightOrCode == -1) {
      edge.boundary.push_back(static_cast<int>(r));
    } else if (edge.interior < 0) {
      edge.interior = static_cast<int>(r);
    }
    const bool third =
        edge.holds(rec.left) || (rec.rightOrCode >= 0 && edge.holds(rec.rightOrCode));
    if (third && shared < 0) {
      shared = static_cast<int>(r);
    }
  }
  if (shared >= 0) {
    stopSharedEdge(shared, cellsName);
  }
  const std::string counted = " (records are counted from 0)\n";
  for (std::size_t p = 0; p < conditions.size(); ++p) {
    const BoundaryCondition& bc = conditions[p];
    const int record = static_cast<int>(p);
    std::cout << "\b\b\b\b\b\b\b\b" << p + 1;
    const auto found = edges.find(edgeKey(std::min(bc.a, bc.b), std::max(bc.a, bc.b)));
    if (found == edges.end()) {
      std::cout << std::endl;
      utils::stopRun(recordPrefix(fileName, "record", record) + "nodes " + std::to_string(bc.a) +
                     " and " + std::to_string(bc.b) +
                     " are not the two ends of an edge of the mesh" + counted);
    }
    Edge& edge = found->second;
    if (edge.condition >= 0) {
      std::cout << std::endl;
      utils::stopRun(recordPrefix(fileName, "record", record) + "nodes " + std::to_string(bc.a) +
                     " and " + std::to_string(bc.b) + " name the same edge as record " +
                     std::to_string(edge.condition) + "; an edge is given once" + counted);
    }
    edge.condition = record;
    if (edge.boundary.empty()) {
      // Code -1 asks for no condition, which is what an interior edge has.
      if (bc.code != -1) {
        const InterfaceRecord& rec = myInterfaces[static_cast<std::size_t>(edge.interior)];
        std::cout << std::endl;
        std::cerr << "Warning: " + fileName + ", record " + std::to_string(record) + ": nodes " +
                         std::to_string(bc.a) + " and " + std::to_string(bc.b) +
                         " are an interior edge, between cells " + std::to_string(rec.left) +
                         " and " + std::to_string(rec.rightOrCode) +
                         ", which takes no boundary condition; code " + std::to_string(bc.code) +
                         " is ignored" + counted
                  << std::flush;
      }
      continue;
    }
    if (bc.code == -1) {
      continue;
    }
    if (!codes.hasBoundaryCode(bc.code)) {
      std::cout << std::endl;
      utils::stopRun(recordPrefix(fileName, "record", record) + "code " + std::to_string(bc.code) +
                     " is not a code of the " + codes.model +
                     ", which accepts on a boundary edge the codes " + codes.listBoundary() +
                     counted);
    }
    InterfaceRecord& rec = myInterfaces[static_cast<std::size_t>(edge.boundary.front())];
    rec.rightOrCode = bc.code;
    if (bc.code == -3 || bc.code == -4) {
      rec.boundaryValue = bc.value;
    } else if (bc.code == -33 || bc.code == -44) {
      rec.boundaryFile = bc.file;
    }
  }

  // A boundary record still without a condition would be written with -1 as its second cell,
  // which the run refuses: the first one, in the order of the records, is named.
  int missing = 0;
  int first = -1;
  for (std::size_t r = 0; r < myInterfaces.size(); ++r) {
    if (myInterfaces[r].rightOrCode == -1) {
      if (first < 0) {
        first = static_cast<int>(r);
      }
      ++missing;
    }
  }
  if (first < 0) {
    return;
  }
  std::cout << std::endl;
  const InterfaceRecord& rec = myInterfaces[static_cast<std::size_t>(first)];
  const Edge& edge = edges[edgeKey(std::min(rec.node1, rec.node2), std::max(rec.node1, rec.node2))];
  // The codes the run's model accepts on a boundary edge: "-2, -3, -4, -5, -33 or -44".
  std::string accepted;
  for (std::size_t i = 0; i < codes.boundary.size(); ++i) {
    accepted += (i == 0                           ? ""
                 : i + 1 == codes.boundary.size() ? " or "
                                                  : ", ") +
                std::to_string(codes.boundary[i].code);
  }
  const std::string needs =
      "; each boundary edge needs a boundary condition (" + accepted + ")" +
      (missing == 1 ? std::string() : ", and " + std::to_string(missing - 1) + " more have none");
  if (edge.condition < 0) {
    utils::stopRun("Error: " + fileName + ": " + edgeOfCell(rec) +
                   " is on the boundary of the mesh but has no record" + needs +
                   " (cells are counted from 0)\n");
  }
  if (conditions[static_cast<std::size_t>(edge.condition)].code == -1) {
    utils::stopRun(recordPrefix(fileName, "record", edge.condition) +
                   "code -1 gives no condition to " + edgeOfCell(rec) +
                   ", which is on the boundary of the mesh" + needs +
                   " (records and cells are counted from 0)\n");
  }
  // The edge took its condition on an earlier boundary record: two cells, or one cell twice, run
  // along it the same way, on the same side of it.
  const int earlier = myInterfaces[static_cast<std::size_t>(edge.boundary.front())].left;
  const std::string along =
      " from node " + std::to_string(rec.node1) + " to node " + std::to_string(rec.node2);
  utils::stopRun("Error: " + cellsName + ": " +
                 (earlier == rec.left
                      ? "cell " + std::to_string(rec.left) + " runs twice" + along
                      : "cells " + std::to_string(earlier) + " and " + std::to_string(rec.left) +
                            " both run" + along + ", so they overlap") +
                 "; an edge has one cell on each side, and the boundary condition of record " +
                 std::to_string(edge.condition) + " of " + fileName +
                 " cannot serve both (cells and records are counted from 0)\n");
}

// The interfaces file in the builder's layout: the count, then one TAB-separated line per record.
void writeInterfaces(std::ostream& out) {
  out << myInterfaces.size() << std::endl;
  for (const InterfaceRecord& rec : myInterfaces) {
    // A record that took a condition holds its code (-2 or below); every other one has -1.
    const int code = rec.rightOrCode <= -2 ? rec.rightOrCode : -1;
    out << rec.left << "\t" << rec.rightOrCode << "\t" << rec.node1 << "\t" << rec.node2 << "\t"
        << code;
    if (code == -3 || code == -4) {
      out << "\t" << rec.boundaryValue;
    } else if (code == -33 || code == -44) {
      out << "\t" << rec.boundaryFile;
    }
    out << "\n";
  }
}

// The corrected cells file: the count, then per cell its node count and node indices, each
// followed by a TAB.
void writeCells(std::ostream& out) {
  out << myCells.size() << std::endl;
  for (const Cell& cell : myCells) {
    out << cell.nodeCount << "\t";
    for (int id : cell.nodeIds) {
      out << id << "\t";
    }
    out << "\n";
  }
}

const char* const kNothingWritten =
    "; no file is written and the input files are left as they were\n";

// Removes the temporary files, then stops the run.
[[noreturn]] void stopWriting(const std::vector<std::string>& temporaries,
                              const std::string& message) {
  staging::discard(temporaries);
  utils::stopRun(message);
}

// Writes one output into a new temporary file beside `place`, the file that `target` names, and
// checks every write and the close; the temporary joins `temporaries`. Any failure stops the run
// naming `target`.
template <typename Write>
std::string stage(const std::string& place, const std::string& target, const char* what,
                  const std::vector<std::string>& reserved, std::vector<std::string>& temporaries,
                  Write write) {
  errno = 0;
  const std::string temporary = staging::createBeside(place, reserved);
  if (temporary.empty()) {
    stopWriting(temporaries, std::string("Error: cannot write the ") + what + " file " + target +
                                 " (" + staging::reason(errno) + ")" + kNothingWritten);
  }
  temporaries.push_back(temporary);
  std::ofstream out;
  staging::openTemporary(out, temporary);
  write(out);
  out.close();
  if (out.fail()) {
    const std::string why = errno != 0 ? " (" + staging::reason(errno) + ")" : "";
    stopWriting(temporaries, std::string("Error: cannot write the ") + what + " file " + target +
                                 why + kNothingWritten);
  }
  return temporary;
}

// Writes the interfaces file at `path` and, when cells were reversed, the corrected cells file in
// place of `cellsName`, whose former content goes to <name>_old.<ext>: every output is first
// written in full beside its target, and the files change names only once all are complete. A
// failure stops the run with the inputs as they were and nothing under the target names.
void writeOutputs(const std::string& path, const std::string& cellsName, bool cellsChanged) {
  const std::string oldName =
      utils::removeExtension(cellsName) + "_old." + utils::getExtension(cellsName);
  // An interfaces path that is a link to a file is written through, to the file it points to.
  const std::string interfacesPlace = staging::resolve(path);
  const std::vector<std::string> reserved = {path, interfacesPlace, cellsName, oldName};
  std::vector<std::string> temporaries;
  const std::string interfacesTemporary =
      stage(interfacesPlace, path, "interfaces", reserved, temporaries, writeInterfaces);
  // The renames, each with the message that names what it could not do.
  std::vector<staging::Move> moves;
  std::vector<std::string> failures;
  if (cellsChanged) {
    const std::string cellsTemporary =
        stage(cellsName, cellsName, "cells", reserved, temporaries, writeCells);
    moves.push_back({cellsName, oldName});
    failures.push_back("Error: the cells file " + cellsName + " cannot be renamed to " + oldName);
    moves.push_back({cellsTemporary, cellsName});
    failures.push_back("Error: cannot write the cells file " + cellsName);
  }
  moves.push_back({interfacesTemporary, interfacesPlace});
  failures.push_back("Error: cannot write the interfaces file " + path);

  const int failed = staging::moveAll(moves);
  if (failed >= 0) {
    stopWriting(temporaries, failures[static_cast<std::size_t>(failed)] + " (" +
                                 staging::reason(errno) + ")" + kNothingWritten);
  }

  std::cout << std::endl << "Wrote interfaces description in file: " << path << std::endl;
  if (cellsChanged) {
    std::cout << "Cell file updated with swapped nodes description.\n";
    std::cout << "Old cell file renamed as " << oldName << std::endl;
  }
}

} // namespace

int FindCell(int a, int b, int cellCount) {
  for (int c = 0; c < cellCount; ++c) {
    Cell& cell = myCells[static_cast<std::size_t>(c)];
    for (int j = 0; j < cell.nodeCount; ++j) {
      const int p = cell.PrevNode(j);
      if (cell.nodeIds[static_cast<std::size_t>(j)] == a &&
          cell.nodeIds[static_cast<std::size_t>(p)] == b) {
        cell.edgeDone[static_cast<std::size_t>(p)] = 1;
        return c;
      }
    }
  }
  return -1;
}

void BuildInterfaceRecords() {
  // Directed edge (from, to) -> the first (cell, position of `from`) in FindCell's order:
  // cells by index, and within a cell the position of `to` from 0 up.
  std::size_t edgeCount = 0;
  for (const Cell& cell : myCells) {
    edgeCount += static_cast<std::size_t>(cell.nodeCount);
  }
  EdgeIndex edges(edgeCount);
  const int cellCount = static_cast<int>(myCells.size());
  for (int c = 0; c < cellCount; ++c) {
    const Cell& cell = myCells[static_cast<std::size_t>(c)];
    for (int j = 0; j < cell.nodeCount; ++j) {
      const int p = cell.PrevNode(j);
      edges.insertFirst(edgeKey(cell.nodeIds[static_cast<std::size_t>(p)],
                                cell.nodeIds[static_cast<std::size_t>(j)]),
                        c, p);
    }
  }

  myInterfaces.clear();
  myInterfaces.reserve(edgeCount);
  int handled = 0;
  for (int c = 0; c < cellCount; ++c) {
    Cell& cell = myCells[static_cast<std::size_t>(c)];
    for (int k = 0; k < cell.nodeCount; ++k) {
      if (cell.edgeDone[static_cast<std::size_t>(k)] != 0) {
        continue;
      }
      const int a = cell.nodeIds[static_cast<std::size_t>(k)];
      const int b = cell.nodeIds[static_cast<std::size_t>(cell.NextNode(k))];
      int other = -1;
      int position = -1;
      // The cell on the other side runs along the same edge from b to a.
      if (edges.find(edgeKey(b, a), other, position)) {
        myCells[static_cast<std::size_t>(other)].edgeDone[static_cast<std::size_t>(position)] = 1;
      }
      cell.edgeDone[static_cast<std::size_t>(k)] = 1;
      InterfaceRecord rec;
      rec.left = c;
      rec.rightOrCode = other;
      rec.node1 = a;
      rec.node2 = b;
      myInterfaces.push_back(std::move(rec));
    }
    if (++handled == 1000) {
      handled = 0;
      std::cout << "\b\b\b\b\b\b\b\b" << c + 1 << std::flush;
    }
  }
}

int lattrix(std::string path, const ModelHelpers::ModelCodes& codes) {
  int changed = 0;

  std::cout << "file with description of cells? ";
  const std::string cellsName = askWord("cells", path);
  myInputFiles.emplace_back("cells file typed at the interface builder's prompt", cellsName);
  readCells(cellsName);
  std::cout << "cells read - OK" << std::endl;

  std::cout << "file with description of nodes? ";
  const std::string nodesName = askWord("nodes", path);
  myInputFiles.emplace_back("nodes file typed at the interface builder's prompt", nodesName);
  readNodes(nodesName);
  std::cout << "nodes read - OK" << std::endl;
  checkNodeIndices(cellsName, nodesName);

  std::cout << "file describing boundary conditions? ";
  const std::string boundaryName = askWord("boundary-conditions", path);
  myInputFiles.emplace_back("boundary-conditions file", boundaryName);
  const std::vector<BoundaryCondition> conditions = readBoundaryConditions(boundaryName, nodesName);
  std::cout << "boundary conditions read - OK" << std::endl;

  for (Cell& cell : myCells) {
    if (orientCell(cell)) {
      changed = 1;
    }
  }
  std::cout << (changed != 0 ? "Orientation has changed for some cells"
                             : "Cell orientation checked - OK")
            << std::endl;

  BuildInterfaceRecords();
  std::cout << "\b\b\b\b\b\b\b\b" << std::endl
            << "Total number of interfaces built: " << myInterfaces.size() << std::endl;
  std::cout << std::endl
            << "... Treatment of " << conditions.size() << " boundary conditions..." << std::endl;

  attachBoundaryConditions(conditions, boundaryName, cellsName, codes);
  writeOutputs(path, cellsName, changed != 0);
  return changed;
}
