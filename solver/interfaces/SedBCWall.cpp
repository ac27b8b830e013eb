#include "solver/interfaces/SedBCWall.hpp"

SedBCWall::SedBCWall(ComputationalCell& cell, MeshNode& node1, MeshNode& node2) {
  leftCell = &cell;
  setEdge(node1, node2);
}

SedBCWall::~SedBCWall() = default;

void SedBCWall::Flux() {
  hL = leftCell->UVal().h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    return;
  }
  readLeftDischarges();
  sigmaL = Sigma(qnL, hL);
  cL = c(hL);
  wallFluxes();
  Fhs = 0.0;

  buildFluxVector(flux, Fh, Fqn, Fqt, Fhs);
  subtractFromLeft(flux);
}
