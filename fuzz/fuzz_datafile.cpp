// The data file: the key-by-key check (utils::Reader) and, for a file that passes it, the reading
// into the run (Domain::read_data_file_JSON), which must then meet no error at all.

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/Globals.hpp"
#include "solver/reader.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::baseDomain();
  // The key messages go to the error stream only while the console copy is on.
  Globals::displayMessage = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Domain& domain = fuzzsupport::baseDomain();
  const std::string path = fuzzsupport::writeInput("fuzzed.json", data, size);
  bool valid = false;
  fuzzsupport::readsOrStops(path, [&] {
    utils::Reader validator(path);
    valid = validator.CheckDataFileValidity();
  });
  if (!valid) {
    if (fuzzsupport::errorText().empty()) {
      fuzzsupport::fail("the data file was refused without a message");
    }
    return 0;
  }
  std::ifstream stream(path);
  try {
    domain.read_data_file_JSON(stream);
  } catch (const nlohmann::json::exception& e) {
    fuzzsupport::fail(std::string("a checked data file fails to read: ") + e.what());
  }
  return 0;
}
