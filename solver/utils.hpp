#pragma once

#include "common/utils.hpp"

#include <fstream>
#include <istream>
#include <string>

/// File-name and run-log helpers of the flow solver.
namespace utils {

/// The text before the last '.' anywhere in `path`; `path` whole when it has none.
std::string removeExtension(const std::string& path);
/// The text after the last '.'; "" when there is none.
std::string getExtension(const std::string& path);
/// Renames `path` to removeExtension(path) + "_old." + getExtension(path).
/// Returns whether the rename succeeded.
bool renameOldFile(const std::string& path);
/// Writes `text` to the console (flushed) unless -nodisplay was given, then to `log`.
void WriteAndDisplay(std::ofstream& log, const std::string& text);
/// Writes a line of 49 '=' characters, flushed, to `log`.
void printDelimitator(std::ofstream& log);

/// After a failed read from `in`: "the file ends", or "read \"<token>\"" with the token that did
/// not read as expected (the stream is cleared and the token consumed).
std::string whatWasRead(std::istream& in);

/// Reads one token as a whole decimal integer ("12.0" and "3x" do not read as integers). On
/// failure `seen` tells what was met: the end of the file, or the token.
bool readInteger(std::istream& in, int& value, std::string& seen);

/// The count that opens a counted file whose records hold at least `tokens` tokens each: stops
/// naming `fileName` when it does not read as an integer, is negative, or is more than the rest
/// of the file can hold.
int readCount(std::istream& in, const std::string& fileName, const std::string& what, int tokens);

/// One value of type T of `record` in `file`; stops with "Error: <file>, <record>: expected
/// <what>, <what was read><note>" when it does not read.
template <class T>
T readToken(std::istream& in, const std::string& file, const std::string& record,
            const std::string& what, const std::string& note = "") {
  T value{};
  if (!(in >> value)) {
    stopRun("Error: " + file + ", " + record + ": expected " + what + ", " + whatWasRead(in) +
            note + "\n");
  }
  return value;
}

/// A count of `record` in `file`, read as readToken<int> does; stops with "Error: <file>,
/// <record>: <what> <n> is negative<note>" when it is below 0.
int readNonNegative(std::istream& in, const std::string& file, const std::string& record,
                    const std::string& what, const std::string& note = "");

} // namespace utils
