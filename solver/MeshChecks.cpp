#include "solver/MeshChecks.hpp"

#include "common/utils.hpp"
#include "solver/utils.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace MeshChecks {

namespace {

const std::string kRecordsCounted = " (records are counted from 0)\n";

std::string cellPrefix(const std::string& fileName, int cell) {
  return "Error: " + fileName + ", cell " + std::to_string(cell) + ": ";
}

std::string recordPrefix(const std::string& fileName, int record) {
  return "Error: " + fileName + ", record " + std::to_string(record) + ": ";
}

std::string range(int count) { return "(0.." + std::to_string(count - 1) + ")"; }

// The sum of the cell's fan triangles about its centre, each with its sign: positive when the
// cell goes round counter-clockwise. The terms are those of the cell's area.
double signedFanArea(const ComputationalCell& cell) {
  double sum = 0.0;
  const MeshNode& C = cell.center;
  for (int i = 0; i < cell.nNodes; ++i) {
    const MeshNode& A = *cell.nodes[i];
    const MeshNode& B = *cell.nodes[cell.NextNode(i)];
    sum += ((B.x * C.y + (A.x * B.y + A.y * C.x)) - C.y * A.x - B.y * C.x - A.y * B.x) / 2.0;
  }
  return sum;
}

// Whether the cell's node list has `from` followed by `to` (the last node is followed by the
// first). A cell lists each node once.
bool followedBy(const ComputationalCell& cell, const MeshNode* from, const MeshNode* to) {
  for (int i = 0; i < cell.nNodes; ++i) {
    if (cell.nodes[i] == from) {
      return cell.nodes[cell.NextNode(i)] == to;
    }
  }
  return false;
}

} // namespace

void checkDistinctNodes(const std::vector<MeshNode*>& list, const MeshNode* nodes,
                        const std::string& fileName, int cell) {
  const MeshNode* twice = nullptr;
  if (list.size() <= 8) {
    for (std::size_t i = 0; i < list.size() && twice == nullptr; ++i) {
      for (std::size_t k = i + 1; k < list.size(); ++k) {
        if (list[i] == list[k]) {
          twice = list[i];
          break;
        }
      }
    }
  } else {
    std::vector<const MeshNode*> sorted(list.begin(), list.end());
    std::sort(sorted.begin(), sorted.end(), std::less<const MeshNode*>());
    const auto found = std::adjacent_find(sorted.begin(), sorted.end());
    if (found != sorted.end()) {
      twice = *found;
    }
  }
  if (twice != nullptr) {
    utils::stopRun(cellPrefix(fileName, cell) + "node " + std::to_string(twice - nodes) +
                   " is listed twice; a cell lists each of its nodes once (cells are counted "
                   "from 0)\n");
  }
}

void checkCellArea(const ComputationalCell& cell, const std::string& fileName, int index) {
  if (!std::isfinite(cell.area)) {
    // Coordinates so large that their products overflow: nothing can be computed on the cell.
    utils::stopRun(cellPrefix(fileName, index) +
                   "the area of the cell is not finite: its node coordinates are too large to "
                   "compute with (cells are counted from 0)\n");
  }
  if (!(cell.area > 0.0)) {
    utils::stopRun(cellPrefix(fileName, index) +
                   "the cell has no area: its nodes lie on one line (cells are counted from "
                   "0)\n");
  }
}

void checkCounterClockwise(const ComputationalCell& cell, const std::string& fileName, int index) {
  if (signedFanArea(cell) < 0.0) {
    utils::stopRun(cellPrefix(fileName, index) +
                   "the nodes of the cell are listed clockwise; cells list their nodes "
                   "counter-clockwise, and gridwarden repairs a mesh whose cells are listed "
                   "clockwise (cells are counted from 0)\n");
  }
}

