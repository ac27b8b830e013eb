// The picture times file (CPicture), with the picture names made from the times.

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/outputs/CPicture.hpp"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::baseDomain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzzsupport::writeInput("fuzzed_pictures.txt", data, size);
  std::unique_ptr<CPicture> pictures;
  fuzzsupport::readsOrStops(path, [&] {
    pictures = std::make_unique<CPicture>(path);
    static_cast<void>(pictures->CheckTime(0.0, 1e-8));
  });
  return 0;
}
