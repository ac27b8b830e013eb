#include "meshrepair/Gridwarden.hpp"

#include "common/utils.hpp"
#include "meshrepair/Reader.hpp"
#include "meshrepair/log.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <stdexcept>
#include <utility>

namespace trellum {

namespace {

std::string ask(const char* prompt, const char* what) {
  std::cout << prompt;
  std::string answer;
  if (!(std::cin >> answer)) {
    utils::stopRun(std::string("Error: the standard input ended before the ") + what +
                   " was given; no file is read or written.\n");
  }
  return answer;
}

/// Room for `count` elements; a count beyond what the machine can hold stops the program.
template <typename T>
void reserve_or_stop(std::vector<T>& list, std::size_t count, const std::string& path) {
  try {
    list.reserve(count);
  } catch (const std::bad_alloc&) {
    utils::stopRun("Error: " + path + ": the number of records " + std::to_string(count) +
                   " is too large to hold in memory.\n");
  } catch (const std::length_error&) {
    utils::stopRun("Error: " + path + ": the number of records " + std::to_string(count) +
                   " is too large to hold in memory.\n");
  }
}

/// Room made at a time for the records of an input whose size cannot be told in advance.
constexpr std::size_t kRecordsAtOnce = 1 << 16;

/// Makes room for the next record of a list that holds `count` records when complete. The count
/// of a regular file has been checked against the file's size, so the whole count is reserved
/// before the first record. A pipe, a FIFO or a device can announce far more than it holds:
/// room then grows with the records read, at most doubling, and never beyond the count. The
/// list may thus move while it is filled; no reference into it is taken before it is complete.
template <typename T>
void make_room(std::vector<T>& list, int count, bool regular, const std::string& path) {
  if (list.size() < list.capacity()) {
    return;
  }
  const auto whole = static_cast<std::size_t>(count);
  reserve_or_stop(
      list, regular ? whole : std::min(whole, std::max(kRecordsAtOnce, 2 * list.capacity())), path);
}

/// One of the six files of a repair, for the check of the export paths.
struct MeshFile {
  const char* kind; ///< "cells", "nodes" or "interfaces"
  bool exported;
  utils::FileIdentity identity;
};

std::string describe(const MeshFile& file) {
  return std::string("the ") + (file.exported ? "export " : "") + file.kind + " file " +
         file.identity.path;
}

/// Stops, before any file is read, when two export paths name one file, or when an export path
/// names the input of another kind: the repair would write one output over another, or destroy
/// an input. An export may name the input of its own kind, which it replaces once the whole
/// repair has succeeded.
void check_export_paths(const MeshFile (&inputs)[3], const MeshFile (&exports)[3]) {
  const std::string nothing = "; no file is read or written.\n";
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (utils::sameFile(exports[j].identity, exports[i].identity)) {
        utils::stopRun("Error: " + describe(exports[j]) + " and " + describe(exports[i]) +
                       " are the same file; each export needs a file of its own" + nothing);
      }
    }
  }
  for (const MeshFile& output : exports) {
    for (const MeshFile& input : inputs) {
      if (std::string(input.kind) != output.kind &&
          utils::sameFile(output.identity, input.identity)) {
        utils::stopRun("Error: " + describe(output) + " is the same file as " + describe(input) +
                       " that is read; an export may replace only the file of its own kind" +
                       nothing);
      }
    }
  }
}

bool is_regular_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

} // namespace

Gridwarden::Gridwarden() {
  std::cout << "Gridwarden can't find any input files !\nPlease provide the path to cells, nodes "
               "and boundary conditions file."
            << std::endl;
  const std::string cells_path = ask("    Cells file path: ", "path of the cells file");
  const std::string nodes_path = ask("    Nodes file path: ", "path of the nodes file");
  const std::string interfaces_path =
      ask("    Interfaces file path: ", "path of the interfaces file");
  cells_export_file_path = ask("    Export cells file path: ", "export path of the cells file");
  nodes_export_file_path = ask("    Export nodes file path: ", "export path of the nodes file");
  interfaces_export_file_path =
      ask("    Export interfaces file path: ", "export path of the interfaces file");
  std::cout << "Thank you. Gridwarden can now try to build itself properly!" << std::endl;

  check_export_paths({{"cells", false, utils::identify(cells_path)},
                      {"nodes", false, utils::identify(nodes_path)},
                      {"interfaces", false, utils::identify(interfaces_path)}},
                     {{"cells", true, utils::identify(cells_export_file_path)},
                      {"nodes", true, utils::identify(nodes_export_file_path)},
                      {"interfaces", true, utils::identify(interfaces_export_file_path)}});
  build_nodes(nodes_path);
  build_cells(cells_path);
  build_interfaces(interfaces_path);
}

