#include "meshrepair/writer.hpp"

#include "common/utils.hpp"
#include "meshrepair/Globals.hpp"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>

namespace writer {

namespace {

/// Large coordinates (integer part of log10 |x| above 2) are written with three fixed decimals.
bool needs_fixed(double x) {
  const double magnitude = std::log10(std::fabs(x));
  if (!std::isfinite(magnitude)) {
    return magnitude > 0.0;
  }
  return static_cast<int>(magnitude) > 2;
}

/// A result file that could not be created or written stops the program: a run that lost its
/// output must not end as a success.
void check_written(const std::ofstream& out, const char* what, const std::string& path) {
  if (out.fail()) {
    utils::stopRun(std::string("Error: cannot write the ") + what + " file " + path + ".\n");
  }
}

} // namespace

void write_nodes_file(const std::string& path, const std::vector<trellum::Node>& nodes) {
  std::ofstream out(path);
  out << nodes.size() << std::endl;
  for (const trellum::Node& node : nodes) {
    if (needs_fixed(node.x)) {
      out << std::fixed << std::setprecision(3);
    }
    out << node.x << " " << node.y << " " << node.z << " \n";
    out << std::defaultfloat << std::setprecision(6);
  }
  out.close();
  check_written(out, "nodes", path);
  if (Globals::display) {
    std::cout << "New node file created with swapped nodes description in file: " << path
              << std::endl;
  }
}

void write_cells_file(const std::string& path, const std::vector<trellum::Cell>& cells) {
  std::ofstream out(path);
  out << cells.size() << std::endl;
  for (const trellum::Cell& cell : cells) {
    out << cell.number_of_nodes << " ";
    for (const trellum::Node* node : cell.nodes) {
      out << node->id << " ";
    }
    out << "\n";
  }
  out.close();
  check_written(out, "cells", path);
  if (Globals::display) {
    std::cout << "New cell file created with swapped nodes description in file: " << path
              << std::endl;
  }
}

void write_interfaces_file(const std::string& path,
                           const std::vector<trellum::Interface>& interfaces) {
  std::ofstream out(path);
  out << interfaces.size() << std::endl;
  for (const trellum::Interface& interface : interfaces) {
    out << interface.left_cell->id << " ";
    if (interface.right_cell != nullptr) {
      out << interface.right_cell->id << " ";
    } else {
      out << interface.code << " ";
    }
    out << interface.node1->id << " " << interface.node2->id << " " << interface.code << " ";
    if (interface.code == -33 || interface.code == -44) {
      out << interface.boundary_file << " ";
    } else if (interface.code == -3 || interface.code == -4) {
      out << interface.boundary_value << " ";
    }
    out << "\n";
  }
  out.close();
  check_written(out, "interfaces", path);
  if (Globals::display) {
    std::cout << std::endl;
    std::cout << "New interfaces file created with correction in file: " << path << std::endl;
  }
}

} // namespace writer
