#pragma once

#include <fstream>
#include <string>

/// Helpers shared by the flow solver and the mesh repair tool.
namespace utils {

/// The part of `path` before its last '/' or '\'; the whole path when it has neither.
/// "/c.txt" gives "".
std::string getPath(const std::string& path);

/// Opens `path` for reading. When that fails, stops the program with
/// "Fatal error. Impossible to open file <path>." on the error stream.
std::ifstream open_input_file(const std::string& path);

/// Called by stopRun before the process exits: the program registers here what must happen
/// on every stop (joining writer threads, closing the run log). A hook may also throw, to
/// unwind the stop instead of ending the process (a driver that runs the readers many times in
/// one process, such as a fuzz target, catches it); stopRun then leaves as that exception.
using StopHook = void (*)();
void setStopHook(StopHook hook);

/// The one way a program ends on a fatal condition: writes `message` as it stands on the
/// error stream (flushed), runs the registered hook, and exits with status -1.
/// A second thread that stops while the first is stopping waits for the process to end.
[[noreturn]] void stopRun(const std::string& message);

} // namespace utils