void Gridwarden::build_nodes(const std::string& path) {
  utils::Reader reader(path);
  const int count = reader.get_number_of_elements();
  const bool regular = is_regular_file(path);
  for (int k = 0; k < count; ++k) {
    make_room(nodes, count, regular, path);
    nodes.push_back(reader.get_next_node(3));
  }
  reader.close();
}

void Gridwarden::build_cells(const std::string& path) {
  utils::Reader reader(path);
  const int count = reader.get_number_of_elements();
  const bool regular = is_regular_file(path);
  for (int k = 0; k < count; ++k) {
    make_room(cells, count, regular, path);
    cells.push_back(reader.get_next_cell(nodes));
  }
  reader.close();
  edge_index_valid = false;
}

void Gridwarden::build_interfaces(const std::string& path) {
  utils::Reader reader(path);
  const int count = reader.get_number_of_elements();
  const bool regular = is_regular_file(path);
  for (int k = 0; k < count; ++k) {
    make_room(interfaces, count, regular, path);
    interfaces.push_back(reader.get_next_interface(nodes, cells));
  }
  reader.close();
  check_one_record_per_edge(path);

  // The list is complete: references into it can now be handed to the cells.
  for (Interface& interface : interfaces) {
    cells[interface.left_cell->id].interfaces.push_back(&interface);
    if (interface.code == -1) {
      cells[interface.right_cell->id].interfaces.push_back(&interface);
    }
  }
}

void Gridwarden::check_one_record_per_edge(const std::string& path) const {
  // The records by their pair of nodes (the smaller position first), then by position in the
  // file: in each group of equal pairs the second record is the first that repeats the pair.
  std::vector<std::pair<std::uint64_t, int>> edges;
  edges.reserve(interfaces.size());
  for (std::size_t k = 0; k < interfaces.size(); ++k) {
    const auto a = static_cast<std::uint64_t>(interfaces[k].node1->id);
    const auto b = static_cast<std::uint64_t>(interfaces[k].node2->id);
    edges.emplace_back(std::min(a, b) << 32 | std::max(a, b), static_cast<int>(k));
  }
  std::sort(edges.begin(), edges.end());
  int repeat = -1;
  int original = -1;
  for (std::size_t i = 1; i < edges.size(); ++i) {
    const bool secondOfGroup = edges[i].first == edges[i - 1].first &&
                               (i == 1 || edges[i - 1].first != edges[i - 2].first);
    if (secondOfGroup && (repeat < 0 || edges[i].second < repeat)) {
      repeat = edges[i].second;
      original = edges[i - 1].second;
    }
  }
  if (repeat >= 0) {
    const Interface& record = interfaces[static_cast<std::size_t>(repeat)];
    utils::stopRun("Error: " + path + ", interface " + std::to_string(repeat) + ": the nodes " +
                   std::to_string(record.node1->id) + " and " + std::to_string(record.node2->id) +
                   " are those of interface " + std::to_string(original) +
                   " already; an edge has one record\n");
  }
}

const std::vector<Node>& Gridwarden::get_nodes() const { return nodes; }

const std::vector<Cell>& Gridwarden::get_cells() const { return cells; }

const std::vector<Interface>& Gridwarden::get_interfaces() const { return interfaces; }

std::string Gridwarden::get_cells_export_file_path() const { return cells_export_file_path; }

std::string Gridwarden::get_nodes_export_file_path() const { return nodes_export_file_path; }

