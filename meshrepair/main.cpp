#include "common/InputParser.hpp"
#include "common/staging.hpp"
#include "meshrepair/Globals.hpp"
#include "meshrepair/Gridwarden.hpp"
#include "meshrepair/writer.hpp"

#include <chrono>
#include <iostream>

namespace {

/// "-nodisplay" silences the warnings and the confirmations of the writers; no other option.
void parseInputs(InputParser parser) { Globals::display = !parser.cmdOptionExists("-nodisplay"); }

} // namespace

int main(int argc, char** argv) {
  staging::removeTemporariesOnSignal();
  std::cout << "Welcome to Gridwarden, the new Lattrix" << std::endl;
  parseInputs(InputParser(argc, argv));

  trellum::Gridwarden gridwarden;
  std::cout << "Gridwarden created." << std::endl;

  std::cout << "Getting misoriented cells...";
  const std::vector<trellum::Cell*> misoriented = gridwarden.get_misoriented_cells();
  std::cout << " done!" << std::endl;
  std::cout << "Nombre de cellules mal orientees : " << misoriented.size() << std::endl;

  gridwarden.correct_cells_orientation();

  // The span reported is that of the interface correction.
  const auto start = std::chrono::system_clock::now();
  gridwarden.correct_interfaces(misoriented);
  const auto end = std::chrono::system_clock::now();
  const std::chrono::duration<double> elapsed = end - start;
  std::cout << "Temps ecoule pour get_misoriented_cells: " << elapsed.count() << " secondes"
            << std::endl;

  // The three files are put in place together, once the whole repair has succeeded, so that an
  // export path naming an input replaces it only then. The repair never moves a node: the nodes
  // file is only rewritten in the tool's format.
  writer::write_mesh_files(gridwarden.get_nodes_export_file_path(), gridwarden.get_nodes(),
                           gridwarden.get_cells_export_file_path(), gridwarden.get_cells(),
                           gridwarden.get_interfaces_export_file_path(),
                           gridwarden.get_interfaces());
  std::cout << "Gridwarden...end !" << std::endl;
  return 0;
}
