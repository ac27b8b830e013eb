#include "solver/interfaces/SedimentLayerBudget.hpp"

#include "solver/Constants.hpp"
#include "solver/Parallel.hpp"
#include "solver/interfaces/GenericInterface.hpp"
#include "solver/interfaces/SedBCDischarge.hpp"
#include "solver/interfaces/SedBCTransmissive.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

std::vector<ComputationalCell*>& candidates() {
  static std::vector<ComputationalCell*> list;
  return list;
}

Lock& candidatesLock() {
  static Lock lock;
  return lock;
}

// The layer flux through `face` along its normal, times its length: what the flux loop of this
// step subtracted from leftCell's accumulator and added to rightCell's. An interface whose cells
// are all dry applied nothing (a discharge boundary excepted, whose vector is always applied)
// and still holds the vector of an earlier evaluation.
double layerFlux(GenericInterface& face) {
  const bool wet = face.leftCell->UVal().h > Constants::ZERO_DEPTH ||
                   (face.rightCell != nullptr && face.rightCell->UVal().h > Constants::ZERO_DEPTH);
  if (auto* interior = dynamic_cast<SedFluxCLHLLC*>(&face)) {
    return wet ? interior->fluxL.hs : 0.0;
  }
  if (dynamic_cast<SedBCDischarge*>(&face) != nullptr) {
    return face.flux.hs;
  }
  return wet ? face.flux.hs : 0.0; // boundaries keep their vector in `flux`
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

// The layer flux of `face` that leaves `cell` (0 when it enters it or is 0).
double outgoing(const ComputationalCell* cell, double F, const GenericInterface& face) {
  if (face.leftCell == cell) {
    return F > 0.0 ? F : 0.0;
  }
  return F < 0.0 ? -F : 0.0;
}

} // namespace

void SedimentLayerBudget::addCandidate(ComputationalCell& cell) {
  candidatesLock().acquire();
  candidates().push_back(&cell);
  candidatesLock().release();
}

void SedimentLayerBudget::clear() { candidates().clear(); }

void SedimentLayerBudget::limit() {
  std::vector<ComputationalCell*>& list = candidates();
  if (list.empty()) {
    return;
  }
  std::sort(list.begin(), list.end(), [](const ComputationalCell* a, const ComputationalCell* b) {
    return a->id != b->id ? a->id < b->id : std::less<const ComputationalCell*>{}(a, b);
  });
  list.erase(std::unique(list.begin(), list.end()), list.end());

  const double dt = Globals::dt;
  for (ComputationalCell* cell : list) {
    // An interface carries layer out of one side only, so each flux is scaled at most once,
    // by its donor, and a donor's own outgoing fluxes are never changed by another cell.
    double out = 0.0;
    for (int i = 0; i < cell->nInterfaces; ++i) {
      if (cell->interfaces[i] != nullptr) {
        GenericInterface& face = *cell->interfaces[i];
        out += outgoing(cell, layerFlux(face), face);
      }
    }
    const double volume = dt * out;
    const double hs = cell->U.hs;
    const double held = (hs > 0.0 ? hs : 0.0) * cell->area;
    if (!(volume > held)) {
      continue;
    }
    const double r = held / volume;
    for (int i = 0; i < cell->nInterfaces; ++i) {
      if (cell->interfaces[i] == nullptr) {
        continue;
      }
      GenericInterface& face = *cell->interfaces[i];
      const double F = layerFlux(face);
      if (outgoing(cell, F, face) == 0.0) {
        continue;
      }
      const double scaled = F * r;
      const double correction = F - scaled;
      setLayerFlux(face, scaled, r);
      face.leftCell->fluxBalance.hs += correction;
      if (face.rightCell != nullptr) {
        face.rightCell->fluxBalance.hs -= correction;
      }
    }
  }
  list.clear();
}
