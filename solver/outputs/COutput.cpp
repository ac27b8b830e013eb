#include "solver/outputs/COutput.hpp"

#include "solver/Globals.hpp"

void COutput::Write(std::ofstream& out, ComputationalCell** cells, int count, double time,
                    HydraulicVariableSWE* buffer) {
  // The copy must be complete before the solver may change any cell: only then is the
  // semaphore handed back.
  for (int i = 0; i < count; ++i) {
    buffer[i] = cells[i]->U;
  }
  Mutex::gauge.release();

  out << time << "\t";
  for (int i = 0; i < count; ++i) {
    out << buffer[i].h << "\t" << buffer[i].qx << "\t" << buffer[i].qy << "\t"
        << "\t";
  }
  out << "\n";
  // Flushed row by row: a run that stops keeps every row written so far.
  out.flush();
  Thread::state_gauge.store(0);
}
