/*
 * Helpers shared by every reader: path and message formatting, the opening of input files, the
 * comparison of two file names, a check of a count against the size of its file, and the single
 * fatal stop. Each failure found here ends in stopRun. stopRun writes the message and runs the
 * hook that setStopHook registered. Then it exits, unless the hook throws.
 */
#include "common/utils.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace utils {

std::string getPath(const std::string& path) {
  // Both separators are searched, so "a/b\\c.txt" gives "a/b" and "dir/x.txt" gives "dir".
  const auto pos = path.find_last_of("/\\");
  if (pos == std::string::npos) {
    return path;
  }
  return path.substr(0, pos);
}

std::string quoted(const std::string& token, char quote) {
  static const char* const kHex = "0123456789ABCDEF";
  // A 41-byte token shows its first 40 bytes followed by "...", and the note gives its full length
  // of 41.
  const bool cut = token.size() > kQuotedBytes;
  const std::size_t shown = cut ? kQuotedBytes : token.size();
  std::string text(1, quote);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(token[i]);
    if (byte == '\0') {
      text += "\\0";
    } else if (byte == '\t') {
      text += "\\t";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\\' || byte == static_cast<unsigned char>(quote)) {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte < 0x20 || byte > 0x7E) {
      text += "\\x";
      // The high and low halves of the byte pick two hex digits: 0x1B gives "\x1B".
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += static_cast<char>(byte);
    }
  }
  if (cut) {
    text += "...";
  }
  text += quote;

  std::string notes;
  if (cut) {
    notes = std::to_string(token.size()) + " bytes";
  }
  // rfind with start 0 can only match at position 0, so this is a prefix test on the whole token,
  // not on the part shown.
  const auto startsWith = [&token](const char* mark) { return token.rfind(mark, 0) == 0; };
  const char* bom = nullptr;
  if (startsWith("\xEF\xBB\xBF")) {
    bom = "UTF-8";
  } else if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
    bom = "UTF-16";
  }
  if (bom != nullptr) {
    // When both notes apply, the length comes first and the two are joined by "; ".
    notes += std::string(notes.empty() ? "" : "; ") + "it begins with a " + bom +
             " byte-order mark; save the file without one";
  }
  if (!notes.empty()) {
    text += " (" + notes + ")";
  }
  return text;
}

std::ifstream open_input_file(const std::string& path) {
  std::ifstream in(path);
  // The directory test comes after the open, because opening a directory succeeds.
  if (in.fail() || isDirectory(path)) {
    stopRun("Fatal error. Impossible to open file " + path + ".\n");
  }
  return in;
}

bool isDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

FileIdentity identify(const std::string& path) {
  namespace fs = std::filesystem;
  FileIdentity identity{path, {}, false};
  std::error_code error;
  identity.exists = fs::exists(path, error);
  const fs::path absolute = fs::absolute(path, error);
  // If the path cannot be made absolute, the given path, lexically normalised, is used as the key.
  if (error) {
    identity.key = fs::path(path).lexically_normal();
    return identity;
  }
  // weakly_canonical resolves links only in the part that exists. If it fails, the absolute path
  // stands as the key.
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  identity.key = error ? absolute.lexically_normal() : resolved.lexically_normal();
  return identity;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.key == b.key) {
    return true;
  }
  std::error_code error;
  // equivalent is only asked when both files exist; any error it reports counts as "not the same".
  return a.exists && b.exists && std::filesystem::equivalent(a.path, b.path, error);
}

bool sameFile(const std::string& a, const std::string& b) {
  return sameFile(identify(a), identify(b));
}

void checkCountFits(std::istream& in, const std::string& where, const std::string& what,
                    long long count, int tokens) {
  if (count <= kCountReadFirst || tokens <= 0 || in.fail()) {
    return;
  }
  long long rest = 0;
  // At end of file, rest stays 0, so any count above kCountReadFirst stops.
  if (!in.eof()) {
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1)) {
      // A stream that cannot tell its position is left readable and unchecked.
      in.clear(in.rdstate() & ~std::ios::failbit);
      return;
    }
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    // The failbit is cleared before seeking back, so that a failed seek to the end does not stop
    // the reading.
    in.clear(in.rdstate() & ~std::ios::failbit);
    in.seekg(here);
    if (end == std::istream::pos_type(-1)) {
      return;
    }
    rest = static_cast<long long>(end - here);
  }
  // n records of k tokens take at least 2 k n - 1 characters: the last token may end the file.
  const long long most = (rest + 1) / (2LL * tokens);
  if (count > most) {
    stopRun("Error: " + where + ": " + what + " " + std::to_string(count) +
            " is more than the rest of the file can hold (at most " + std::to_string(most) + ")\n");
  }
}

namespace {
// A function-local static, so the hook exists before any stop, whatever the order of static
// initialisation.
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
  // Standard output is flushed first, so what it already holds appears before the message.
  std::cout.flush();
  std::cerr << message;
  std::cerr.flush();
  if (stopHook() != nullptr) {
    stopHook()();
  }
  // release gives up ownership but leaves the mutex locked, so a later stopping thread keeps
  // waiting while exit runs.
  lock.release();
  std::exit(-1);
}

} // namespace utils
