#include "solver/MeshChecks.hpp"

#include "common/utils.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/interfaces/GenericInterface.hpp"
#include "solver/utils.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <sstream>

namespace MeshChecks {

namespace {

const std::string kCellsCounted = " (cells are counted from 0)\n";
const std::string kRecordsCounted = " (records are counted from 0)\n";

std::string cellPrefix(const std::string& fileName, int cell) {
  return "Error: " + fileName + ", cell " + std::to_string(cell) + ": ";
}

std::string recordPrefix(const std::string& fileName, int record) {
  return "Error: " + fileName + ", record " + std::to_string(record) + ": ";
}

std::string range(int count) { return "(0.." + std::to_string(count - 1) + ")"; }

// The index of `node` in the model's node array.
int nodeIndex(const PhysicalModel& model, const MeshNode* node) {
  return static_cast<int>(node - model.nodes);
}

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

// Which side of the line from P to Q the point R lies on: 1 left, -1 right, 0 on it.
int side(const MeshNode& P, const MeshNode& Q, const MeshNode& R) {
  const double cross = (Q.x - P.x) * (R.y - P.y) - (Q.y - P.y) * (R.x - P.x);
  return cross > 0.0 ? 1 : cross < 0.0 ? -1 : 0;
}

// Whether the sides from P to Q and from R to S cross, each passing strictly between the ends
// of the other.
bool sidesCross(const MeshNode& P, const MeshNode& Q, const MeshNode& R, const MeshNode& S) {
  return side(P, Q, R) * side(P, Q, S) < 0 && side(R, S, P) * side(R, S, Q) < 0;
}

// The position in the cell's node list of its lowest node index.
int lowestNodePosition(const PhysicalModel& model, const ComputationalCell& cell) {
  int lowest = 0;
  for (int i = 1; i < cell.nNodes; ++i) {
    if (nodeIndex(model, cell.nodes[i]) < nodeIndex(model, cell.nodes[lowest])) {
      lowest = i;
    }
  }
  return lowest;
}

// Whether two cells list the same nodes in the same order, each read from its lowest node.
bool sameCell(const PhysicalModel& model, const ComputationalCell& a, const ComputationalCell& b) {
  if (a.nNodes != b.nNodes) {
    return false;
  }
  const int n = a.nNodes;
  const int startA = lowestNodePosition(model, a);
  const int startB = lowestNodePosition(model, b);
  for (int t = 0; t < n; ++t) {
    if (a.nodes[(startA + t) % n] != b.nodes[(startB + t) % n]) {
      return false;
    }
  }
  return true;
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

// Whether `code`, found in place of a second cell, marks the record as one of a boundary edge:
// a boundary code, or -1, which the interface builder writes for an edge that got no condition.
bool boundaryMark(int code) {
  using ModelHelpers::BoundaryCode;
  for (BoundaryCode b : {BoundaryCode::Interior, BoundaryCode::Transmissive,
                         BoundaryCode::Discharge, BoundaryCode::WaterLevel, BoundaryCode::Wall,
                         BoundaryCode::Hydrograph, BoundaryCode::Limnigraph}) {
    if (code == static_cast<int>(b)) {
      return true;
    }
  }
  return false;
}

// The line through the cell's two nodes farthest apart (the first pair found of the longest
// distance) and the node farthest off it: how nearly the cell's nodes lie on one line.
struct LongestLine {
  int from;        ///< position in the cell's node list of one of the two nodes farthest apart
  int to;          ///< position of the other
  double length;   ///< their distance
  int off;         ///< position of the node farthest off their line
  double distance; ///< its distance from that line
};

LongestLine longestLine(const ComputationalCell& cell) {
  const int n = cell.nNodes;
  LongestLine line{0, 1, -1.0, 0, -1.0};
  for (int i = 0; i < n; ++i) {
    for (int k = i + 1; k < n; ++k) {
      const double dx = cell.nodes[k]->x - cell.nodes[i]->x;
      const double dy = cell.nodes[k]->y - cell.nodes[i]->y;
      const double length = std::sqrt(dx * dx + dy * dy);
      if (length > line.length) {
        line.length = length;
        line.from = i;
        line.to = k;
      }
    }
  }
  const MeshNode& I = *cell.nodes[line.from];
  const MeshNode& J = *cell.nodes[line.to];
  line.off = line.from;
  for (int k = 0; k < n; ++k) {
    const MeshNode& K = *cell.nodes[k];
    const double d = std::fabs((J.x - I.x) * (K.y - I.y) - (J.y - I.y) * (K.x - I.x)) / line.length;
    if (k != line.from && k != line.to && d > line.distance) {
      line.distance = d;
      line.off = k;
    }
  }
  return line;
}

// Stops the run on a cell that has an area, but so little for its size that its nodes lie
// nearly on one line, naming the line through its two nodes farthest apart and the node farthest
// off it.
[[noreturn]] void stopNearlyOnOneLine(const ComputationalCell& cell, const LongestLine& line,
                                      const MeshNode* nodes, const std::string& fileName,
                                      int index) {
  std::ostringstream text;
  text << cellPrefix(fileName, index)
       << "the cell has almost no area: its nodes lie nearly on one line: node "
       << cell.nodes[line.off] - nodes << " is " << line.distance
       << " m off the line through nodes " << cell.nodes[line.from] - nodes << " and "
       << cell.nodes[line.to] - nodes << ", which are " << line.length
       << " m apart; a cell needs an area" << kCellsCounted;
  utils::stopRun(text.str());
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

void checkConvex(const ComputationalCell& cell, const MeshNode* nodes, const std::string& fileName,
                 int index) {
  const int n = cell.nNodes;
  const auto node = [&](int position) { return std::to_string(cell.nodes[position] - nodes); };
  // The way the cell goes round, against which each turn is judged.
  const double orientation = signedFanArea(cell) < 0.0 ? -1.0 : 1.0;
  int reflex = -1;
  // Whether no node turns by more than the rounding allowance: the boundary then runs along one
  // line, out and back.
  bool flat = true;
  for (int i = 0; i < n; ++i) {
    const MeshNode& P = *cell.nodes[i == 0 ? n - 1 : i - 1];
    const MeshNode& A = *cell.nodes[i];
    const MeshNode& N = *cell.nodes[cell.NextNode(i)];
    const double ax = A.x - P.x;
    const double ay = A.y - P.y;
    const double bx = N.x - A.x;
    const double by = N.y - A.y;
    const double turn = orientation * (ax * by - ay * bx);
    const double rounding = 1e-10 * std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
    // A turn the other way, or no turn at all but straight back along the side it came.
    if (reflex < 0 && (turn < -rounding || (turn <= rounding && ax * bx + ay * by < 0.0))) {
      reflex = i;
    }
    if (std::fabs(turn) > rounding) {
      flat = false;
    }
  }
  // A triangle turns the same way at its three nodes, each turn being twice its area: one found
  // against it, or straight back, is lost in the rounding, so the triangle is a sliver whose
  // nodes lie nearly on one line. So is any cell none of whose nodes turns clearly, and any cell
  // whose nodes lie off its longest line by no more than the rounding allowance taken relative
  // to that line's length: a rectangle of 10 m by 1e-16 m turns by right angles, yet its step,
  // set by its width, would be too small for the run to advance.
  const LongestLine line = longestLine(cell);
  if ((reflex >= 0 && (n == 3 || flat)) || line.distance <= 1e-10 * line.length) {
    stopNearlyOnOneLine(cell, line, nodes, fileName, index);
  }
  // With every turn the same way, a cell of up to four nodes goes round once and is convex; one
  // of five or more may go round twice, as a star, and then two of its sides cross.
  if (reflex < 0 && n < 5) {
    return;
  }
  for (int i = 0; i < n; ++i) {
    // Sides that do not meet at a node: the last side meets the first at node position 0.
    for (int j = i + 2; j < (i == 0 ? n - 1 : n); ++j) {
      const int afterJ = cell.NextNode(j);
      if (sidesCross(*cell.nodes[i], *cell.nodes[i + 1], *cell.nodes[j], *cell.nodes[afterJ])) {
        utils::stopRun(cellPrefix(fileName, index) + "the sides of the cell cross: its side from " +
                       "node " + node(i) + " to node " + node(i + 1) +
                       " crosses its side from node " + node(j) + " to node " + node(afterJ) +
                       "; a cell lists its nodes in order around its boundary" + kCellsCounted);
      }
    }
  }
  if (reflex >= 0) {
    utils::stopRun(cellPrefix(fileName, index) + "the cell is not convex: at node " + node(reflex) +
                   " its boundary turns the other way than the cell goes round; the method "
                   "needs convex cells (their area and centre are those of a convex polygon), so "
                   "split this cell into triangles" +
                   kCellsCounted);
  }
}

void checkCellsOnce(const PhysicalModel& model, const std::string& fileName) {
  // Each cell keyed by its lowest node and the node that follows it: a cell that lists the same
  // nodes from another start has the same key.
  std::vector<EdgeKey> keys;
  keys.reserve(static_cast<std::size_t>(model.nCells));
  for (int j = 0; j < model.nCells; ++j) {
    const ComputationalCell& cell = *model.cells[j];
    const int start = lowestNodePosition(model, cell);
    keys.push_back(
        EdgeKey{static_cast<std::uint32_t>(nodeIndex(model, cell.nodes[start])),
                static_cast<std::uint32_t>(nodeIndex(model, cell.nodes[cell.NextNode(start)])), j});
  }
  std::sort(keys.begin(), keys.end());
  int earlier = -1;
  int later = INT_MAX;
  std::size_t first = 0; // the first key of the run of one key
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (!keys[i].sameEdge(keys[first])) {
      first = i;
      continue;
    }
    // Within a run the cells come in file order: the first match is the earliest cell.
    for (std::size_t k = first; k < i; ++k) {
      if (keys[i].index < later &&
          sameCell(model, *model.cells[keys[k].index], *model.cells[keys[i].index])) {
        earlier = keys[k].index;
        later = keys[i].index;
        break;
      }
    }
  }
  if (earlier >= 0) {
    utils::stopRun(cellPrefix(fileName, later) + "the cell lists the same nodes as cell " +
                   std::to_string(earlier) +
                   ", in the same order around it; each cell of the mesh is given once" +
                   kCellsCounted);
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
  const std::string noCells = "the cells file holds no cells";
  if (left < 0 || left >= nCells) {
    utils::stopRun(recordPrefix(path, record) + "first cell " +
                   utils::outOfRange(left, nCells, noCells) + kRecordsCounted);
  }
  if (rightOrCode >= nCells) {
    utils::stopRun(recordPrefix(path, record) + "second cell " +
                   utils::outOfRange(rightOrCode, nCells, noCells) + kRecordsCounted);
  }
  for (int node : {node1, node2}) {
    if (node < 0 || node >= nNodes) {
      utils::stopRun(recordPrefix(path, record) + "node index " +
                     utils::outOfRange(node, nNodes, "the nodes file holds no nodes") +
                     kRecordsCounted);
    }
  }
  if (rightOrCode >= 0 && code < -1) {
    // A boundary condition acts on its first cell alone: the second cell would have no flux
    // through its side, not even the pressure of the water against it.
    utils::stopRun(recordPrefix(path, record) + "the record names two cells, " +
                   std::to_string(left) + " and " + std::to_string(rightOrCode) +
                   ", but gives the boundary code " + std::to_string(code) +
                   ", which would act on cell " + std::to_string(left) +
                   " alone; the edge of two cells takes code -1 (the data file's scheme) or 1, "
                   "and a boundary edge names one cell and its boundary code in the second field" +
                   kRecordsCounted);
  }
  if (!interiorFlux || rightOrCode >= 0) {
    return;
  }
  const std::string needs =
      "an interior flux (code " + std::to_string(code) + ") needs a second cell";
  if (!boundaryMark(rightOrCode)) {
    // Neither a cell nor a boundary code: a second cell that does not exist.
    utils::stopRun(recordPrefix(path, record) + "second cell " +
                   utils::outOfRange(rightOrCode, nCells, noCells) + ": " + needs + " and " +
                   std::to_string(rightOrCode) + " is not a boundary code either" +
                   kRecordsCounted);
  }
  utils::stopRun(recordPrefix(path, record) + needs + " " + range(nCells) + ", not " +
                 std::to_string(rightOrCode) + ": the edge from node " + std::to_string(node1) +
                 " to node " + std::to_string(node2) +
                 " is on the boundary of the mesh and needs a boundary condition" +
                 kRecordsCounted);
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

void checkEveryCellEdgeHasRecord(const PhysicalModel& model, const std::string& path,
                                 const std::vector<EdgeKey>& edges) {
  for (int c = 0; c < model.nCells; ++c) {
    const ComputationalCell& cell = *model.cells[c];
    if (cell.nInterfaces >= cell.nNodes) {
      continue;
    }
    for (int i = 0; i < cell.nNodes; ++i) {
      const int from = nodeIndex(model, cell.nodes[i]);
      const int to = nodeIndex(model, cell.nodes[cell.NextNode(i)]);
      const EdgeKey key{static_cast<std::uint32_t>(std::min(from, to)),
                        static_cast<std::uint32_t>(std::max(from, to)), INT_MIN};
      const auto found = std::lower_bound(edges.begin(), edges.end(), key);
      const std::string edge =
          "the edge from node " + std::to_string(from) + " to node " + std::to_string(to);
      if (found == edges.end() || !found->sameEdge(key)) {
        utils::stopRun("Error: " + path + ": " + edge + " of cell " + std::to_string(c) +
                       " has no record; each edge of each cell has one record, which names both "
                       "cells of an interior edge, or the cell and a boundary code of a "
                       "boundary edge (cells are counted from 0)\n");
      }
      const GenericInterface* face = model.interfaces[found->index];
      if (face != nullptr && face->leftCell != &cell && face->rightCell != &cell) {
        utils::stopRun(recordPrefix(path, found->index) + "the edge between node " +
                       std::to_string(key.low) + " and node " + std::to_string(key.high) +
                       " is also " + edge + " of cell " + std::to_string(c) +
                       ", which the record does not name; the edge of two cells is an interior "
                       "edge, whose record names both (records and cells are counted from 0)\n");
      }
    }
  }
}

} // namespace MeshChecks
