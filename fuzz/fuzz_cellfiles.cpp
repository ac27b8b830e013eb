// The per-cell files (initial conditions, friction, fixed bed level, sediment level), each read
// into the cells of the base case's mesh by the sediment model, which has all four readers.

#include "fuzz/FuzzSupport.hpp"
#include "fuzz/SolverFixture.hpp"
#include "solver/SWE_Exner.hpp"

#include <fstream>

namespace {

SWE_Exner& model() {
  static SWE_Exner* m = [] {
    Domain& domain = fuzzsupport::baseDomain();
    auto* built = new SWE_Exner();
    fuzzsupport::ModelSwap swap(domain, *built);
    const std::string dir = fuzzsupport::scratch() + "/";
    if (!fuzzsupport::readsOrStops(dir, [&] {
          domain.readNodes(dir + "nodes.txt");
          domain.readCellsGeometry(dir + "cells.txt");
          domain.readInterfaces(dir + "edges.txt");
        })) {
      fuzzsupport::fail("the base case's mesh does not read");
    }
    return built;
  }();
  return *m;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  model();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SWE_Exner& m = model();
  const std::string path = fuzzsupport::writeInput("fuzzed_cells_values.txt", data, size);
  m.inputName = path;
  for (int reader = 0; reader < 4; ++reader) {
    std::ifstream in(path);
    fuzzsupport::readsOrStops(path, [&] {
      switch (reader) {
      case 0:
        m.setHydrodynamicConditions(in);
        break;
      case 1:
        m.setFriction(in);
        break;
      case 2:
        m.setFixedBedLevel(in);
        break;
      default:
        m.setSedimentsLevel(in);
        break;
      }
      m.findH0();
      m.calculateCharLengthMin();
    });
  }
  return 0;
}
