/*
 * Handles the start-up steps of a run and formats its closing timing line. It reads the data file
 * name from the command line or the console, refuses a data file that is the run log before
 * opening that log, writes the banner, and makes the process ignore SIGPIPE. wholeSeconds and
 * timingLine turn the run's durations into the closing text.
 */
#include "solver/StartUp.hpp"

#include "solver/Globals.hpp"
#include "solver/SetupChecks.hpp"
#include "solver/utils.hpp"

#include <cmath>
#include <csignal>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

void parseInputs(InputParser parser) {
  // An absent -f and a -f with no name both give an empty result and lead to the prompt.
  dataFile = parser.getCmdOption("-f");
  if (dataFile.empty()) {
    std::cout << "Please provide the input data file name: ";
    std::string word;
    // Reads one whitespace-delimited word, so a typed name stops at its first space.
    std::cin >> word;
    std::cout << std::endl;
    dataFile = word;
  }
  Globals::displayMessage = !parser.cmdOptionExists("-nodisplay");
}

void openRunLog() {
  // Opening the log truncates it: it must not be the data file.
  if (utils::sameFile(dataFile, "log.txt")) {
    utils::stopRun("Error: the data file " + dataFile +
                   " is the run log log.txt of the working folder, which the run would "
                   "overwrite; give the data file another name\n");
  }
  Globals::spyFile.open("log.txt");
  // A failed open is only warned about; writes to an unopened ofstream set its failbit and write
  // nothing.
  if (!Globals::spyFile.is_open()) {
    std::cerr << "Warning: the run log log.txt cannot be created in the working directory; "
                 "the run goes on without it."
              << std::endl;
  }
}

void writeBanner() {
  std::ofstream& log = Globals::spyFile;
  utils::printDelimitator(log);
  utils::WriteAndDisplay(log, "Welcome to Tarnwick Sed! This will be the new sediment version\n");
  utils::printDelimitator(log);
  log << "Originally created by:\n";
  log << "    The Tarnwick team (2026)\n";
  log << "Contributors:\n";
  for (const char* name : {"Contributor A", "Contributor B", "Contributor C", "Contributor D",
                           "Contributor E", "Contributor F", "Contributor G"}) {
    log << "    " << name << " (2026)" << std::endl;
  }
  utils::printDelimitator(log);
}

// Process-wide: a write to a closed pipe then fails with EPIPE instead of ending the process.
void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

std::string wholeSeconds(double seconds) {
  // Adding 0 turns the -0 of a span between -1 and 0 into 0.
  const double whole = std::trunc(seconds) + 0.0;
  std::ostringstream s;
  // Fixed notation with precision 0 prints the whole value without an exponent or decimals:
  // 2147483648.7 gives "2147483648".
  s << std::fixed << std::setprecision(0) << whole;
  return s.str();
}

std::string timingLine(std::time_t wallSeconds, double simulatedSeconds) {
  return "Total execution time: " + std::to_string(wallSeconds) + " sec. for " +
         wholeSeconds(simulatedSeconds) + " sec. of simulation.\n";
}
