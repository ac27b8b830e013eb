#include "solver/interfaces/HydroFluxLHLLC.hpp"

#include <algorithm>

HydroFluxLHLLC::HydroFluxLHLLC(ComputationalCell& left, ComputationalCell& right, MeshNode& node1,
                               MeshNode& node2) {
  leftCell = &left;
  rightCell = &right;
  setEdge(node1, node2);
}

void HydroFluxLHLLC::Flux() {
  const double nx = normal.x;
  const double ny = normal.y;

  // A dry side of either cell contributes zeros. Each value is stored once (a reset followed by
  // the wet side's values would store it twice).
  leftU = &leftCell->UVal();
  hL = leftU->h;
  zbrL = leftCell->zbr;
  etaL = leftCell->waterLevel;
  const bool wetL = hL > Constants::ZERO_DEPTH;
  if (wetL) {
    qxL = leftU->qx;
    qyL = leftU->qy;
    qnL = qxL * nx + qyL * ny;
    qtL = nx * qyL - ny * qxL;
    vnL = qnL / hL;
    vtL = qtL / hL;
    cL = c(hL);
    S1L = vnL - cL;
    S3L = cL + vnL;
  } else {
    qxL = qyL = qnL = qtL = vnL = vtL = cL = S1L = S3L = 0.0;
  }

  rightU = &rightCell->UVal();
  hR = rightU->h;
  zbrR = rightCell->zbr;
  etaR = rightCell->waterLevel;
  const bool wetR = hR > Constants::ZERO_DEPTH;
  if (wetR) {
    qxR = rightU->qx;
    qyR = rightU->qy;
    qnR = qxR * nx + qyR * ny;
    qtR = nx * qyR - ny * qxR;
    vnR = qnR / hR;
    vtR = qtR / hR;
    cR = c(hR);
    S1R = vnR - cR;
    S3R = cR + vnR;
  } else {
    qxR = qyR = qnR = qtR = vnR = vtR = cR = S1R = S3R = 0.0;
  }

  sigmaL = Sigma(qnL, hL);
  sigmaR = Sigma(qnR, hR);
  dz = zbrR - zbrL;

  if (!wetL && !wetR) {
    Fh = FqnL = FqnR = Fqt = 0.0;
    return;
  }

  SL = std::min(std::min(S1L, S1R), 0.0);
  SR = std::max(std::max(S3L, S3R), 0.0);

  if (SR - SL > 0.0) {
    // A dry cell whose fixed bed lies above the other cell's free surface exchanges no water.
    const bool dryBank = (!wetL && zbrL > etaR) || (!wetR && zbrR > etaL);
    interiorWaterFluxes(SL, SR, dryBank, zbrL, zbrR, FqnL, FqnR);
  } else {
    Fh = FqnL = FqnR = Fqt = 0.0;
  }

  buildFluxVector(fluxL, Fh, FqnL, Fqt);
  buildFluxVector(fluxR, Fh, FqnR, Fqt);
  subtractFromLeft(fluxL);
  addToRight(fluxR);
}
