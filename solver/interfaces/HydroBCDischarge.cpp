#include "solver/interfaces/HydroBCDischarge.hpp"

#include <cmath>

HydroBCDischarge::HydroBCDischarge(ComputationalCell& cell, MeshNode& node1, MeshNode& node2,
                                   double Q_)
    : Q(Q_) {
  leftCell = &cell;
  setEdge(node1, node2);
}

void HydroBCDischarge::Flux() {
  hL = leftCell->UVal().h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    Fh = Q;
    Fqn = 0.0;
    Fqt = 0.0;
    buildFluxVector(flux, Fh, Fqn, Fqt);
    subtractFromLeft(flux);
    return;
  }
  readLeftDischarges();
  sigmaL = Sigma(qnL, hL);
  muL = Mu(qnL, qtL, hL);
  cL = c(hL);
  FrL = Fr(qnL, hL);
  vnL = qnL / hL;
  vtL = qtL / hL;

  Fh = Q;
  // Signed mismatch: for inflow (Q <= 0, qn <= 0) it equals |Q| - |qn| bit for bit, and for an
  // outflowing cell it still pushes the discharge towards Q.
  const double dq = qnL - Q;
  const double absFr = std::fabs(FrL);
  if (absFr < 1.0) {
    Fqn = dq * (cL * (1.0 + absFr)) + sigmaL;
  } else {
    const double absVn = std::fabs(vnL);
    Fqn = (sigmaL + dq * (absVn + absVn)) -
          ((dq - (hL * cL) * (1.0 - absFr)) * (vnL * vnL - cL * cL)) / (absVn * 1.5);
  }
  Fqt = ((Qt - qtL) * vnL + (muL + (Q - qnL) * vtL)) - (Q - qnL) * ((absFr * vtL) / (absFr + 1.0));

  buildFluxVector(flux, Fh, Fqn, Fqt);
  subtractFromLeft(flux);
}
