#include "solver/interfaces/SedimentLayerBudget.hpp"

#include "solver/interfaces/GenericInterface.hpp"
#include "solver/interfaces/SedBCDischarge.hpp"
#include "solver/interfaces/SedBCTransmissive.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"
#include "solver/interfaces/StepBudget.hpp"

#include <cmath>

namespace {

StepBudget::Candidates& candidates() {
  static StepBudget::Candidates list;
  return list;
}

// The cells whose outgoing layer fluxes limit() scaled in the current step, in index order.
std::vector<ComputationalCell*>& drained() {
  static std::vector<ComputationalCell*> list;
  return list;
}

// Replaces the layer flux of `face` by `scaled`, r times the flux of the loop.
void setLayerFlux(GenericInterface& face, double scaled, double r) {
  if (auto* interior = dynamic_cast<SedFluxCLHLLC*>(&face)) {
    interior->fluxL.hs = scaled;
    interior->fluxR.hs = scaled;
    interior->Fhs = interior->Fhs * r;
  } else if (auto* open = dynamic_cast<SedBCTransmissive*>(&face)) {
    open->flux.hs = scaled;
    open->Fhs = open->Fhs * r;
  } else if (auto* imposed = dynamic_cast<SedBCDischarge*>(&face)) {
    imposed->flux.hs = scaled;
    imposed->Fhs = imposed->Fhs * r;
  } else {
    face.flux.hs = scaled;
  }
}

} // namespace

void SedimentLayerBudget::addCandidate(ComputationalCell& cell) { candidates().add(cell); }

void SedimentLayerBudget::clear() {
  candidates().clear();
  drained().clear();
}

void SedimentLayerBudget::settle() {
  for (ComputationalCell* cell : drained()) {
    if (cell->U.hs < 0.0) {
      // It gave its whole layer: a layer below 0 is the rounding of its update. The bed and
      // the surface follow the layer of 0, as the update would have set them.
      cell->set_hs(0.0);
    }
  }
  drained().clear();
}

void SedimentLayerBudget::limit() {
  if (candidates().empty()) {
    return;
  }
  const double dt = Globals::dt;
  for (ComputationalCell* cell : candidates().inIndexOrder()) {
    // An interface carries layer out of one side only, so each flux is scaled at most once,
    // by its donor, and a donor's own outgoing fluxes are never changed by another cell.
    double out = 0.0;
    StepBudget::forEachOutgoing(*cell, &HydraulicVariableSWE::hs,
                                [&out](GenericInterface&, const StepBudget::Applied& applied) {
                                  out += std::fabs(applied.left->hs);
                                });
    const double volume = dt * out;
    const double hs = cell->U.hs;
    const double held = (hs > 0.0 ? hs : 0.0) * cell->area;
    if (!(volume > held)) {
      continue;
    }
    const double r = held / volume;
    drained().push_back(cell);
    StepBudget::forEachOutgoing(*cell, &HydraulicVariableSWE::hs,
                                [r](GenericInterface& face, const StepBudget::Applied& applied) {
                                  const double F = applied.left->hs;
                                  const double scaled = F * r;
                                  const double correction = F - scaled;
                                  setLayerFlux(face, scaled, r);
                                  face.leftCell->fluxBalance.hs += correction;
                                  if (face.rightCell != nullptr) {
                                    face.rightCell->fluxBalance.hs -= correction;
                                  }
                                });
  }
  candidates().clear();
}