void checkRecordIndices(const PhysicalModel& model, const std::string& path, int record, int left,
                        int rightOrCode, int node1, int node2, int code, bool interiorFlux) {
  const int nCells = model.nCells;
  const int nNodes = model.nNodes;
  if (left < 0 || left >= nCells) {
    utils::stopRun(recordPrefix(path, record) + "first cell " + std::to_string(left) +
                   " is out of range " + range(nCells) + kRecordsCounted);
  }
  if (rightOrCode >= nCells) {
    utils::stopRun(recordPrefix(path, record) + "second cell " + std::to_string(rightOrCode) +
                   " is out of range " + range(nCells) + kRecordsCounted);
  }
  for (int node : {node1, node2}) {
    if (node < 0 || node >= nNodes) {
      utils::stopRun(recordPrefix(path, record) + "node index " + std::to_string(node) +
                     " is out of range " + range(nNodes) + kRecordsCounted);
    }
  }
  if (interiorFlux && rightOrCode < 0) {
    utils::stopRun(
        recordPrefix(path, record) + "an interior flux (code " + std::to_string(code) +
        ") needs a second cell " + range(nCells) + ", not " + std::to_string(rightOrCode) +
        ": the edge from node " + std::to_string(node1) + " to node " + std::to_string(node2) +
        " is on the boundary of the mesh and needs a boundary condition" + kRecordsCounted);
  }
}

void checkRecordEdge(const PhysicalModel& model, const std::string& path, int record, int left,
                     int rightOrCode, int node1, int node2, std::vector<EdgeKey>& edges) {
  if (rightOrCode == left) {
    utils::stopRun(recordPrefix(path, record) + "cell " + std::to_string(left) +
                   " is on both sides of the edge; an interior record joins two cells" +
                   kRecordsCounted);
  }
  if (node1 == node2) {
    return;
  }
  const std::string edge =
      "the edge from node " + std::to_string(node1) + " to node " + std::to_string(node2);
  const MeshNode* first = &model.nodes[node1];
  const MeshNode* second = &model.nodes[node2];
  if (!followedBy(*model.cells[left], first, second)) {
    utils::stopRun(recordPrefix(path, record) + edge + " is not an edge of its first cell " +
                   std::to_string(left) + ": node " + std::to_string(node2) +
                   " does not follow node " + std::to_string(node1) + " in the cell's node list" +
                   kRecordsCounted);
  }
  if (rightOrCode >= 0 && !followedBy(*model.cells[rightOrCode], second, first)) {
    utils::stopRun(recordPrefix(path, record) + edge + " is not an edge of its second cell " +
                   std::to_string(rightOrCode) + " taken the other way: node " +
                   std::to_string(node1) + " does not follow node " + std::to_string(node2) +
                   " in the cell's node list" + kRecordsCounted);
  }
  edges.push_back(EdgeKey{static_cast<std::uint32_t>(std::min(node1, node2)),
                          static_cast<std::uint32_t>(std::max(node1, node2)), record});
}

void checkEdgesOnce(const std::string& path, std::vector<EdgeKey>& edges) {
  std::sort(edges.begin(), edges.end());
  const EdgeKey* repeat = nullptr;
  const EdgeKey* earlier = nullptr;
  for (std::size_t i = 1; i < edges.size(); ++i) {
    // The first record of a run of one edge is its earliest; the next is its first repeat.
    if (edges[i].sameEdge(edges[i - 1]) && (i < 2 || !edges[i].sameEdge(edges[i - 2])) &&
        (repeat == nullptr || edges[i].index < repeat->index)) {
      repeat = &edges[i];
      earlier = &edges[i - 1];
    }
  }
  if (repeat != nullptr) {
    utils::stopRun(recordPrefix(path, repeat->index) + "the edge between node " +
                   std::to_string(repeat->low) + " and node " + std::to_string(repeat->high) +
                   " is already the edge of record " + std::to_string(earlier->index) +
                   "; each edge of the mesh has one record (records are counted from 0)\n");
  }
}

} // namespace MeshChecks
