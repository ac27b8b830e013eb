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

  // A dry side of either cell contributes zeros, so both sides start from zero.
  qxL = qyL = qnL = qtL = vnL = vtL = cL = S1L = S3L = 0.0;
  qxR = qyR = qnR = qtR = vnR = vtR = cR = S1R = S3R = 0.0;
  Fh = FqnL = FqnR = Fqt = 0.0;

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
  }

  sigmaL = Sigma(qnL, hL);
  sigmaR = Sigma(qnR, hR);
  dz = zbrR - zbrL;

  if (!wetL && !wetR) {
    return;
  }

  SL = std::min(std::min(S1L, S1R), 0.0);
  SR = std::max(std::max(S3L, S3R), 0.0);

  if (SR - SL > 0.0) {
    Fh = ((etaR - etaL) * (SL * SR) + (qnL * SR - SL * qnR)) / (SR - SL);
    if ((!wetL && zbrL > etaR) || (!wetR && zbrR > etaL)) {
      Fh = 0.0;
    }

    const double Fq = ((qnR - qnL) * (SL * SR) + (sigmaL * SR - SL * sigmaR)) / (SR - SL);
    FqnL = Fq;
    FqnR = Fq;

    // Where the other side's bed stands above a side's free surface, that side's correction
    // takes the value the bed step has at the threshold: dz = +hL on the left (etaL = zbrR),
    // dz = -hR on the right (etaR = zbrL).
    const double G = Constants::G;
    if (etaL >= zbrR) {
      FqnL = FqnL - ((hR + hL) * (((SL * 0.5) * G) * dz)) / (SR - SL);
    }
    if (zbrR > etaL) {
      FqnL = FqnL - ((hR + hL) * (((SL * 0.5) * G) * hL)) / (SR - SL);
    }
    if (etaR >= zbrL) {
      FqnR = FqnR - ((hR + hL) * (((SR * 0.5) * G) * dz)) / (SR - SL);
    }
    if (zbrL > etaR) {
      FqnR = FqnR - ((hR + hL) * (((SR * 0.5) * G) * (-hR))) / (SR - SL);
    }

    Fqt = Fh > 0.0 ? Fh * vtL : Fh * vtR;
  }

  buildFluxVector(fluxL, Fh, FqnL, Fqt);
  buildFluxVector(fluxR, Fh, FqnR, Fqt);
  subtractFromLeft(fluxL);
  addToRight(fluxR);
}
