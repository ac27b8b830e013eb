/*
 * Computes the horizontal distance between nodes and reads and writes a node as x, y and z; zb is
 * never read or written.
 */
#include "solver/MeshNode.hpp"

#include <cmath>

double MeshNode::HDistance(const MeshNode& o) const {
  return std::sqrt((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y));
}

std::ostream& operator<<(std::ostream& os, const MeshNode& node) {
  os << node.x << "\t" << node.y << "\t" << node.z << "\t";
  return os;
}

std::istream& operator>>(std::istream& is, MeshNode& node) {
  is >> node.x >> node.y >> node.z;
  return is;
}
