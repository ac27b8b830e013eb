// The interfaces file of the solver (Domain::readInterfaces and the models' buildInterface, with
// the time-series files that -33 and -44 records name), read against the nodes and cells of the
// base case by the shallow-water model with each flux scheme and by the sediment model.
// A record can name the base case's "series.txt"; every '/' of the input is flattened so that a
// record names only files of the scratch folder.

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/SWE.hpp"
#include "solver/SWE_Exner.hpp"

namespace {

template <class Model>
void readInterfaces(Domain& domain, const std::string& path, const char* modelCode,
                    int fluxScheme) {
  Model model;
  fuzzsupport::ModelSwap swap(domain, model);
  const std::string savedCode = domain.modelCode;
  const int savedScheme = domain.fluxScheme;
  domain.modelCode = modelCode;
  domain.fluxScheme = fluxScheme;
  const std::string nodes = fuzzsupport::scratch() + "/nodes.txt";
  const std::string cells = fuzzsupport::scratch() + "/cells.txt";
  if (!fuzzsupport::readsOrStops(nodes, [&] {
        domain.readNodes(nodes);
        domain.readCellsGeometry(cells);
      })) {
    fuzzsupport::fail("the base case's nodes and cells do not read");
  }
  // Fixed messages that name no interfaces file: an unknown code, and the time-series file
  // named by a record.
  fuzzsupport::readsOrStops(path, [&] { domain.readInterfaces(path); },
                            {"Boundary condition of type ", "cannot open file ", ", pair ",
                             "number of pairs", "at least 2 pairs"});
  domain.modelCode = savedCode;
  domain.fluxScheme = savedScheme;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::baseDomain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Domain& domain = fuzzsupport::baseDomain();
  const std::string path = fuzzsupport::writeInput("fuzzed_edges.txt", data, size, true);
  readInterfaces<SWE>(domain, path, "Tarnwick", 1);
  readInterfaces<SWE>(domain, path, "Tarnwick", 2);
  readInterfaces<SWE>(domain, path, "Tarnwick", 0);
  readInterfaces<SWE_Exner>(domain, path, "Brennock", 1);
  return 0;
}
