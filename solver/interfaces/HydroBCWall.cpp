/*
 * Evaluates the reflective wall on its one cell and subtracts only a normal momentum flux from it.
 */
#include "solver/interfaces/HydroBCWall.hpp"

HydroBCWall::HydroBCWall(ComputationalCell& cell, MeshNode& node1, MeshNode& node2) {
  leftCell = &cell;
  setEdge(node1, node2);
}

void HydroBCWall::Flux() {
  hL = leftCell->UVal().h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    return;
  }
  readLeftDischarges();
  // wallFluxes reads sigmaL and cL, so these are set here by hand.
  sigmaL = Sigma(qnL, hL);
  muL = Mu(qnL, qtL, hL);
  cL = c(hL);
  wallFluxes();

  buildFluxVector(flux, Fh, Fqn, Fqt);
  subtractFromLeft(flux);
}
