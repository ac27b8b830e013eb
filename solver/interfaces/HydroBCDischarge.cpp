/*
 * Evaluates the imposed-discharge boundary on its one cell. A dry cell gets only the mass term, a
 * wet cell the corrected momentum fluxes, and both are subtracted from it.
 */
#include "solver/interfaces/HydroBCDischarge.hpp"

HydroBCDischarge::HydroBCDischarge(ComputationalCell& cell, MeshNode& node1, MeshNode& node2,
                                   double Q_)
    : Q(Q_) {
  leftCell = &cell;
  setEdge(node1, node2);
}

void HydroBCDischarge::Flux() {
  hL = leftCell->UVal().h;
  // The negated test sends a NaN depth down the dry path as well.
  if (!(hL > Constants::ZERO_DEPTH)) {
    Fh = dryImposedDischarge(Q);
    Fqn = 0.0;
    Fqt = 0.0;
    buildFluxVector(flux, Fh, Fqn, Fqt);
    subtractFromLeft(flux);
    return;
  }
  readLeftState();
  imposedDischargeFluxes(Q, Qt);

  buildFluxVector(flux, Fh, Fqn, Fqt);
  subtractFromLeft(flux);
}
