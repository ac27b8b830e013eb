/*
 * Gives the fuzz targets one scratch folder per process and a captured console. install runs once:
 * it creates the folder and makes it the working directory, registers a stop hook that throws
 * Stopped, discards std::cout and sends std::cerr into a buffer. Inputs are written into the
 * folder by writeInput and writeText. After a stop, checkStopMessage reads the buffer through
 * errorText. fail bypasses the capture through stdio and aborts.
 */
#include "fuzz/FuzzSupport.hpp"

#include "common/utils.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace fuzzsupport {

namespace {

std::string& scratchPath() {
  static std::string path;
  return path;
}

std::ostringstream& errorBuffer() {
  static std::ostringstream buffer;
  return buffer;
}

// Swallows everything written to it.
class NullBuffer : public std::streambuf {
protected:
  // Returning anything but EOF tells the stream that the write succeeded, so std::cout never
  // enters a failed state.
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char* /*s*/, std::streamsize n) override { return n; }
};

void throwStop() { throw Stopped{}; }

// Removes the scratch folder when the fuzzer ends normally (after leaving it: it is the working
// directory). A crash keeps its input under the artifact prefix, not here.
void removeScratch() {
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::temp_directory_path(ec), ec);
  std::filesystem::remove_all(scratchPath(), ec);
}

} // namespace

void install() {
  // A non-empty path means install already ran; a second call changes nothing.
  if (!scratchPath().empty()) {
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick_fuzz.XXXXXX").string();
  // mkdtemp replaces the six X characters in the buffer itself, so pattern then holds the created
  // folder's name.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  scratchPath() = pattern;
  std::atexit(&removeScratch);
  std::filesystem::current_path(pattern);
  utils::setStopHook(&throwStop);
  // Static, because std::cout keeps pointing to this buffer after install returns.
  static NullBuffer nowhere;
  std::cout.rdbuf(&nowhere);
  std::cerr.rdbuf(errorBuffer().rdbuf());
}

const std::string& scratch() { return scratchPath(); }

std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size,
                       bool flattenPaths) {
  // Copied, so flattening never writes into the fuzzer's own data.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (flattenPaths) {
    for (char& c : bytes) {
      if (c == '/' || c == '\\') {
        c = '_';
      }
    }
  }
  return writeText(name, bytes);
}

std::string writeText(const std::string& name, const std::string& text) {
  const std::string path = scratchPath() + "/" + name;
  // Binary and truncating, so the file holds exactly these bytes and nothing of the previous
  // input.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // Checked after close, so a failure to flush also counts.
  if (out.fail()) {
    fail("cannot write the scratch file " + path);
  }
  return path;
}

std::string errorText() { return errorBuffer().str(); }

void clearErrorText() {
  // str("") empties the captured text; clear() and the two stream clears reset error flags that an
  // earlier input left.
  errorBuffer().str("");
  errorBuffer().clear();
  std::cerr.clear();
  std::cout.clear();
}

void fail(const std::string& what) {
  // The real error stream: std::cerr is captured.
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void checkStopMessage(const std::string& fileName, std::initializer_list<const char*> unnamedOk) {
  const std::string text = errorText();
  if (text.empty()) {
    fail("a stop without a message (reading " + fileName + ")");
  }
  if (text.find(fileName) != std::string::npos) {
    return;
  }
  // A message that names no file passes only if it contains one of the given fixed texts.
  for (const char* fixed : unnamedOk) {
    if (text.find(fixed) != std::string::npos) {
      return;
    }
  }
  fail("the stop message does not name " + fileName + ":\n" + text);
}

} // namespace fuzzsupport
