#pragma once

#include "solver/utils.hpp"

#include <istream>
#include <sstream>
#include <string>

namespace outputs {

/// The measure interval of a gauge positions or sections file, in seconds, read from `record`
/// of `file`. 0 takes a measure in every pass; a negative interval stops the set-up with
/// "Error: <file>, <record>: the measure interval <value> is negative".
inline double readMeasureInterval(std::istream& in, const std::string& file,
                                  const std::string& record) {
  const double interval = utils::readToken<double>(in, file, record, "the measure interval");
  if (interval < 0.0) {
    std::ostringstream value;
    value << interval;
    utils::stopRun("Error: " + file + ", " + record + ": the measure interval " + value.str() +
                   " is negative (0 takes a measure in every pass)\n");
  }
  return interval;
}

} // namespace outputs
