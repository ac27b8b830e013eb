#pragma once

#include "common/InputParser.hpp"

#include <ctime>
#include <string>

/// Reads the command line: the data file name after -f (asked for on the console when absent)
/// and the -nodisplay switch. Sets ::dataFile and Globals::displayMessage.
void parseInputs(InputParser parser);

/// Opens the run log "log.txt" in the working directory (a warning on the error stream when it
/// cannot be created; the run goes on) and writes the start-up banner. A data file that is
/// that very log stops the run before the log is opened (and would be truncated).
void openRunLog();
void writeBanner();
/// Stops the run when there is no data file name: -f without a name, and a standard input that
/// ended before one was typed at the prompt.
void checkDataFileNamed();

/// Makes the console a place the run may lose without harm: a reader of the standard output
/// that goes away (the output piped into a program that ends first) no longer ends the process
/// by SIGPIPE; the failed console writes are dropped and the run goes on with its files.
void ignoreBrokenPipe();

/// The whole seconds of `seconds`, truncated toward zero, as a decimal integer of any size
/// ("2147483648", "-20", "0"); "nan" or "inf" for those values.
std::string wholeSeconds(double seconds);

/// The closing line of the run log: "Total execution time: <wall> sec. for <simulated> sec. of
/// simulation.\n", the simulated seconds written by wholeSeconds.
std::string timingLine(std::time_t wallSeconds, double simulatedSeconds);
