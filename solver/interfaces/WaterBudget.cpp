/*
 * Limits the water a cell gives away in one step. After the flux loop, the noted candidates are
 * checked in index order. Each overdrawing cell's outgoing applied vectors are scaled by theta,
 * and the part removed is handed back to the accumulators from which it had been taken or to which
 * it had been added.
 */
#include "solver/interfaces/WaterBudget.hpp"

#include "solver/interfaces/GenericInterface.hpp"
#include "solver/interfaces/StepBudget.hpp"

namespace {

StepBudget::Candidates& candidates() {
  static StepBudget::Candidates list;
  return list;
}

// v's water components (h, qx, qy) times theta; what v held beyond them is returned in `cut`.
void scaleWater(HydraulicVariableSWE& v, double theta, HydraulicVariableSWE& cut) {
  const double h = v.h * theta;
  const double qx = v.qx * theta;
  const double qy = v.qy * theta;
  // cut is filled before v is overwritten on the next line, since it needs the unscaled values.
  cut.set_values(v.h - h, v.qx - qx, v.qy - qy);
  v.set_values(h, qx, qy);
}

} // namespace

void WaterBudget::addCandidate(ComputationalCell& cell) { candidates().add(cell); }

void WaterBudget::clear() { candidates().clear(); }

void WaterBudget::limit() {
  if (candidates().empty()) {
    return;
  }
  const double dt = Globals::dt;
  for (ComputationalCell* cell : candidates().inIndexOrder()) {
    const double outgoing = dt * cell->outflow;
    const double inCell = held(*cell);
    // The negated test also skips a NaN outgoing volume.
    if (!(outgoing > inCell)) {
      continue;
    }
    // For example, a cell holding 2 m3 that would send out 5 m3 gets theta = 0.4, so exactly 2 m3
    // leaves.
    const double theta = inCell / outgoing;
    cell->drained = true;
    StepBudget::forEachOutgoing(
        *cell, &HydraulicVariableSWE::h,
        [theta](GenericInterface& face, const StepBudget::Applied& applied) {
          HydraulicVariableSWE cut;
          scaleWater(*applied.left, theta, cut);
          face.leftCell->fluxBalance += cut; // it had been subtracted whole
          if (applied.right != nullptr) {
            scaleWater(*applied.right, theta, cut);
            face.rightCell->fluxBalance -= cut; // it had been added whole
          }
        });
  }
  candidates().clear();
}
