#pragma once

// Shared pieces of the fuzz targets: a scratch folder of the process, the stop turned into an
// exception, and the console streams captured so that every stop's message can be checked.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace fuzzsupport {

/// Thrown by the stop hook that install() registers: utils::stopRun leaves as this exception
/// instead of ending the process. Deliberately not a std::exception, so that no handler of the
/// code under test can swallow it.
struct Stopped {};

/// Creates the scratch folder (once), makes it the working directory, registers the throwing
/// stop hook and routes std::cout to nowhere and std::cerr to a buffer. Call it first, from
/// LLVMFuzzerInitialize.
void install();

/// The scratch folder, without a trailing '/'.
const std::string& scratch();

/// Writes `size` bytes at `data` to `name` in the scratch folder and returns its path. With
/// `flattenPaths`, every '/' and '\' of the bytes becomes '_', so that a file name read from the
/// file can only name a file of the scratch folder.
std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size,
                       bool flattenPaths = false);
/// Writes `text` to `name` in the scratch folder and returns its path.
std::string writeText(const std::string& name, const std::string& text);

/// What the error stream received since the last readsOrStops began.
std::string errorText();
void clearErrorText();
/// Writes `what` on the real error stream and aborts: the fuzzer reports the input.
[[noreturn]] void fail(const std::string& what);

/// Checks the message of a stop: present, and naming `fileName` unless it contains one of the
/// program's fixed messages `unnamedOk` that name no file. Fails otherwise.
void checkStopMessage(const std::string& fileName, std::initializer_list<const char*> unnamedOk);

/// Runs `read` with the error stream emptied first. Returns true when it returned and false when
/// it stopped through utils::stopRun with a message that passes checkStopMessage. Any other
/// exception escapes and the fuzzer reports it.
template <class Read>
bool readsOrStops(const std::string& fileName, Read&& read,
                  std::initializer_list<const char*> unnamedOk = {}) {
  clearErrorText();
  try {
    read();
  } catch (const Stopped&) {
    checkStopMessage(fileName, unnamedOk);
    return false;
  }
  return true;
}

} // namespace fuzzsupport
