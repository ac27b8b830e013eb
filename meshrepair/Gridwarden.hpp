#pragma once

#include "meshrepair/Cell.hpp"
#include "meshrepair/Interface.hpp"
#include "meshrepair/Node.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace trellum {

/// The repair driver. Its constructor asks on the standard input for six paths (cells, nodes and
/// interfaces files to read, then the three to write) and reads the nodes, cells and interfaces
/// files, in this order, before any file is written; a malformed input file stops the program
/// there (see utils::Reader).
///
/// Before any file is read, the export paths are checked (files compared as by utils::sameFile:
/// "./x" and "x", a symbolic or a hard link name one file). Two export paths naming one file
/// stop the program with "Error: the export <kind> file <path> and the export <kind> file
/// <path> are the same file; ..."; an export path naming the input of another kind (the cells
/// export over the nodes file, say) with "Error: the export <kind> file <path> is the same file
/// as the <kind> file <path> that is read; ...". An export path may name the input of its own
/// kind, which it replaces once the whole repair has succeeded.
///
/// A cell is misoriented when its orientation value is strictly negative; it is repaired by
/// reversing its node order. The interface records of the repaired cells are then rewritten so
/// that each runs along a repaired cell's new node order with that cell first and the cell on
/// the other side of the edge second.
///
/// The driver owns every node, cell and interface record. Each list is given room for the count
/// of its file before it is filled (for input that is not a regular file, such as a pipe, room
/// grows with the records read, up to the count) and never grows once it is complete; references
/// into a list are taken only then, so the references that cells and records hold into the lists
/// stay valid for the life of the driver; it cannot be copied.
class Gridwarden {
public:
  /// The dialogue, then build_nodes, build_cells and build_interfaces.
  Gridwarden();
  Gridwarden(const Gridwarden&) = delete;
  Gridwarden& operator=(const Gridwarden&) = delete;

  void build_nodes(const std::string& path);
  void build_cells(const std::string& path);
  /// Reads the records, then appends each record, in file order, to the interface list of its
  /// left cell and, for code -1, of its right cell. Two records of one pair of nodes (in either
  /// order) stop the program before that, naming the file, the later record and the earlier one:
  /// "Error: <path>, interface <k>: the nodes <a> and <b> are those of interface <j> already; an
  /// edge has one record" (records counted from 0).
  void build_interfaces(const std::string& path);

  const std::vector<Node>& get_nodes() const;
  const std::vector<Cell>& get_cells() const;
  const std::vector<Interface>& get_interfaces() const;
  std::string get_cells_export_file_path() const;
  std::string get_nodes_export_file_path() const;
  std::string get_interfaces_export_file_path() const;

  /// The cells whose orientation value is strictly below 0, in cell order. The driver's cells
  /// are handed out for repair, hence non-const references from a const query.
  std::vector<Cell*> get_misoriented_cells() const;
  /// swap_cell on every misoriented cell, in cell order.
  void correct_cells_orientation();
  /// Reverses the cell's node order and recomputes its orientation value about its centre;
  /// node count, centre, id and interface list are kept.
  void swap_cell(Cell& cell);

  /// The first record of the cell's interface list joining a and b, in either direction;
  /// nullptr when there is none. Nodes are compared by identity.
  Interface* find_interface(const Cell* cell, const Node* a, const Node* b);
  /// The last cell in cell order, among those whose orientation value is not below 0, that runs
  /// along the edge from a to b in its node order (a at some position, b at the next); nullptr
  /// when none does. Nodes are compared by identity. Answers from an index of directed edges,
  /// rebuilt after any change of node order.
  Cell* find_left_cell(const Node* a, const Node* b);

  /// For every edge of every listed cell, in order: the record of that edge in the cell's
  /// interface list gets the edge in the cell's node order, the cell as left cell and
  /// find_left_cell of the reversed edge as right cell, once. A missing or already corrected
  /// record draws the warning "Interface not found between nodes.". Ends with the warnings
  /// "Interfaces corrected." and "Number of interfaces corrected : <count>".
  void correct_interfaces(std::vector<Cell*> cells_to_correct);

private:
  /// One directed edge of one cell: the node positions (from << 32 | to) and the cell position.
  struct EdgeEntry {
    std::uint64_t edge;
    int cell;
  };

  /// Stops at the first record, in file order, whose pair of nodes an earlier record has.
  void check_one_record_per_edge(const std::string& path) const;
  /// Position of a node of the list, or -1 for a node that is not one of the list's.
  std::int64_t node_position(const Node* node) const;
  void build_edge_index();

  std::string cells_export_file_path;
  std::string nodes_export_file_path;
  std::string interfaces_export_file_path;
  std::vector<Interface> interfaces;
  std::vector<Node> nodes;
  std::vector<Cell> cells;

  /// Directed edges of all cells sorted by edge, then by cell; valid while no node order changes.
  std::vector<EdgeEntry> edge_index;
  bool edge_index_valid = false;
};

} // namespace trellum
