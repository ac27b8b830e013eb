// The mesh repair tool's readers (trellum::Gridwarden with utils::Reader) with each of its three
// inputs fuzzed in turn: nodes, cells and interfaces, the other two taken from a valid mesh. A
// mesh that reads is then repaired and written as the program does.

#include "fuzz/FuzzSupport.hpp"
#include "meshrepair/Gridwarden.hpp"
#include "meshrepair/writer.hpp"

#include <iostream>
#include <memory>
#include <sstream>

namespace {

// Three squares in a row; the middle one is listed clockwise.
const char* const kNodes = "8\n0 0 0\n10 0 0\n20 0 0\n30 0 0\n0 10 0\n10 10 0\n20 10 0\n30 10 0\n";
const char* const kCells = "3\n4 0 1 5 4\n4 1 5 6 2\n4 2 3 7 6\n";
const char* const kEdges = "10\n"
                           "0 1 1 5 -1\n2 1 6 2 -1\n"
                           "0 -5 0 1 -5\n1 -3 2 1 -3 0.5\n2 -5 2 3 -5\n2 -2 3 7 -2\n"
                           "2 -33 7 6 -33 hydro.txt\n1 -44 5 6 -44 level.txt\n0 -5 5 4 -5\n"
                           "0 -4 4 0 -4 1.5\n";

void repair(const std::string& cells, const std::string& nodes, const std::string& edges) {
  const std::string& dir = fuzzsupport::scratch();
  std::istringstream answers(cells + "\n" + nodes + "\n" + edges + "\n" + dir + "/out_cells.txt\n" +
                             dir + "/out_nodes.txt\n" + dir + "/out_edges.txt\n");
  std::streambuf* saved = std::cin.rdbuf(answers.rdbuf());
  std::cin.clear();
  std::unique_ptr<trellum::Gridwarden> tool;
  // A fuzzed nodes file can make the valid cells file fail: the message then names that file,
  // which lies in the scratch folder too.
  if (fuzzsupport::readsOrStops(dir, [&] { tool = std::make_unique<trellum::Gridwarden>(); })) {
    writer::write_nodes_file(tool->get_nodes_export_file_path(), tool->get_nodes());
    const std::vector<trellum::Cell*> misoriented = tool->get_misoriented_cells();
    tool->correct_cells_orientation();
    writer::write_cells_file(tool->get_cells_export_file_path(), tool->get_cells());
    tool->correct_interfaces(misoriented);
    writer::write_interfaces_file(tool->get_interfaces_export_file_path(), tool->get_interfaces());
  }
  std::cin.rdbuf(saved);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::install();
  fuzzsupport::writeText("repair_nodes.txt", kNodes);
  fuzzsupport::writeText("repair_cells.txt", kCells);
  fuzzsupport::writeText("repair_edges.txt", kEdges);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = fuzzsupport::scratch();
  const std::string fuzzed = fuzzsupport::writeInput("fuzzed_repair.txt", data, size);
  const std::string nodes = dir + "/repair_nodes.txt";
  const std::string cells = dir + "/repair_cells.txt";
  const std::string edges = dir + "/repair_edges.txt";
  repair(fuzzed, nodes, edges);
  repair(cells, fuzzed, edges);
  repair(cells, nodes, fuzzed);
  return 0;
}
