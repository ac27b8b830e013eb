/*
 * Evaluates the imposed-discharge boundary of the sediment model. The water fluxes are built as in
 * the hydraulic model, a sediment-layer flux is added, and the result is subtracted from the one
 * cell. Layer leaving the cell is noted in its donor budget.
 */
#include "solver/interfaces/SedBCDischarge.hpp"

#include "solver/Globals.hpp"
#include "solver/interfaces/SedimentLayerBudget.hpp"

SedBCDischarge::SedBCDischarge(ComputationalCell& cell, MeshNode& node1, MeshNode& node2, double Q_,
                               double Qs_)
    : Q(Q_), Qs(Qs_) {
  leftCell = &cell;
  setEdge(node1, node2);
}

SedBCDischarge::~SedBCDischarge() = default;

void SedBCDischarge::Flux() {
  const double p = Globals_Sed::g_sedimentsPorosity;

  hL = leftCell->UVal().h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    // Water only on a dry cell: no momentum, no sediment.
    Fh = dryImposedDischarge(Q);
    Fqn = 0.0;
    Fqt = 0.0;
    Fhs = 0.0;
    buildFluxVector(flux, Fh, Fqn, Fqt, Fhs);
    subtractFromLeft(flux);
    return;
  }

  readLeftState();
  imposedDischargeFluxes(Q, Qt);
  // Dividing by 1 - p turns a discharge of grains into a flux of porous layer thickness.
  Fhs = Qs / (1.0 - p);

  buildFluxVector(flux, Fh, Fqn, Fqt, Fhs);
  subtractFromLeft(flux);
  // Only layer leaving the cell (positive after scaling by length) is noted as donated.
  if (flux.hs > 0.0) {
    SedimentLayerBudget::noteDonor(*leftCell, flux.hs);
  }
}
