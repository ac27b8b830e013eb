/*
 * Implements two helpers that the water and layer budgets share. One puts the noted candidate
 * cells in an order that does not depend on threads. The other tells which flux vectors an
 * interface really applied in the step, so that a budget scales only what reached the
 * accumulators.
 */
#include "solver/interfaces/StepBudget.hpp"

#include "solver/Constants.hpp"
#include "solver/interfaces/GenericInterface.hpp"
#include "solver/interfaces/HydroBCDischarge.hpp"
#include "solver/interfaces/HydroBCWaterLevel.hpp"
#include "solver/interfaces/HydroFluxLHLLC.hpp"
#include "solver/interfaces/SedBCDischarge.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"

#include <algorithm>
#include <functional>

namespace StepBudget {

std::vector<ComputationalCell*>& Candidates::inIndexOrder() {
  // Sorting by id, and by address for equal ids, puts each cell that several interfaces noted next
  // to its copies, so unique on the next line keeps it once; the order does not depend on which
  // thread noted first.
  std::sort(cells.begin(), cells.end(), [](const ComputationalCell* a, const ComputationalCell* b) {
    return a->id != b->id ? a->id < b->id : std::less<const ComputationalCell*>{}(a, b);
  });
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

Applied applied(GenericInterface& face) {
  const auto wet = [](const ComputationalCell* cell) {
    return cell != nullptr && cell->U.h > Constants::ZERO_DEPTH;
  };
  // An interior flux applies both vectors once either side is wet. Between two dry cells it
  // applied nothing, and its vectors from an earlier evaluation must not be scaled.
  if (auto* interior = dynamic_cast<HydroFluxLHLLC*>(&face)) {
    if (wet(face.leftCell) || wet(face.rightCell)) {
      return {&interior->fluxL, &interior->fluxR};
    }
    return {};
  }
  if (auto* interior = dynamic_cast<SedFluxCLHLLC*>(&face)) {
    if (wet(face.leftCell) || wet(face.rightCell)) {
      return {&interior->fluxL, &interior->fluxR};
    }
    return {};
  }
  // Imposed values (the time series derive from the constant classes) apply at a dry cell too.
  if (dynamic_cast<HydroBCDischarge*>(&face) != nullptr ||
      dynamic_cast<HydroBCWaterLevel*>(&face) != nullptr ||
      dynamic_cast<SedBCDischarge*>(&face) != nullptr || wet(face.leftCell)) {
    // A boundary has no second cell, so only the left vector is given. A wall or transmissive
    // boundary at a dry cell falls through to the empty result.
    return {&face.flux, nullptr};
  }
  return {};
}

} // namespace StepBudget
