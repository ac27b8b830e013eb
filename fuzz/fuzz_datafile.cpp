// The data file: the key-by-key check (utils::Reader), which reads the file once, and, for a file
// that passes it, the reading into the run (Domain::read_data_file_JSON) from the copy that was
// checked, which must then meet no error at all.

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/Globals.hpp"
#include "solver/reader.hpp"

#include <memory>
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::baseDomain();
  // The key messages reach the error stream whatever the console switch says.
  Globals::displayMessage = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Domain& domain = fuzzsupport::baseDomain();
  const std::string path = fuzzsupport::writeInput("fuzzed.json", data, size);
  std::unique_ptr<utils::Reader> validator;
  bool valid = false;
  fuzzsupport::readsOrStops(path, [&] {
    validator = std::make_unique<utils::Reader>(path);
    valid = validator->CheckDataFileValidity();
  });
  if (!valid) {
    if (fuzzsupport::errorText().empty()) {
      fuzzsupport::fail("the data file was refused without a message");
    }
    return 0;
  }
  try {
    domain.read_data_file_JSON(validator->data());
  } catch (const nlohmann::json::exception& e) {
    fuzzsupport::fail(std::string("a checked data file fails to read: ") + e.what());
  }
  return 0;
}
