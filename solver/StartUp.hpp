#pragma once

#include "common/InputParser.hpp"

/// Reads the command line: the data file name after -f (asked for on the console when absent)
/// and the -nodisplay switch. Sets ::dataFile and Globals::displayMessage.
void parseInputs(InputParser parser);

/// Opens the run log "log.txt" in the working directory (a warning on the error stream when it
/// cannot be created; the run goes on) and writes the start-up banner. A data file that is
/// that very log stops the run before the log is opened (and would be truncated).
void openRunLog();
void writeBanner();
