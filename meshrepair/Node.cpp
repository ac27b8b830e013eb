/*
 * Builds mesh points and the in-place sum and division that average node coordinates into a cell
 * centre.
 */
#include "meshrepair/Node.hpp"

namespace trellum {

Node::Node() : id(0), x(0.0), y(0.0), z(0.0) {}

Node::Node(int node_id, double x0, double y0, double z0) : id(node_id), x(x0), y(y0), z(z0) {}

// Reads only v[0..2]; any further entries are ignored.
Node::Node(int node_id, const std::vector<double>& v) : id(node_id), x(v[0]), y(v[1]), z(v[2]) {}

Node& Node::operator+=(const Node& other) {
  x += other.x;
  y += other.y;
  z += other.z;
  return *this;
}

Node& Node::operator/=(double d) {
  x /= d;
  y /= d;
  z /= d;
  return *this;
}

} // namespace trellum
