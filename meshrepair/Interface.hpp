#pragma once

#include <string>

namespace trellum {

class Cell;
class Node;

/// One record of the interfaces file as the repair tool holds it.
/// `code` is -1 for an interior edge, otherwise the record's boundary code. The edge runs from
/// `node1` to `node2` along the node order of `left_cell`; `right_cell` is the cell on the other
/// side, present for an interior record as read and as set when the record is corrected.
/// `boundary_value` is the number that follows codes -3 and -4, `boundary_file` the file name
/// that follows codes -33 and -44. `corrected` is set once the driver has rewritten the record.
/// The record owns none of the cells and nodes it refers to.
class Interface {
public:
  /// Code 0, no cells, no nodes, boundary value 0, empty file name, not corrected.
  Interface();

  int code;
  Cell* left_cell;
  Cell* right_cell;
  Node* node1;
  Node* node2;
  double boundary_value;
  std::string boundary_file;
  bool corrected;
};

} // namespace trellum
