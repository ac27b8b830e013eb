#include "solver/interfaces/HydroBCTransmissive.hpp"

#include <cmath>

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
  readLeftDischarges();
  sigmaL = Sigma(qnL, hL);
  muL = Mu(qnL, qtL, hL);
  FrL = Fr(qnL, hL);

  if (std::fabs(FrL) > 1.0) {
    Fh = qnL;
    Fqn = sigmaL;
    Fqt = muL;
  } else {
    constexpr double kSqrtG = 3.132091952673165; // sqrt(9.81)
    cL = c(hL);
    vnL = qnL / hL;
    vtL = qtL / hL;
    hc = std::pow(std::fabs(qnL) / kSqrtG, 0.6666666666666666);
    const double d = vnL - cL;
    Fh = (hc - hL) * d + qnL;
    Fqn = (hc - hL) * (d * d) + sigmaL;
    Fqt = (Fh - qnL) * vtL + muL;
  }

  buildFluxVector(flux, Fh, Fqn, Fqt);
  subtractFromLeft(flux);
}
