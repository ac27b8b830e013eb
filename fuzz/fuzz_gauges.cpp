// The gauge positions file (Gauge), with the points located in the base case's mesh. The results
// file it names is created in the scratch folder ('/' flattened).

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/outputs/Gauge.hpp"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::baseDomain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Domain& domain = fuzzsupport::baseDomain();
  const std::string path = fuzzsupport::writeInput("fuzzed_gauges.txt", data, size, true);
  std::unique_ptr<Gauge> gauge;
  fuzzsupport::readsOrStops(path, [&] { gauge = std::make_unique<Gauge>(path, &domain, 0.0); });
  return 0;
}
