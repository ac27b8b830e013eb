#include "solver/RunLog.hpp"

#include "common/utils.hpp"
#include "solver/Globals.hpp"

#include <iostream>
#include <sstream>
#include <utility>

namespace RunLog {

namespace {

enum class State {
  Direct,  ///< never held: Globals::spyFile is used as it stands
  Held,    ///< the texts go to memory
  Created, ///< the file was created (or could not be) and the texts go there
  Refused, ///< the log is an input of the run and is never written
};

struct Log {
  State state = State::Direct;
  std::string path = kName;
  std::stringbuf held;
  std::function<std::vector<SetupChecks::RunFile>()> inputs;
};

Log& theLog() {
  static Log log;
  return log;
}

// The input of the run that is the log, or none.
std::pair<bool, SetupChecks::RunFile> inputThatIsTheLog() {
  const Log& log = theLog();
  if (!log.inputs) {
    return {false, {}};
  }
  const std::vector<SetupChecks::RunFile> inputs = log.inputs();
  const SetupChecks::RunFile* same = SetupChecks::sameFileAs(inputs, log.path);
  if (same == nullptr) {
    return {false, {}};
  }
  return {true, *same};
}

// Sends the texts back to the stream's own file buffer, which clears its state.
void writeToTheFile() {
  std::ostream& stream = Globals::spyFile;
  stream.rdbuf(Globals::spyFile.rdbuf());
}

// Creates the log and writes what was held.
void createFile() {
  Log& log = theLog();
  Globals::spyFile.open(log.path);
  const bool opened = Globals::spyFile.is_open();
  writeToTheFile();
  log.state = State::Created;
  log.inputs = nullptr;
  if (!opened) {
    // Everything meant for the log is lost; the console copies still appear.
    std::cerr << "Warning: the run log " << log.path
              << " cannot be created in the working directory; the run goes on without it."
              << std::endl;
    return;
  }
  const std::string text = log.held.str();
  Globals::spyFile.write(text.data(), static_cast<std::streamsize>(text.size()));
  Globals::spyFile.flush();
  log.held.str(std::string());
}

} // namespace

void hold(const std::string& path) {
  Log& log = theLog();
  log.path = path;
  log.state = State::Held;
  log.held.str(std::string());
  std::ostream& stream = Globals::spyFile;
  stream.rdbuf(&log.held);
}

void knowInputs(std::function<std::vector<SetupChecks::RunFile>()> inputs) {
  Log& log = theLog();
  if (log.state == State::Held) {
    log.inputs = std::move(inputs);
  }
}

void checkInputs() {
  Log& log = theLog();
  if (log.state != State::Held) {
    return;
  }
  const auto [found, input] = inputThatIsTheLog();
  if (found) {
    log.state = State::Refused;
    utils::stopRun("Error: " + SetupChecks::describe(input) + " is the run log " + log.path +
                   " of the working folder, which the run would overwrite; give the " + input.role +
                   " another name\n");
  }
}

void create() {
  if (theLog().state != State::Held) {
    return;
  }
  checkInputs();
  createFile();
}

bool close() {
  Log& log = theLog();
  if (log.state == State::Held) {
    if (inputThatIsTheLog().first) {
      log.state = State::Refused;
    } else {
      createFile();
    }
  }
  if (log.state == State::Refused) {
    writeToTheFile();
    return true;
  }
  if (!Globals::spyFile.is_open()) {
    return true;
  }
  Globals::spyFile.flush();
  Globals::spyFile.close();
  if (Globals::spyFile.fail()) {
    std::cerr << "Error: cannot write the run log " << log.path << std::endl;
    return false;
  }
  return true;
}

} // namespace RunLog