std::string Gridwarden::get_interfaces_export_file_path() const {
  return interfaces_export_file_path;
}

std::vector<Cell*> Gridwarden::get_misoriented_cells() const {
  std::vector<Cell*> misoriented;
  for (const Cell& cell : cells) {
    if (cell.orientation < 0.0) {
      misoriented.push_back(const_cast<Cell*>(&cell));
    }
  }
  return misoriented;
}

void Gridwarden::correct_cells_orientation() {
  for (Cell* cell : get_misoriented_cells()) {
    swap_cell(*cell);
  }
}

void Gridwarden::swap_cell(Cell& cell) {
  std::reverse(cell.nodes.begin(), cell.nodes.end());
  cell.compute_orientation();
  edge_index_valid = false;
}

Interface* Gridwarden::find_interface(const Cell* cell, const Node* a, const Node* b) {
  for (Interface* interface : cell->interfaces) {
    if ((interface->node1 == a && interface->node2 == b) ||
        (interface->node1 == b && interface->node2 == a)) {
      return interface;
    }
  }
  return nullptr;
}

std::int64_t Gridwarden::node_position(const Node* node) const {
  const std::less<const Node*> before;
  if (nodes.empty() || before(node, nodes.data()) || !before(node, nodes.data() + nodes.size())) {
    return -1;
  }
  return node - nodes.data();
}

void Gridwarden::build_edge_index() {
  edge_index.clear();
  std::size_t total = 0;
  for (const Cell& cell : cells) {
    total += cell.nodes.size();
  }
  edge_index.reserve(total);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const Cell& cell = cells[c];
    for (int i = 0; i < cell.number_of_nodes; ++i) {
      const auto from = static_cast<std::uint64_t>(node_position(cell.nodes[i]));
      const auto to = static_cast<std::uint64_t>(node_position(cell.next_node(i)));
      edge_index.push_back({from << 32 | to, static_cast<int>(c)});
    }
  }
  std::sort(edge_index.begin(), edge_index.end(), [](const EdgeEntry& l, const EdgeEntry& r) {
    return l.edge != r.edge ? l.edge < r.edge : l.cell < r.cell;
  });
  edge_index_valid = true;
}

Cell* Gridwarden::find_left_cell(const Node* a, const Node* b) {
  const std::int64_t from = node_position(a);
  const std::int64_t to = node_position(b);
  if (from < 0 || to < 0) {
    return nullptr;
  }
  if (!edge_index_valid) {
    build_edge_index();
  }
  const std::uint64_t edge =
      static_cast<std::uint64_t>(from) << 32 | static_cast<std::uint64_t>(to);
  const auto by_edge = [](const EdgeEntry& l, const EdgeEntry& r) { return l.edge < r.edge; };
  const auto [first, last] =
      std::equal_range(edge_index.begin(), edge_index.end(), EdgeEntry{edge, 0}, by_edge);
  // The last cell in cell order wins; cells whose value is negative at this moment are passed.
  for (auto it = last; it != first;) {
    --it;
    Cell& cell = cells[it->cell];
    if (!(cell.orientation < 0.0)) {
      return &cell;
    }
  }
  return nullptr;
}

void Gridwarden::correct_interfaces(std::vector<Cell*> cells_to_correct) {
  int corrected = 0;
  for (Cell* cell : cells_to_correct) {
    for (int i = 0; i < cell->number_of_nodes; ++i) {
      Node* a = cell->nodes[i];
      Node* b = cell->next_node(i);
      Interface* interface = find_interface(cell, a, b);
      if (interface == nullptr || interface->corrected) {
        utils::LOG_WARNING("Interface not found between nodes.");
        continue;
      }
      Cell* right = find_left_cell(b, a);
      interface->node1 = a;
      interface->node2 = b;
      interface->left_cell = cell;
      interface->right_cell = right;
      interface->corrected = true;
      ++corrected;
    }
  }
  utils::LOG_WARNING("Interfaces corrected.");
  utils::LOG_WARNING("Number of interfaces corrected : " + std::to_string(corrected));
}

} // namespace trellum
