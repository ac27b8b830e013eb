/*
 * Formats a hydraulic vector for text output; the sediment components hs, qsx and qsy are not
 * written.
 */
#include "solver/HydraulicVariableSWE.hpp"

std::ostream& operator<<(std::ostream& os, const HydraulicVariableSWE& v) {
  os << v.h << "\t" << v.qx << "\t" << v.qy << "\t";
  return os;
}
