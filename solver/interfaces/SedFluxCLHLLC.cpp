#include "solver/interfaces/SedFluxCLHLLC.hpp"

#include "solver/Globals.hpp"
#include "solver/interfaces/SedimentLayerBudget.hpp"

#include <algorithm>
#include <cmath>

SedFluxCLHLLC::SedFluxCLHLLC(ComputationalCell& left, ComputationalCell& right, MeshNode& node1,
                             MeshNode& node2) {
  leftCell = &left;
  rightCell = &right;
  setEdge(node1, node2);
}

SedFluxCLHLLC::~SedFluxCLHLLC() = default;

void SedFluxCLHLLC::waveSpeeds(double h, double vn, double cc, double dqsdh, double p, double& S1,
                               double& S2, double& S3) {
  // The spread belongs to the speed along the normal's line, whichever way the normal points,
  // so that a side flowing against the normal gets the negated, swapped speeds of the edge
  // oriented the other way.
  lambda = bedLoadSpread(h, std::fabs(vn), cc, dqsdh, p);
  if (vn >= 0.0) {
    S1 = 0.5 * ((vn - cc) - lambda);
    S2 = 0.5 * ((vn - cc) + lambda);
    S3 = cc + vn;
  } else {
    S1 = vn - cc;
    S2 = 0.5 * ((cc + vn) - lambda);
    S3 = 0.5 * ((vn + cc) + lambda);
  }
}

void SedFluxCLHLLC::Flux() {
  const double p = Globals_Sed::g_sedimentsPorosity;

  // Every evaluation starts afresh: a dry side brings zeros, and no flux of an earlier
  // evaluation is applied again.
  qxL = qyL = qnL = qtL = vnL = vtL = cL = 0.0;
  qsxL = qsyL = qsnL = 0.0;
  S1L = S2L = S3L = 0.0;
  qxR = qyR = qnR = qtR = vnR = vtR = cR = 0.0;
  qsxR = qsyR = qsnR = 0.0;
  S1R = S2R = S3R = 0.0;
  Fh = FqnL = FqnR = Fqt = Fhs = 0.0;

  leftU = &leftCell->UVal();
  hL = leftU->h;
  hsL = leftU->hs;
  zbrL = leftCell->zbr;
  etaL = leftCell->waterLevel;
  const bool wetL = hL > Constants::ZERO_DEPTH;
  if (wetL) {
    qxL = leftU->qx;
    qyL = leftU->qy;
    qsxL = leftU->qsx;
    qsyL = leftU->qsy;
    qnL = qxL * normal.x + qyL * normal.y;
    qtL = normal.x * qyL - normal.y * qxL;
    qsnL = qsxL * normal.x + qsyL * normal.y;
    vnL = qnL / hL;
    vtL = qtL / hL;
    cL = c(hL);
    waveSpeeds(hL, vnL, cL, leftCell->dqsdh, p, S1L, S2L, S3L);
  }

  rightU = &rightCell->UVal();
  hR = rightU->h;
  hsR = rightU->hs;
  zbrR = rightCell->zbr;
  etaR = rightCell->waterLevel;
  const bool wetR = hR > Constants::ZERO_DEPTH;
  if (wetR) {
    qxR = rightU->qx;
    qyR = rightU->qy;
    qsxR = rightU->qsx;
    qsyR = rightU->qsy;
    qnR = qxR * normal.x + qyR * normal.y;
    qtR = normal.x * qyR - normal.y * qxR;
    qsnR = qsxR * normal.x + qsyR * normal.y;
    vnR = qnR / hR;
    vtR = qtR / hR;
    cR = c(hR);
    waveSpeeds(hR, vnR, cR, rightCell->dqsdh, p, S1R, S2R, S3R);
  }

  sigmaL = Sigma(qnL, hL);
  sigmaR = Sigma(qnR, hR);
  // The water stands on the bed with its layer: a surface at rest is flat in zb + h, so the
  // bed step between the two sides is that of zb.
  const double zbL = leftCell->zb;
  const double zbR = rightCell->zb;
  dz = zbR - zbL;

  if (!wetL && !wetR) {
    return;
  }

  SL = std::min(std::min(S1L, S1R), 0.0);
  SR = std::max(std::max(S3L, S3R), 0.0);

  if (SR - SL > 0.0) {
    // A dry cell whose bed, its sediment layer included, lies above the other cell's free
    // surface exchanges nothing.
    const bool dryBank = (!wetL && zbL > etaR) || (!wetR && zbR > etaL);

    interiorWaterFluxes(SL, SR, dryBank, zbL, zbR, FqnL, FqnR);

    // The sediment layer moves with the slower waves: the downstream bound becomes the middle
    // wave of the coupled system.
    if (0.5 * (vnL + vnR) > 0.0) {
      SR = std::max(std::max(S2L, S2R), 0.0);
    } else {
      SL = std::min(std::min(S2L, S2R), 0.0);
    }
    if (std::fabs(SR - SL) > 0.0) {
      if (dryBank) {
        Fhs = 0.0;
      } else {
        // The jump term spreads layer from the thicker side; it does not spread it onto a side
        // whose fixed bed stands above the donor's fixed bed plus its layer (the bed load
        // alone may carry layer up a bed step).
        double jump = hsR - hsL;
        if ((jump > 0.0 && zbrL > zbrR + hsR) || (jump < 0.0 && zbrR > zbrL + hsL)) {
          jump = 0.0;
        }
        Fhs = (jump * (SL * SR) + (qsnL * SR - SL * qsnR)) / ((1.0 - p) * (SR - SL));
        // No layer leaves a side that has none.
        if ((Fhs > 0.0 && hsL <= Constants::ZERO_DEPTH) ||
            (Fhs < 0.0 && hsR <= Constants::ZERO_DEPTH)) {
          Fhs = 0.0;
        }
      }
    }
  }

  buildFluxVector(fluxL, Fh, FqnL, Fqt, Fhs);
  buildFluxVector(fluxR, Fh, FqnR, Fqt, Fhs);
  subtractFromLeft(fluxL);
  addToRight(fluxR);
  if (fluxL.hs > 0.0) {
    SedimentLayerBudget::noteDonor(*leftCell, fluxL.hs);
  } else if (fluxL.hs < 0.0) {
    SedimentLayerBudget::noteDonor(*rightCell, -fluxL.hs);
  }
}
