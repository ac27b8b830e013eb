#pragma once

#include "solver/SetupChecks.hpp"

#include <functional>
#include <string>
#include <vector>

/// The run log "log.txt" of the working directory, written through Globals::spyFile.
///
/// Creating the log truncates whatever file has its name, so it is created only once the inputs
/// of the run are known and none of them is that file. From hold() until create(), what is
/// written to Globals::spyFile is held in memory (the console copies of utils::WriteAndDisplay
/// appear at once, as always); create() compares the log with every input (utils::sameFile),
/// creates it and writes what was held, so that the file holds the same bytes as if it had been
/// open from the start. An input that is the log stops the run naming it, and the log is not
/// written: that input is left as it was.
///
/// A stop before create() still writes everything logged so far to the log, unless the log is one
/// of the inputs known at that moment. A log that cannot be created is warned about on the error
/// stream and the run goes on without it; a log that cannot be written in full (a full disk) is
/// reported on the error stream when it is closed, and the run then ends with status -1.
///
/// Before hold() (the solver's own tests), Globals::spyFile is used as it stands and only close()
/// acts.
namespace RunLog {

/// The name of the run log, in the working directory.
inline constexpr const char* kName = "log.txt";

/// From now on holds what is written to Globals::spyFile in memory, for the log `path`.
void hold(const std::string& path = kName);

/// Where the inputs of the run known so far are found (the data file at first, then what the
/// set-up has read of it): `inputs` is asked at every check and at a stop while the log is held.
/// Not kept unless the log is held.
void knowInputs(std::function<std::vector<SetupChecks::RunFile>()> inputs);

/// While the log is held: stops the run when the log is one of the inputs known so far, with
/// "Error: the <role> <path> <note> is the run log log.txt of the working folder, which the run
/// would overwrite; give the <role> another name". The log is then not written.
void checkInputs();

/// While the log is held: checkInputs, then creates the log, writes what was held and sends every
/// later text there. Once done, the inputs are no longer asked for.
void create();

/// Ends the log, at the end of a run or at a stop: a log still held is created first, unless it
/// is one of the inputs known so far; then it is flushed and closed. Returns false, after
/// "Error: cannot write the run log <path>" on the error stream, when a write or the close
/// failed.
bool close();

} // namespace RunLog
