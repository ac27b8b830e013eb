#include "solver/interfaces/HydroBCWaterLevel.hpp"

#include <cmath>

HydroBCWaterLevel::HydroBCWaterLevel(ComputationalCell& cell, MeshNode& node1, MeshNode& node2,
                                     double etaB_)
    : etaB(etaB_) {
  leftCell = &cell;
  setEdge(node1, node2);
}

void HydroBCWaterLevel::Flux() {
  hB = etaB - leftCell->zbr;
  cB = c(hB);

  hL = leftCell->UVal().h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    Fh = hB * (-cB);
    Fqn = 0.0;
    Fqt = 0.0;
    buildFluxVector(flux, Fh, Fqn, Fqt);
    subtractFromLeft(flux);
    return;
  }
  readLeftState();
  if (etaB < leftCell->zbr) {
    // A level below the bed holds nothing back: the water leaves as over a free overfall, at
    // critical flow (the written forms, linear in the negative depth hB, would drain the cell
    // without limit).
    double hc = 0.0;
    transmissiveFluxes(hc);
    buildFluxVector(flux, Fh, Fqn, Fqt);
    subtractFromLeft(flux);
    return;
  }
  FrB = Fr(qnL, hB);
  X = cB > Constants::ZERO_DEPTH ? ((1.0 + hL / hB) * FrL) / (1.0 + cB / cL) : 0.0;

  if (std::fabs(FrL) < 1.0 && std::fabs(FrB) < 1.0) {
    // A: both states subcritical.
    Fh = (hB - hL) * (cL * (FrL - 1.0)) + qnL;
    Fqn = (hB - hL) * (((cL * cL) * (FrL - 1.0)) * (FrL - 1.0)) + sigmaL;
    Fqt = vnL > 0.0 ? Fh * vtL : 0.0;
  } else if (std::fabs(FrL) < 1.0) {
    // B: the boundary state is supercritical.
    Fh = qnL;
    Fqn = ((1.0 - FrL) * (((vnL * vnL - cL * cL) * hL) * cL)) / (1.5 * vnL) + sigmaL;
    Fqt = (Fh - qnL) * vtL + muL;
  } else if (std::fabs(X) < 1.0) {
    // C: the cell is supercritical, the estimate is not.
    Fh = (hB - hL) * (cL * (X - 1.0)) + qnL;
    Fqn = (hB - hL) * (((cL * cL) * (X - 1.0)) * (X - 1.0)) + sigmaL;
    Fqt = (Fh - qnL) * vtL + muL;
  } else {
    // D: the cell's own flux.
    Fh = qnL;
    Fqn = sigmaL;
    Fqt = muL;
  }

  buildFluxVector(flux, Fh, Fqn, Fqt);
  subtractFromLeft(flux);
}
