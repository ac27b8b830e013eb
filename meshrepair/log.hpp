#pragma once

#include <string>

namespace utils {

/// Writes "--- WARNING: ", `text` and a line end on the error stream while Globals::display is
/// true; writes nothing otherwise. A warning never stops the run.
void LOG_WARNING(const std::string& text);

} // namespace utils
