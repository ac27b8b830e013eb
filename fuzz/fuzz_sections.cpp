// The sections file (CMonitorSection), against the interfaces of the base case. The results file
// it names is created in the scratch folder ('/' flattened).

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/outputs/CMonitorSection.hpp"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::baseDomain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PhysicalModel& model = *fuzzsupport::baseDomain().physicalModel;
  const std::string path = fuzzsupport::writeInput("fuzzed_sections.txt", data, size, true);
  std::unique_ptr<CMonitorSection> sections;
  fuzzsupport::readsOrStops(path, [&] {
    sections = std::make_unique<CMonitorSection>(path, model.interfaces, model.nInterfaces, 0.0);
  });
  return 0;
}
