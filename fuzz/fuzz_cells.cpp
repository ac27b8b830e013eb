// The cells file of the solver (Domain::readCellsGeometry and the models' buildCells, which
// compute every cell's geometry), read against the nodes of the base case by both models.

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/SWE.hpp"
#include "solver/SWE_Exner.hpp"

namespace {

template <class Model> void readCells(Domain& domain, const std::string& path) {
  Model model;
  fuzzsupport::ModelSwap swap(domain, model);
  const std::string nodes = fuzzsupport::scratch() + "/nodes.txt";
  if (!fuzzsupport::readsOrStops(nodes, [&] { domain.readNodes(nodes); })) {
    fuzzsupport::fail("the base case's nodes do not read");
  }
  if (fuzzsupport::readsOrStops(path, [&] { domain.readCellsGeometry(path); })) {
    model.calculateCharLengthMin();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::baseDomain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Domain& domain = fuzzsupport::baseDomain();
  const std::string path = fuzzsupport::writeInput("fuzzed_cells.txt", data, size);
  readCells<SWE>(domain, path);
  readCells<SWE_Exner>(domain, path);
  return 0;
}
