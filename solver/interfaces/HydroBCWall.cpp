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
  sigmaL = Sigma(qnL, hL);
  muL = Mu(qnL, qtL, hL);
  cL = c(hL);

  Fh = 0.0;
  Fqn = qnL * cL + sigmaL;
  if (qnL < 0.0) {
    Fqn = Sigma(0.0, hL);
  }
  Fqt = 0.0;

  buildFluxVector(flux, Fh, Fqn, Fqt);
  subtractFromLeft(flux);
}
