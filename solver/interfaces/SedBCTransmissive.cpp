#include "solver/interfaces/SedBCTransmissive.hpp"

#include "solver/Globals.hpp"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSqrtG = 3.132091952673165; // sqrt(9.81)
}

SedBCTransmissive::SedBCTransmissive(ComputationalCell& cell, MeshNode& node1, MeshNode& node2) {
  leftCell = &cell;
  setEdge(node1, node2);
}

SedBCTransmissive::~SedBCTransmissive() = default;

void SedBCTransmissive::Flux() {
  const double p = Globals_Sed::g_sedimentsPorosity;

  leftU = &leftCell->UVal();
  hL = leftU->h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    return;
  }

  qxL = leftU->qx;
  qyL = leftU->qy;
  qsxL = leftU->qsx;
  qsyL = leftU->qsy;
  const double zbr = leftCell->zbr;
  const double zb = leftCell->zb;
  qnL = qxL * normal.x + qyL * normal.y;
  qtL = normal.x * qyL - normal.y * qxL;
  qsnL = qsxL * normal.x + qsyL * normal.y;
  sigmaL = Sigma(qnL, hL);
  muL = Mu(qnL, qtL, hL);
  FrL = Fr(qnL, hL);
  vnL = qnL / hL;
  vtL = qtL / hL;
  cL = c(hL);

  // The bed load (dqsdh <= 0) widens the gap between the two slower waves of the coupled system.
  const double a = std::fabs(vnL + cL);
  if (a > 1e-4) {
    lambda =
        std::sqrt((vnL - cL) * (vnL - cL) - ((hL * 39.24) * leftCell->dqsdh) / ((1.0 - p) * a));
  } else {
    lambda = std::fabs(vnL - cL);
  }
  if (vnL >= 0.0) {
    S1 = 0.5 * ((vnL - cL) - lambda);
  } else {
    S1 = vnL - cL;
  }
  Smin = std::min(S1, 0.0);

  if (std::fabs(FrL) > 1.0) {
    Fh = qnL;
    Fqn = sigmaL;
    Fqt = muL;
  } else {
    hc = std::pow(std::fabs(qnL) / kSqrtG, 0.6666666666666666);
    const double d = vnL - cL;
    Fh = (hc - hL) * d + qnL;
    Fqn = (hc - hL) * (d * d) + sigmaL;
    Fqt = (Fh - qnL) * vtL + muL;
  }

  Fhs = ((zbr - zb) * Smin + qsnL) / (1.0 - p);

  buildFluxVector(flux, Fh, Fqn, Fqt, Fhs);
  subtractFromLeft(flux);
}
