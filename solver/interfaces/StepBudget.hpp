#pragma once

#include "solver/ComputationalCell.hpp"
#include "solver/HydraulicVariableSWE.hpp"
#include "solver/Parallel.hpp"
#include "solver/interfaces/GenericInterface.hpp"

#include <vector>

/// What the budgets of a flow step (WaterBudget, SedimentLayerBudget) share: the list of the
/// cells that the flux loop notes as possibly giving away more than they hold, and the flux
/// vectors that each interface applied in the step.
namespace StepBudget {

/// Cells noted from the parallel flux loop; read after it, outside any parallel region.
class Candidates {
public:
  /// Thread-safe.
  void add(ComputationalCell& cell) {
    lock.acquire();
    cells.push_back(&cell);
    lock.release();
  }
  bool empty() const { return cells.empty(); }
  /// The cells noted, each once, in index order (cells of one index, which only separate
  /// models can have, in address order): an order independent of the threads that noted them.
  std::vector<ComputationalCell*>& inIndexOrder();
  void clear() { cells.clear(); }

private:
  std::vector<ComputationalCell*> cells;
  Lock lock;
};

/// The flux vectors an interface applied in the current flow step: `left` was subtracted from
/// leftCell's accumulator, `right` added to rightCell's (null on a boundary). Both are null
/// when the interface applied nothing: an interior flux between two dry cells, a wall or a
/// transmissive boundary at a dry cell (their vectors still hold an earlier evaluation). An
/// imposed discharge or level applies its vector at a dry cell too. Valid between the flux loop
/// and the cell updates, while the cell states are those the fluxes were computed from.
struct Applied {
  HydraulicVariableSWE* left = nullptr;
  HydraulicVariableSWE* right = nullptr;
};
Applied applied(GenericInterface& face);

/// Calls visit(face, applied) for every interface of `cell`, in the cell's own order, whose
/// applied flux carries the component `part` (h for the water, hs for the sediment layer) out of
/// `cell`: out of its first cell along the normal, out of its second cell against it. Both
/// vectors of an interior flux carry the same mass and layer flux, so `applied.left` tells.
template <class Visit>
void forEachOutgoing(ComputationalCell& cell, double HydraulicVariableSWE::*part, Visit visit) {
  for (int i = 0; i < cell.nInterfaces; ++i) {
    GenericInterface* face = cell.interfaces[i];
    if (face == nullptr) {
      continue;
    }
    const Applied flux = applied(*face);
    if (flux.left == nullptr) {
      continue;
    }
    const double F = (*flux.left).*part;
    if (face->leftCell == &cell ? F > 0.0 : F < 0.0) {
      visit(*face, flux);
    }
  }
}

} // namespace StepBudget
