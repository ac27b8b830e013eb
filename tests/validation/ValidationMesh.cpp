/*
 * Builds a conforming test mesh on a rectangle and writes it in the solver's text format. The
 * constructor first lays out the (nx+1)·(ny+1) grid nodes row by row, so grid node (i, j) has
 * index j·(nx+1)+i. It then cuts each grid rectangle into cells as the kind rule says, appending a
 * centre node for every Tri4 rectangle after all grid nodes. Next it stores each cell's node-mean
 * centre, mean and highest node elevation and signed area. Last, buildInterfaces pairs shared
 * edges into interior records and passes the unpaired ones to the boundary rule. write dumps
 * nodes, cells, interfaces and an optional fixed bed into one directory.
 */
#include "tests/validation/ValidationMesh.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

// Every output file is written with 17 significant digits so that doubles read back unchanged; a
// file that cannot be opened raises runtime_error.
std::ofstream openOutput(const std::string& path) {
  std::ofstream out(path);
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
  out.precision(17);
  return out;
}

} // namespace

// Only the x step is kept as a member, returned by gridStep; the y step stays local.
ValidationMesh::ValidationMesh(double x0, double y0, double lx, double ly, int nx, int ny,
                               const KindRule& kind, const BedRule& bedAt,
                               const BoundaryRule& boundary)
    : dx(lx / nx) {
  const double dy = ly / ny;
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) {
      // Coordinates come from the index rather than from adding dx repeatedly, so rounding does
      // not build up along a row.
      const double x = x0 + lx * i / nx;
      const double y = y0 + ly * j / ny;
      addNode(x, y, bedAt(x, y));
    }
  }
  // Example with nx = 2: grid node (1, 1) is 1·3+1 = 4.
  const auto gridNode = [nx](int i, int j) { return j * (nx + 1) + i; };
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      // a, b, c, d are the lower left, lower right, upper right and upper left corners, which
      // makes each list below counter-clockwise.
      const int a = gridNode(i, j);
      const int b = gridNode(i + 1, j);
      const int c = gridNode(i + 1, j + 1);
      const int d = gridNode(i, j + 1);
      const double xm = x0 + (i + 0.5) * dx;
      const double ym = y0 + (j + 0.5) * dy;
      // The kind rule sees the rectangle's centre, so one rectangle never mixes kinds.
      switch (kind(xm, ym)) {
      case Kind::Quad:
        cellNodes.push_back({a, b, c, d});
        break;
      case Kind::Tri2:
        cellNodes.push_back({a, b, c});
        cellNodes.push_back({a, c, d});
        break;
      case Kind::Tri4: {
        // The centre node's index equals the node count read before addNode appends it.
        const int m = nodeCount();
        addNode(xm, ym, bedAt(xm, ym));
        cellNodes.push_back({a, b, m});
        cellNodes.push_back({b, c, m});
        cellNodes.push_back({c, d, m});
        cellNodes.push_back({d, a, m});
        break;
      }
      }
    }
  }
  for (const auto& nodes : cellNodes) {
    // Centre and bed as the solver computes them: plain means over the nodes.
    double sx = 0.0, sy = 0.0, sz = 0.0, top = -1e20, twiceArea = 0.0;
    const std::size_t n = nodes.size();
    for (std::size_t k = 0; k < n; ++k) {
      const auto p = static_cast<std::size_t>(nodes[k]);
      const auto q = static_cast<std::size_t>(nodes[(k + 1) % n]);
      sx += nodeX[p];
      sy += nodeY[p];
      sz += nodeZ[p];
      top = std::max(top, nodeZ[p]);
      twiceArea += nodeX[p] * nodeY[q] - nodeX[q] * nodeY[p];
    }
    cx.push_back(sx / static_cast<double>(n));
    cy.push_back(sy / static_cast<double>(n));
    meanZ.push_back(sz / static_cast<double>(n));
    zMax.push_back(top);
    cellArea.push_back(0.5 * twiceArea);
  }
  // Interfaces need every cell's node list, so they are built only after all cells exist.
  buildInterfaces(boundary);
}

void ValidationMesh::addNode(double x, double y, double z) {
  nodeX.push_back(x);
  nodeY.push_back(y);
  nodeZ.push_back(z);
}

