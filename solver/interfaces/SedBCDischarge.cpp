#include "solver/interfaces/SedBCDischarge.hpp"

#include "solver/Globals.hpp"

#include <cmath>

SedBCDischarge::SedBCDischarge(ComputationalCell& cell, MeshNode& node1, MeshNode& node2, double Q_,
                               double Qs_)
    : Q(Q_), Qs(Qs_) {
  leftCell = &cell;
  setEdge(node1, node2);
}

SedBCDischarge::~SedBCDischarge() = default;

void SedBCDischarge::Flux() {
  const double p = Globals_Sed::g_sedimentsPorosity;

  leftU = &leftCell->UVal();
  hL = leftU->h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    // The discharge is imposed on a dry cell too: water only, no momentum, no sediment.
    Fh = Q;
    Fqn = 0.0;
    Fqt = 0.0;
    Fhs = 0.0;
    buildFluxVector(flux, Fh, Fqn, Fqt, Fhs);
    subtractFromLeft(flux);
    return;
  }

  qxL = leftU->qx;
  qyL = leftU->qy;
  qnL = qxL * normal.x + qyL * normal.y;
  qtL = normal.x * qyL - normal.y * qxL;
  sigmaL = Sigma(qnL, hL);
  muL = Mu(qnL, qtL, hL);
  cL = c(hL);
  FrL = Fr(qnL, hL);
  vnL = qnL / hL;
  vtL = qtL / hL;

  Fh = Q;
  const double absFr = std::fabs(FrL);
  // Signed excess of the cell's normal discharge over the imposed one: when the cell sends more
  // than the boundary takes, the boundary pushes back, whichever way the water flows.
  const double dq = qnL - Q;
  if (absFr < 1.0) {
    Fqn = dq * (cL * (1.0 + absFr)) + sigmaL;
  } else {
    const double absVn = std::fabs(vnL);
    Fqn = (sigmaL + dq * (absVn + absVn)) -
          ((dq - (hL * cL) * (1.0 - absFr)) * (vnL * vnL - cL * cL)) / (absVn * 1.5);
  }
  Fqt = ((Qt - qtL) * vnL + (muL + (Q - qnL) * vtL)) - (Q - qnL) * ((absFr * vtL) / (absFr + 1.0));
  Fhs = Qs / (1.0 - p);

  buildFluxVector(flux, Fh, Fqn, Fqt, Fhs);
  subtractFromLeft(flux);
}
