/*
 * Evaluates the free-outflow boundary of the sediment model on its one cell. The water fluxes are
 * transmissive, and a layer flux is added: the cell's normal bed load plus its layer swept out at
 * the outgoing wave speed. Any layer leaving is noted in the donor budget.
 */
#include "solver/interfaces/SedBCTransmissive.hpp"

#include "solver/Globals.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"
#include "solver/interfaces/SedimentLayerBudget.hpp"

#include <algorithm>

SedBCTransmissive::SedBCTransmissive(ComputationalCell& cell, MeshNode& node1, MeshNode& node2) {
  leftCell = &cell;
  setEdge(node1, node2);
}

SedBCTransmissive::~SedBCTransmissive() = default;

void SedBCTransmissive::Flux() {
  const double p = Globals_Sed::g_sedimentsPorosity;

  hL = leftCell->UVal().h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    return;
  }
  readLeftState();
  qsxL = leftU->qsx;
  qsyL = leftU->qsy;
  qsnL = qsxL * normal.x + qsyL * normal.y;

  // Slowest wave of the coupled water/bed system (as in SedFluxCLHLLC).
  lambda = SedFluxCLHLLC::bedLoadSpread(hL, vnL, cL, leftCell->dqsdh, p);
  // When flowing out, the slowest wave is half of vn - c - lambda; when flowing in, it is plain vn
  // - c.
  if (vnL >= 0.0) {
    S1 = 0.5 * ((vnL - cL) - lambda);
  } else {
    S1 = vnL - cL;
  }
  Smin = std::min(S1, 0.0);

  transmissiveFluxes(hc);
  // Because zbr - zb = -hs and Smin <= 0, the first term is hs |Smin| and carries layer outward.
  Fhs = ((leftCell->zbr - leftCell->zb) * Smin + qsnL) / (1.0 - p);
  // No layer leaves a cell that has none.
  if (Fhs > 0.0 && leftU->hs <= Constants::ZERO_DEPTH) {
    Fhs = 0.0;
  }

  buildFluxVector(flux, Fh, Fqn, Fqt, Fhs);
  subtractFromLeft(flux);
  if (flux.hs > 0.0) {
    SedimentLayerBudget::noteDonor(*leftCell, flux.hs);
  }
}
