#include "common/InputParser.hpp"
#include "common/staging.hpp"
#include "solver/Domain.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/StartUp.hpp"
#include "solver/utils.hpp"

#include <ctime>
#include <string>

int main(int argc, char** argv) {
  ignoreBrokenPipe();
  staging::removeTemporariesOnSignal();
  InputParser parser(argc, argv);
  parseInputs(parser);
  openRunLog();
  writeBanner();

  auto* domain = new Domain(dataFile);
  const std::time_t started = std::time(nullptr);
  domain->Update();
  const std::time_t ended = std::time(nullptr);
  utils::WriteAndDisplay(Globals::spyFile,
                         timingLine(ended - started, Globals::t - domain->startTime));
  Globals::spyFile.close();
  delete domain;
  // A picture or envelope file that could not be written makes the run a failure.
  return ModelHelpers::outputWriteFailed().load() ? -1 : 0;
}
