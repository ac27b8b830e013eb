#include "common/utils.hpp"

#include <cstdlib>
#include <iostream>
#include <mutex>

namespace utils {

std::string getPath(const std::string& path) {
  const auto pos = path.find_last_of("/\\");
  if (pos == std::string::npos) {
    return path;
  }
  return path.substr(0, pos);
}

std::ifstream open_input_file(const std::string& path) {
  std::ifstream in(path);
  if (in.fail()) {
    stopRun("Fatal error. Impossible to open file " + path + ".\n");
  }
  return in;
}

namespace {
StopHook& stopHook() {
  static StopHook hook = nullptr;
  return hook;
}
} // namespace

void setStopHook(StopHook hook) { stopHook() = hook; }

void stopRun(const std::string& message) {
  // Only the first stopping thread proceeds; the lock is never released, except when the hook
  // throws and the stop unwinds.
  static std::mutex stopping;
  std::unique_lock<std::mutex> lock(stopping);
  std::cout.flush();
  std::cerr << message;
  std::cerr.flush();
  if (stopHook() != nullptr) {
    stopHook()();
  }
  lock.release();
  std::exit(-1);
}

} // namespace utils
