#include "meshrepair/Globals.hpp"

namespace Globals {

bool display = true;

} // namespace Globals
