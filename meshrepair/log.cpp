/*
 * Prints optional warnings, silenced by the -nodisplay option through Globals::display.
 */
#include "meshrepair/log.hpp"

#include "meshrepair/Globals.hpp"

#include <iostream>

namespace utils {

void LOG_WARNING(const std::string& text) {
  if (Globals::display) {
    std::cerr << "--- WARNING: " << text << std::endl;
  }
}

} // namespace utils
