// The nodes file of the solver (Domain::readNodes).

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/SWE.hpp"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // Builds the shared base case once, before any input, so each run reuses it.
  fuzzsupport::baseDomain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Domain& domain = fuzzsupport::baseDomain();
  const std::string path = fuzzsupport::writeInput("fuzzed_nodes.txt", data, size);
  SWE model;
  // A fresh shallow-water model is placed in the domain for the read.
  fuzzsupport::ModelSwap swap(domain, model);
  // The fuzzed file goes through the solver's own nodes reader.
  fuzzsupport::readsOrStops(path, [&] { domain.readNodes(path); });
  return 0;
}
