#include "meshrepair/writer.hpp"

#include "common/staging.hpp"
#include "common/utils.hpp"
#include "meshrepair/Globals.hpp"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <functional>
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

void put_nodes(std::ostream& out, const std::vector<trellum::Node>& nodes) {
  out << nodes.size() << std::endl;
  for (const trellum::Node& node : nodes) {
    if (needs_fixed(node.x)) {
      out << std::fixed << std::setprecision(3);
    }
    out << node.x << " " << node.y << " " << node.z << " \n";
    out << std::defaultfloat << std::setprecision(6);
  }
}

void put_cells(std::ostream& out, const std::vector<trellum::Cell>& cells) {
  out << cells.size() << std::endl;
  for (const trellum::Cell& cell : cells) {
    out << cell.number_of_nodes << " ";
    for (const trellum::Node* node : cell.nodes) {
      out << node->id << " ";
    }
    out << "\n";
  }
}

void put_interfaces(std::ostream& out, const std::vector<trellum::Interface>& interfaces) {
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
}

/// One file of a set written together.
struct Output {
  const char* what; ///< "nodes", "cells" or "interfaces", for the messages
  std::string path;
  std::function<void(std::ostream&)> put;
};

/// Writes every output of the set into a temporary file beside its path, checking every write
/// and the close, then renames them onto their paths, in order. A result file that could not be
/// written stops the program, after removing the temporaries, with no file of the set in place
/// and the former files, inputs among them, as they were: a run that lost its output must not
/// end as a success.
void write_all(const std::vector<Output>& outputs) {
  // A path that is a link to a file is written through, to the file it points to.
  std::vector<std::string> places;
  std::vector<std::string> reserved;
  for (const Output& output : outputs) {
    places.push_back(staging::resolve(output.path));
    reserved.push_back(output.path);
    reserved.push_back(places.back());
  }
  std::vector<std::string> temporaries;
  const auto stop = [&temporaries](const Output& output, int error) {
    staging::discard(temporaries);
    const std::string why = error != 0 ? " (" + staging::reason(error) + ")" : "";
    utils::stopRun(std::string("Error: cannot write the ") + output.what + " file " + output.path +
                   why + "; no file is written and the input files are left as they were.\n");
  };

  std::vector<staging::Move> moves;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const Output& output = outputs[k];
    errno = 0;
    const std::string temporary = staging::createBeside(places[k], reserved);
    if (temporary.empty()) {
      stop(output, errno);
    }
    temporaries.push_back(temporary);
    std::ofstream out;
    staging::openTemporary(out, temporary);
    output.put(out);
    out.close();
    if (out.fail()) {
      stop(output, errno);
    }
    moves.push_back({temporary, places[k]});
  }
  const int failed = staging::moveAll(moves);
  if (failed >= 0) {
    stop(outputs[static_cast<std::size_t>(failed)], errno);
  }
}

void confirm_nodes(const std::string& path) {
  if (Globals::display) {
    std::cout << "New node file created with swapped nodes description in file: " << path
              << std::endl;
  }
}

void confirm_cells(const std::string& path) {
  if (Globals::display) {
    std::cout << "New cell file created with swapped nodes description in file: " << path
              << std::endl;
  }
}

void confirm_interfaces(const std::string& path) {
  if (Globals::display) {
    std::cout << std::endl;
    std::cout << "New interfaces file created with correction in file: " << path << std::endl;
  }
}

} // namespace

void write_nodes_file(const std::string& path, const std::vector<trellum::Node>& nodes) {
  write_all({{"nodes", path, [&nodes](std::ostream& out) { put_nodes(out, nodes); }}});
  confirm_nodes(path);
}

void write_cells_file(const std::string& path, const std::vector<trellum::Cell>& cells) {
  write_all({{"cells", path, [&cells](std::ostream& out) { put_cells(out, cells); }}});
  confirm_cells(path);
}

void write_interfaces_file(const std::string& path,
                           const std::vector<trellum::Interface>& interfaces) {
  write_all({{"interfaces", path,
              [&interfaces](std::ostream& out) { put_interfaces(out, interfaces); }}});
  confirm_interfaces(path);
}

void write_mesh_files(const std::string& nodes_path, const std::vector<trellum::Node>& nodes,
                      const std::string& cells_path, const std::vector<trellum::Cell>& cells,
                      const std::string& interfaces_path,
                      const std::vector<trellum::Interface>& interfaces) {
  write_all({{"nodes", nodes_path, [&nodes](std::ostream& out) { put_nodes(out, nodes); }},
             {"cells", cells_path, [&cells](std::ostream& out) { put_cells(out, cells); }},
             {"interfaces", interfaces_path,
              [&interfaces](std::ostream& out) { put_interfaces(out, interfaces); }}});
  confirm_nodes(nodes_path);
  confirm_cells(cells_path);
  confirm_interfaces(interfaces_path);
}

} // namespace writer
