#pragma once

#include "solver/ComputationalCell.hpp"
#include "solver/HydraulicVariableSWE.hpp"

#include <fstream>

/// Formats one row of the gauge results file. It holds no data; the one process-wide instance
/// is Globals::myOutput, used by the gauge writer thread.
class COutput {
public:
  /// Copies the states of the gauge cells into `buffer`, releases Mutex::gauge, writes the row
  /// "time\t" then "h\tqx\tqy\t\t" per gauge and "\n", and sets Thread::state_gauge to 0.
  void Write(std::ofstream& out, ComputationalCell** cells, int count, double time,
             HydraulicVariableSWE* buffer);
};
