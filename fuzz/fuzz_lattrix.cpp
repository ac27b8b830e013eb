// The interface builder (lattrix) with each of its three inputs fuzzed in turn: the cells file,
// the nodes file and the boundary-conditions file, the other two taken from the base case. The
// file names are given on the standard input as at the builder's prompts.

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/Lattrix.hpp"
#include "solver/SWE.hpp"

#include <iostream>
#include <sstream>

namespace {

void build(const std::string& cells, const std::string& nodes, const std::string& conditions) {
  std::istringstream answers(cells + "\n" + nodes + "\n" + conditions + "\n");
  std::streambuf* saved = std::cin.rdbuf(answers.rdbuf());
  std::cin.clear();
  const std::string built = fuzzsupport::scratch() + "/built_edges.txt";
  // A fuzzed nodes file can make the valid cells file fail: the message then names that file,
  // which lies in the scratch folder too.
  fuzzsupport::readsOrStops(fuzzsupport::scratch(), [&] { lattrix(built, SWE::codes()); });
  std::cin.rdbuf(saved);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::baseDomain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The builder renames a cells file whose cells it reversed: every file is written afresh.
  const std::string fuzzed = fuzzsupport::writeInput("fuzzed_builder.txt", data, size);
  const std::string cells = fuzzsupport::writeText("builder_cells.txt", fuzzsupport::kCells);
  const std::string nodes = fuzzsupport::writeText("builder_nodes.txt", fuzzsupport::kNodes);
  const std::string walls = fuzzsupport::writeText("builder_walls.txt", fuzzsupport::kWalls);
  build(fuzzed, nodes, walls);
  fuzzsupport::writeInput("fuzzed_builder.txt", data, size);
  build(cells, fuzzed, walls);
  build(cells, nodes, fuzzed);
  return 0;
}
