#include "meshrepair/Reader.hpp"

#include "common/utils.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <istream>
#include <string>

namespace utils {

namespace {

/// Whole-token integer reading: an optional sign and decimal digits, nothing else, in range.
bool parse_int(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (last - first > 1 && *first == '+' && std::isdigit(static_cast<unsigned char>(first[1]))) {
    ++first;
  }
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last;
}

/// Whole-token decimal number reading, in any notation that stream input of a double accepts
/// (optional sign, digits with an optional point, optional exponent); inf, nan and hexadecimal
/// are refused, like a value out of the range of a double.
bool parse_double(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') {
    ++first;
  }
  const char* digits = (first != last && *first == '-') ? first + 1 : first;
  if (digits == last || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) {
    return false;
  }
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  return ec == std::errc() && end == last;
}

/// Whether a and b follow each other, in either order, in the node list of `cell` (the last node
/// is followed by the first).
bool joins_consecutive_nodes(const trellum::Cell& cell, const trellum::Node* a,
                             const trellum::Node* b) {
  for (int i = 0; i < cell.number_of_nodes; ++i) {
    const trellum::Node* from = cell.nodes[i];
    const trellum::Node* to = cell.next_node(i);
    if ((from == a && to == b) || (from == b && to == a)) {
      return true;
    }
  }
  return false;
}

} // namespace

Reader::Reader(const std::string& path)
    : number_of_elements(0), next_id(0), input(open_input_file(path)), file_path(path),
      record_kind(nullptr), record_index(0) {
  if (!(input >> token)) {
    stopRun("Error: " + file_path +
            ": the file is empty; its first token must be the number of records.\n");
  }
  int count = 0;
  if (!parse_int(token, count)) {
    stopRun("Error: " + file_path + ": the first token " + utils::quoted(token) +
            " is not a number of records (a whole number).\n");
  }
  if (count < 0) {
    stopRun("Error: " + file_path + ": the number of records " + token + " is negative.\n");
  }
  // Every record holds one token at least.
  checkCountFits(input, file_path, "the number of records", count, 1);
  number_of_elements = count;
}

int Reader::get_number_of_elements() const { return number_of_elements; }

trellum::Node Reader::get_next_node(int dim) {
  begin_record("node");
  static const char* const fields[] = {"x coordinate", "y coordinate", "z coordinate"};
  std::vector<double> v(static_cast<std::size_t>(std::max(dim, 3)), 0.0);
  for (int k = 0; k < dim; ++k) {
    v[k] = read_double(k < 3 ? fields[k] : "coordinate");
  }
  return trellum::Node(next_id++, v);
}

trellum::Cell Reader::get_next_cell(std::vector<trellum::Node>& nodes) {
  begin_record("cell");
  const int n = read_int("node count");
  if (n < 0) {
    stop("the node count " + std::to_string(n) + " is negative");
  }
  if (n < 3) {
    stop("the node count " + std::to_string(n) + " is below 3; a cell needs at least 3 nodes");
  }
  std::vector<trellum::Node*> cell_nodes;
  for (int k = 0; k < n; ++k) {
    // The file's own count is not the one that runs short here: the cell's node count is.
    if (!(input >> std::ws) || input.peek() == std::char_traits<char>::eof()) {
      stop("the node count " + std::to_string(n) + " is more than the file holds: it ends after " +
           std::to_string(k) + " node indices of the cell");
    }
    const int index = read_int("node index");
    check_index("node index", index, nodes.size(), "nodes");
    cell_nodes.push_back(&nodes[index]);
  }
  return trellum::Cell(next_id++, cell_nodes);
}

trellum::Interface Reader::get_next_interface(std::vector<trellum::Node>& nodes,
                                              std::vector<trellum::Cell>& cells) {
  begin_record("interface");
  trellum::Interface interface;
  const int first_cell = read_int("first cell");
  const int second_column = read_int("second cell or code");
  const int first_node = read_int("first node");
  const int second_node = read_int("second node");
  interface.code = read_int("code");

  check_index("first cell index", first_cell, cells.size(), "cells");
  check_index("first node index", first_node, nodes.size(), "nodes");
  check_index("second node index", second_node, nodes.size(), "nodes");
  interface.left_cell = &cells[first_cell];
  interface.node1 = &nodes[first_node];
  interface.node2 = &nodes[second_node];
  // The record runs along an edge of its first cell, in either direction: the repair may have to
  // turn it round.
  if (!joins_consecutive_nodes(*interface.left_cell, interface.node1, interface.node2)) {
    stop("the nodes " + std::to_string(first_node) + " and " + std::to_string(second_node) +
         " are not two consecutive nodes of its first cell " + std::to_string(first_cell));
  }
  if (interface.code == -1) {
    check_index("second cell index", second_column, cells.size(), "cells");
    if (second_column == first_cell) {
      stop("the first and the second cell are both " + std::to_string(first_cell) +
           "; an interior edge joins two different cells");
    }
    interface.right_cell = &cells[second_column];
  }

  if (interface.code == -33 || interface.code == -44) {
    const std::string& word = read_token("time-series file name");
    // The name is relative to the folder of the interfaces file; a bare file name has no folder.
    if (file_path.find_first_of("/\\") == std::string::npos) {
      interface.boundary_file = word;
    } else {
      interface.boundary_file = getPath(file_path) + "/" + word;
    }
  } else if (interface.code == -3 || interface.code == -4) {
    interface.boundary_value = read_double("boundary value");
  }
  interface.corrected = false;
  return interface;
}

void Reader::close() { input.close(); }

void Reader::begin_record(const char* kind) {
  if (record_kind != nullptr) {
    ++record_index;
  }
  record_kind = kind;
}

void Reader::stop(const std::string& what) const {
  stopRun("Error: " + file_path + ", " + record_kind + " " + std::to_string(record_index) + ": " +
          what + "\n");
}

const std::string& Reader::read_token(const char* field) {
  if (!(input >> token)) {
    stop(std::string("the file ends before the ") + field + "; its count announces " +
         std::to_string(number_of_elements) + " records");
  }
  return token;
}

int Reader::read_int(const char* field) {
  int value = 0;
  if (!parse_int(read_token(field), value)) {
    stop(std::string(field) + " " + utils::quoted(token) + " does not read as an integer");
  }
  return value;
}

double Reader::read_double(const char* field) {
  double value = 0.0;
  if (!parse_double(read_token(field), value)) {
    stop(std::string(field) + " " + utils::quoted(token) + " does not read as a number");
  }
  return value;
}

void Reader::check_index(const char* field, int index, std::size_t size, const char* list) const {
  if (index >= 0 && static_cast<std::size_t>(index) < size) {
    return;
  }
  const std::string range = size == 0 ? std::string("there are no ") + list + " to refer to"
                                      : "0.." + std::to_string(size - 1);
  stop(std::string(field) + " " + std::to_string(index) + " is out of range (" + range + ")");
}

} // namespace utils
