/*
 * Evaluates the free-outflow boundary on its one cell and subtracts the result. hc keeps the
 * critical depth of the last subcritical evaluation.
 */
#include "solver/interfaces/HydroBCTransmissive.hpp"

HydroBCTransmissive::HydroBCTransmissive(ComputationalCell& cell, MeshNode& node1,
                                         MeshNode& node2) {
  leftCell = &cell;
  setEdge(node1, node2);
}

void HydroBCTransmissive::Flux() {
  hL = leftCell->UVal().h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    return;
  }
  readLeftState();
  transmissiveFluxes(hc);

  buildFluxVector(flux, Fh, Fqn, Fqt);
  subtractFromLeft(flux);
}
