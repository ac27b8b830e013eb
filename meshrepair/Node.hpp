#pragma once

#include <vector>

namespace trellum {

/// A mesh point of the repair tool: its position `id` in the nodes file (counted from 0), its
/// horizontal coordinates `x`, `y` and its elevation `z`.
/// Also serves as the centre of a cell, where it holds the means of the node coordinates.
class Node {
public:
  /// id 0 at (0, 0, 0).
  Node();
  Node(int node_id, double x0, double y0, double z0);
  /// x, y and z taken from v[0], v[1] and v[2]; `v` must hold at least three values.
  Node(int node_id, const std::vector<double>& v);

  /// Adds the other node's x, y and z to this one's; the id is unchanged.
  Node& operator+=(const Node& other);
  /// Divides x, y and z by `d`; the id is unchanged.
  Node& operator/=(double d);

  int id;
  double x;
  double y;
  double z;
};

} // namespace trellum
