#pragma once

#include "common/utils.hpp"

#include <fstream>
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

} // namespace utils
