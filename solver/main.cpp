/*
 * Runs the solver. It parses the inputs, holds the run log and writes the banner, builds the
 * domain from the data file and runs it with Update. Then it writes the wall-clock and simulated
 * times and returns -1 when a result file or the run log failed to write, 0 otherwise.
 */
#include "common/InputParser.hpp"
#include "common/staging.hpp"
#include "solver/Domain.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/RunLog.hpp"
#include "solver/StartUp.hpp"
#include "solver/utils.hpp"

#include <ctime>
#include <string>

int main(int argc, char** argv) {
  ignoreBrokenPipe();
  staging::removeTemporariesOnSignal();
  InputParser parser(argc, argv);
  parseInputs(parser);
  holdRunLog();
  writeBanner();
  checkDataFileNamed();

  auto* domain = new Domain(dataFile);
  // The wall-clock span covers Update only, not the building of the domain.
  const std::time_t started = std::time(nullptr);
  domain->Update();
  const std::time_t ended = std::time(nullptr);
  utils::WriteAndDisplay(Globals::spyFile,
                         timingLine(ended - started, Globals::t - domain->startTime));
  const bool logWritten = RunLog::close();
  delete domain;
  // A result file or a run log that could not be written makes the run a failure.
  return (ModelHelpers::outputWriteFailed().load() || !logWritten) ? -1 : 0;
}
