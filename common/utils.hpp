#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>

/// Helpers shared by the flow solver and the mesh repair tool.
namespace utils {

/// The part of `path` before its last '/' or '\'; the whole path when it has neither.
/// "/c.txt" gives "".
std::string getPath(const std::string& path);

/// The most bytes of a token that a message shows; a longer token is cut there.
constexpr std::size_t kQuotedBytes = 40;

/// `token` as a message shows what was read: between two `quote` characters, each byte that is
/// not a printable ASCII character escaped (\0, \t, \n, \r, else \xHH, such as \xEF), and the
/// backslash and the quote character escaped with a backslash. A token longer than kQuotedBytes
/// is cut to its first kQuotedBytes bytes, followed by "..." and its length:
/// "1111...1111..." (10485760 bytes). A token that begins with a byte-order mark (UTF-8
/// \xEF\xBB\xBF, UTF-16 \xFF\xFE or \xFE\xFF), which editors put at the start of a file, is
/// said to: "\xEF\xBB\xBF3" (it begins with a UTF-8 byte-order mark; save the file without
/// one).
std::string quoted(const std::string& token, char quote = '"');

/// Opens `path` for reading. When that fails, or when `path` names a directory (which the
/// system would open but not read), stops the program with
/// "Fatal error. Impossible to open file <path>." on the error stream.
std::ifstream open_input_file(const std::string& path);

/// Whether `path` names a directory. A stream opens a directory without failing and then reads
/// nothing from it, so every reader of an input file refuses one as a file it cannot open.
bool isDirectory(const std::string& path);

/// A file as sameFile compares it: its path as given, the path that stands for it when files are
/// compared by name (made absolute, normalised and rid of symbolic links in the part that
/// exists), and whether it exists.
struct FileIdentity {
  std::string path;
  std::filesystem::path key;
  bool exists = false;
};
FileIdentity identify(const std::string& path);

/// Whether `a` and `b` name the same file: the same key, or one existing file reached both ways
/// (a hard link). Texts that differ can name one file ("out/../out/a.txt" and "out/a.txt", "./x"
/// and "x"); so can two names of which neither exists yet.
bool sameFile(const FileIdentity& a, const FileIdentity& b);
bool sameFile(const std::string& a, const std::string& b);

/// Stops the program when `count` is above kCountReadFirst and the rest of `in` is too short to
/// hold `count` records of at least `tokens` whitespace-separated tokens each (a token takes one
/// character and a separator at least): "Error: <where>: <what> <count> is more than the rest of
/// the file can hold (at most <n>)". Called after a count is read and before room is made for its
/// records, so that a count far beyond the size of a small file is a clear stop instead of an
/// exhausted memory. A smaller count is left to the reading, which names the first record that
/// is missing. A stream whose size cannot be told (not a regular file) is not checked.
constexpr long long kCountReadFirst = 1 << 20;
void checkCountFits(std::istream& in, const std::string& where, const std::string& what,
                    long long count, int tokens);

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
