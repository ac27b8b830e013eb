/*
 * Builds a polygonal cell from its nodes, cuts each cell from one shared arena, and gives the
 * defaults that the model cells build on. setGeometry must come first: it copies the node
 * pointers, then derives the bed level, zMax, centre, area, perimeter and charLength in that
 * order, and dtMin relies on charLength. AddCell and AddInterface grow their arrays by one slot
 * per call, and the destructor frees the node, neighbour and interface arrays.
 */
#include "solver/ComputationalCell.hpp"

#include "solver/Constants.hpp"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

BlockArena& cellArena() {
  // Never destroyed: a cell may outlive the static objects of the program.
  static BlockArena* const arena = new BlockArena(std::size_t{16} << 20);
  return *arena;
}

} // namespace

void* ComputationalCell::operator new(std::size_t bytes) {
  // Every cell, derived or not, is placed at alignof(ComputationalCell), which the class's alignas
  // makes 64.
  return cellArena().allocate(bytes, alignof(ComputationalCell));
}

void ComputationalCell::operator delete(void* p) {
  if (p != nullptr) {
    cellArena().release(p);
  }
}

ComputationalCell::~ComputationalCell() {
  delete[] nodes;
  delete[] neighbours;
  delete[] interfaces;
}

void ComputationalCell::setGeometry(int id_, MeshNode** nodes_, int n) {
  id = id_;
  nNodes = n;
  nodes = new MeshNode*[n];
  for (int i = 0; i < n; ++i) {
    nodes[i] = nodes_[i];
  }
  // Starting at -1e20 lets the first node always become the maximum.
  zMax = -1e20;
  zbr = 0.0;
  for (int i = 0; i < n; ++i) {
    zbr = nodes[i]->z + zbr;
    if (nodes[i]->z > zMax) {
      zMax = nodes[i]->z;
    }
  }
  // The bed level is the mean node height: nodes at z = 1, 2 and 3 give zbr = 2 and zMax = 3.
  zbr = zbr / static_cast<double>(n);
  zb = zbr;
  // calculateArea reads center, so the centre must be computed first.
  calculateCenter();
  calculateArea();
  calculatePerimeter();
  // A 2 x 2 square gives area 4 and perimeter 8, so charLength = 1.
  charLength = (2.0 * area) / perimeter;
}

void ComputationalCell::calculateCenter() {
  double sx = 0.0;
  double sy = 0.0;
  double sz = 0.0;
  for (int i = 0; i < nNodes; ++i) {
    sx += nodes[i]->x;
    sy += nodes[i]->y;
    sz += nodes[i]->z;
  }
  center.SetNode(sx / nNodes, sy / nNodes, sz / nNodes);
}

void ComputationalCell::calculateArea() {
  // Fan triangulation about the centre; each triangle counts with its absolute area, so the
  // result does not depend on the orientation of the node list.
  double sum = 0.0;
  const MeshNode& C = center;
  for (int i = 0; i < nNodes; ++i) {
    const MeshNode& A = *nodes[i];
    const MeshNode& B = *nodes[NextNode(i)];
    sum += std::fabs(((B.x * C.y + (A.x * B.y + A.y * C.x)) - C.y * A.x - B.y * C.x - A.y * B.x) /
                     2.0);
  }
  area = sum;
}

void ComputationalCell::calculatePerimeter() {
  double sum = 0.0;
  for (int i = 0; i < nNodes; ++i) {
    sum += nodes[i]->HDistance(*nodes[NextNode(i)]);
  }
  perimeter = sum;
}

int ComputationalCell::NextNode(int i) const {
  if (i < 0 || i >= nNodes) {
    std::exit(-1);
  }
  return i == nNodes - 1 ? 0 : i + 1;
}

void ComputationalCell::Update() {}

double ComputationalCell::dtMin() {
  if (U.h > Constants::ZERO_DEPTH) {
    // Still water 1 m deep gives |q| / h = 0 and sqrt(9.81) = 3.13, so the limit is charLength /
    // 3.13.
    return charLength / (std::sqrt(U.qx * U.qx + U.qy * U.qy) / U.h + std::sqrt(U.h * 9.81));
  }
  return Constants::INFINI;
}

void ComputationalCell::printCell(std::ofstream& out) { out << id << "\t" << center << U << "\n"; }

void ComputationalCell::printCell() { std::cout << id << "\t" << center << U << "\n"; }

void ComputationalCell::set_hs(double /*hs*/) {}

void ComputationalCell::setHydrodynamicConditions(double level, double qx, double qy) {
  waterLevel = level;
  const double d = level - zb;
  // A level below the bed gives depth 0, not a negative one.
  const double h = d < 0.0 ? 0.0 : d;
  U.h = h;
  U.qx = qx;
  U.qy = qy;
  if (h < Constants::ZERO_DEPTH) {
    U.qx = 0.0;
    U.qy = 0.0;
  }
}

void ComputationalCell::computeFriction() {
  if (!(U.h > Constants::ZERO_DEPTH)) {
    return;
  }
  const double n = friction;
  const double q = std::sqrt(U.qx * U.qx + U.qy * U.qy);
  // a = n^2 |q| / h^(7/3); dividing by h once more below gives the h^(10/3) of the Manning term.
  const double a = ((q * (n * n)) / U.h) / std::pow(U.h, 1.3333333333333333);
  sourceTerm.set_values(0.0, (U.qx * (-a)) / U.h, (U.qy * (-a)) / U.h);
}

void ComputationalCell::AddCell(ComputationalCell* cell) {
  // The old array is freed only after its pointers are copied; the destructor frees the last one.
  auto** grown = new ComputationalCell*[nNeighbours + 1];
  for (int i = 0; i < nNeighbours; ++i) {
    grown[i] = neighbours[i];
  }
  grown[nNeighbours] = cell;
  delete[] neighbours;
  neighbours = grown;
  ++nNeighbours;
}

void ComputationalCell::AddInterface(GenericInterface* face, char /*side*/) {
  auto** grown = new GenericInterface*[nInterfaces + 1];
  for (int i = 0; i < nInterfaces; ++i) {
    grown[i] = interfaces[i];
  }
  grown[nInterfaces] = face;
  delete[] interfaces;
  interfaces = grown;
  ++nInterfaces;
}
