#pragma once

#include "common/InputParser.hpp"

#include <ctime>
#include <string>

/// Reads the command line: the data file name after -f (asked for on the console when absent)
/// and the -nodisplay switch. Sets ::dataFile and Globals::displayMessage.
void parseInputs(InputParser parser);

/// Starts the run log "log.txt" of the working directory, held in memory until the set-up knows
/// the inputs of the run (RunLog). A data file that is that very log stops the run first, and
/// nothing is written to it.
void holdRunLog();
/// Writes the start-up banner to the run log.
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
