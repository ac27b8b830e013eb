#pragma once

#include "common/utils.hpp"

#include <cstddef>
#include <fstream>
#include <istream>
#include <string>
#include <type_traits>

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

/// After a failed read from `in`: "the file ends", or "read " and the token that did not read as
/// expected, as utils::quoted shows it (the stream is cleared and the token consumed).
std::string whatWasRead(std::istream& in);

/// Reads one token as a whole decimal integer ("12.0" and "3x" do not read as integers). On
/// failure `seen` tells what was met: the end of the file, or the token (utils::quoted).
bool readInteger(std::istream& in, int& value, std::string& seen);

/// Reads one token as a whole finite decimal number, with the value that stream input of a
/// double gives it. A token that stream input would read only in part ("0,03", "1.5abc",
/// "0x3"), that it does not read ("nan", "inf") or that lies beyond the range of a double
/// ("1e400") does not read. On failure `seen` tells what was met: the end of the file, or the
/// token (utils::quoted).
bool readDouble(std::istream& in, double& value, std::string& seen);

/// Whether room for `count` records of `in` can be made before they are read: the count is at
/// most kCountReadFirst, or `in` is a file whose size checkCountFits held the count against.
/// Otherwise (a pipe, a FIFO, a device) the records are to be kept in storage that grows as
/// they arrive, so that a count far beyond what the input holds costs no memory.
bool roomKnown(std::istream& in, long long count);

/// The records to make room for at first when room for all of them cannot be made before they
/// are read; the room then doubles as they arrive.
constexpr int kFirstRoom = 1 << 16;

/// The room to make at first for `count` records of `in`: all of them when roomKnown, else at
/// most kFirstRoom.
std::size_t firstRoom(std::istream& in, long long count);

/// The count that opens a counted file whose records hold at least `tokens` tokens each: stops
/// naming `fileName` when it does not read as an integer, is negative, or is more than the rest
/// of the file can hold.
int readCount(std::istream& in, const std::string& fileName, const std::string& what, int tokens);

/// One value of type T of `record` in `file`; stops with "Error: <file>, <record>: expected
/// <what>, <what was read><note>" when it does not read.
/// Numbers are read whole, as readDouble and readInteger read them.
template <class T>
T readToken(std::istream& in, const std::string& file, const std::string& record,
            const std::string& what, const std::string& note = "") {
  T value{};
  std::string seen;
  bool read = false;
  if constexpr (std::is_same_v<T, double>) {
    read = readDouble(in, value, seen);
  } else if constexpr (std::is_same_v<T, int>) {
    read = readInteger(in, value, seen);
  } else {
    read = static_cast<bool>(in >> value);
    if (!read) {
      seen = whatWasRead(in);
    }
  }
  if (!read) {
    stopRun("Error: " + file + ", " + record + ": expected " + what + ", " + seen + note + "\n");
  }
  return value;
}

/// The end of a message about `index`, an index outside 0..count-1: "<index> is out of range
/// (0..<count - 1>)", or, when there is nothing to index (count 0), "<index> does not exist: "
/// followed by `none` (such as "the cells file holds no cells") instead of an empty range.
std::string outOfRange(int index, int count, const std::string& none);

/// A count of `record` in `file`, read as readToken<int> does; stops with "Error: <file>,
/// <record>: <what> <n> is negative<note>" when it is below 0.
int readNonNegative(std::istream& in, const std::string& file, const std::string& record,
                    const std::string& what, const std::string& note = "");

} // namespace utils