// Edges are keyed by their sorted node pair, and the first cell stores its own directed edge. The
// second cell to meet that key closes an interior record.
void ValidationMesh::buildInterfaces(const BoundaryRule& boundary) {
  // Each undirected edge is met once or twice; the first cell that holds it is remembered.
  std::map<std::pair<int, int>, std::pair<int, std::pair<int, int>>> open;
  const auto makeRecord = [this](int cell, int p, int q) {
    Interface r;
    r.left = cell;
    r.node1 = p;
    r.node2 = q;
    const double ex = nodeX[static_cast<std::size_t>(q)] - nodeX[static_cast<std::size_t>(p)];
    const double ey = nodeY[static_cast<std::size_t>(q)] - nodeY[static_cast<std::size_t>(p)];
    r.length = std::sqrt(ex * ex + ey * ey);
    // The normal (ey, −ex)/length points to the right of p→q, which is out of a counter-clockwise
    // cell; e.g. the edge (0,0)→(1,0) gives (0, −1), out of a cell above it.
    r.nx = ey / r.length;
    r.ny = -ex / r.length;
    r.xm = 0.5 * (nodeX[static_cast<std::size_t>(p)] + nodeX[static_cast<std::size_t>(q)]);
    r.ym = 0.5 * (nodeY[static_cast<std::size_t>(p)] + nodeY[static_cast<std::size_t>(q)]);
    return r;
  };
  for (int c = 0; c < cellCount(); ++c) {
    const auto& nodes = cellNodes[static_cast<std::size_t>(c)];
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const int p = nodes[k];
      const int q = nodes[(k + 1) % nodes.size()];
      const auto key = std::minmax(p, q);
      const auto found = open.find(key);
      if (found == open.end()) {
        open.emplace(key, std::make_pair(c, std::make_pair(p, q)));
        continue;
      }
      // Interior edge: keep the orientation whose normal points towards +x (or +y).
      Interface r =
          makeRecord(found->second.first, found->second.second.first, found->second.second.second);
      int other = c;
      // If the first cell's normal points towards −x, or the edge is parallel to x within 1e-12
      // with a −y normal, the record is rebuilt from the second cell's direction and the first
      // cell becomes the right neighbour.
      if (r.nx < -1e-12 || (std::abs(r.nx) <= 1e-12 && r.ny < 0.0)) {
        r = makeRecord(c, p, q);
        other = found->second.first;
      }
      r.rightOrCode = other;
      r.code = -1;
      records.push_back(r);
      // Erasing the paired key leaves only edges met once, which are the boundary.
      open.erase(found);
    }
  }
  // What is left is the boundary, in the order of the first cells' node lists.
  std::vector<Interface> edges;
  // A std::map iterates by ascending (smaller node, larger node) pair.
  for (const auto& [key, owner] : open) {
    Interface r = makeRecord(owner.first, owner.second.first, owner.second.second);
    // The boundary rule receives the edge mid-point and the outward unit normal; its code is
    // stored both in rightOrCode and in code.
    const Boundary b = boundary(r.xm, r.ym, r.nx, r.ny);
    r.rightOrCode = b.code;
    r.code = b.code;
    r.extra = b.extra;
    edges.push_back(r);
  }
  // All boundary records come after all interior records.
  records.insert(records.end(), edges.begin(), edges.end());
}

double ValidationMesh::bed(int c) const {
  const auto k = static_cast<std::size_t>(c);
  // A non-empty fixed bed is indexed by cell, so it needs one level per cell.
  return fixedBed.empty() ? meanZ[k] : fixedBed[k];
}

double ValidationMesh::totalArea() const {
  double sum = 0.0;
  for (double a : cellArea) {
    sum += a;
  }
  return sum;
}

int ValidationMesh::quadCount() const {
  int n = 0;
  for (const auto& nodes : cellNodes) {
    n += nodes.size() == 4 ? 1 : 0;
  }
  return n;
}

std::vector<int> ValidationMesh::interfacesOnLineX(double xLine) const {
  std::vector<int> found;
  // The tolerance grows with |xLine|, e.g. 1.1e-8 at x = 10.
  const double tol = 1e-9 * (1.0 + std::abs(xLine));
  for (std::size_t k = 0; k < records.size(); ++k) {
    const Interface& r = records[k];
    // Only interior edges with a normal of exactly +x qualify; such edges are vertical, so
    // checking node1's x is enough.
    if (r.code == -1 && std::abs(r.nx - 1.0) < 1e-12 &&
        std::abs(nodeX[static_cast<std::size_t>(r.node1)] - xLine) < tol) {
      found.push_back(static_cast<int>(k));
    }
  }
  return found;
}

// interfaces.txt lines hold left, rightOrCode, node1, node2, code and the optional extra token;
// nodes.txt and cells.txt start with a count, and bed.txt does not.
void ValidationMesh::write(const std::string& dir) const {
  auto nodes = openOutput(dir + "/nodes.txt");
  nodes << nodeCount() << "\n";
  for (std::size_t i = 0; i < nodeX.size(); ++i) {
    nodes << nodeX[i] << " " << nodeY[i] << " " << nodeZ[i] << "\n";
  }
  auto cells = openOutput(dir + "/cells.txt");
  cells << cellCount() << "\n";
  for (const auto& list : cellNodes) {
    cells << list.size();
    for (int n : list) {
      cells << " " << n;
    }
    cells << "\n";
  }
  auto edges = openOutput(dir + "/interfaces.txt");
  edges << records.size() << "\n";
  for (const Interface& r : records) {
    edges << r.left << " " << r.rightOrCode << " " << r.node1 << " " << r.node2 << " " << r.code;
    if (!r.extra.empty()) {
      edges << " " << r.extra;
    }
    edges << "\n";
  }
  if (!fixedBed.empty()) {
    auto bedFile = openOutput(dir + "/bed.txt");
    for (double z : fixedBed) {
      bedFile << z << "\n";
    }
  }
}
