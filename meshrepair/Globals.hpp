#pragma once

/// Process-wide switches of the mesh repair tool.
namespace Globals {

/// True at start; false when the command line holds "-nodisplay". Gates only the warnings of
/// utils::LOG_WARNING and the confirmations printed after each file is written.
extern bool display;

} // namespace Globals
