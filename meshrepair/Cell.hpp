#pragma once

#include "meshrepair/Node.hpp"

#include <vector>

namespace trellum {

class Interface;

/// A polygonal cell of the repair tool, given by references to its nodes in the order of the
/// cells file. It computes its centre (the mean of its node coordinates) once, when it is built,
/// and its orientation value when it is built and again after its node order is reversed.
///
/// Orientation value: for each fan triangle (centre, node i, next node) in node order, twice its
/// signed area in the horizontal plane (positive when the triangle turns counter-clockwise); the
/// value kept is that of the first strictly negative triangle, or of the closing triangle (last
/// node back to the first) when none is negative. A cell is misoriented when its value is
/// strictly below 0; 0 and NaN are not. A cell without nodes keeps the value 0.
///
/// The cell owns neither its nodes nor its interfaces: they live in the driver's lists, which
/// never grow once the references are taken. Copying a cell copies the references.
class Cell {
public:
  /// A cell without id (-404).
  explicit Cell(const std::vector<Node*>& cell_nodes);
  /// A cell at position `cell_id` of the cells file.
  Cell(int cell_id, const std::vector<Node*>& cell_nodes);

  /// i + 1, or 0 for the last node.
  int next_node_index(int i) const;
  /// The node that follows position i in the node order, the first one after the last.
  Node* next_node(int i) const;
  double get_orientation() const;

  /// Mean of the node coordinates.
  void compute_center();
  /// Orientation value about the current centre (see above).
  void compute_orientation();

  int number_of_nodes;
  std::vector<Node*> nodes;
  /// Interface records that touch the cell, in file order; filled by the driver.
  std::vector<Interface*> interfaces;
  Node center;
  double orientation;
  int id;
};

} // namespace trellum
