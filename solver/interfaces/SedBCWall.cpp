#include "solver/interfaces/SedBCWall.hpp"

SedBCWall::SedBCWall(ComputationalCell& cell, MeshNode& node1, MeshNode& node2) {
  leftCell = &cell;
  setEdge(node1, node2);
}

SedBCWall::~SedBCWall() = default;

void SedBCWall::Flux() {
  leftU = &leftCell->UVal();
  hL = leftU->h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    return;
  }

  // The tangential discharge plays no part at a wall.
  qxL = leftU->qx;
  qyL = leftU->qy;
  qnL = qxL * normal.x + qyL * normal.y;
  sigmaL = Sigma(qnL, hL);
  cL = c(hL);

  Fh = 0.0;
  Fqn = qnL * cL + sigmaL;
  if (qnL < 0.0) {
    // Water leaving the wall feels the hydrostatic thrust alone.
    Fqn = Sigma(0.0, hL);
  }
  Fqt = 0.0;
  Fhs = 0.0;

  buildFluxVector(flux, Fh, Fqn, Fqt, Fhs);
  subtractFromLeft(flux);
}
