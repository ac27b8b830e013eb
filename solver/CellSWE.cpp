#include "solver/CellSWE.hpp"

#include "solver/Constants.hpp"
#include "solver/Globals.hpp"
#include "solver/sgn.hpp"

#include <cmath>
#include <iostream>

void CellSWE::Update() {
  const double dt = Globals::dt;

  const double qx0 = U.qx;
  const double qy0 = U.qy;
  const double k = dt / area;
  fluxBalance *= k;
  U += fluxBalance;

  stateAfterFlux = U;

  const double s = U.h * (dt * 9.81);
  sourceTerm *= s;
  U += sourceTerm;

  // Friction may slow a discharge down to zero but never turn it the other way. Friction is
  // computed from the state before the fluxes: where the fluxes reversed the discharge, it
  // would push the new discharge on; it may not add more than the old discharge was.
  const double qx1 = stateAfterFlux.qx;
  const double qy1 = stateAfterFlux.qy;
  if (sgn(qx1 * U.qx) == -1) {
    U.qx = 0.0;
  } else if (std::fabs(U.qx) > std::fabs(qx1) && std::fabs(U.qx - qx1) > std::fabs(qx0)) {
    U.qx = qx1;
  }
  if (sgn(qy1 * U.qy) == -1) {
    U.qy = 0.0;
  } else if (std::fabs(U.qy) > std::fabs(qy1) && std::fabs(U.qy - qy1) > std::fabs(qy0)) {
    U.qy = qy1;
  }

  if (U.h < Constants::ZERO_DEPTH) {
    U.qx = 0.0;
    U.qy = 0.0;
    // The outgoing fluxes of a drained cell were scaled to the water it held: what is left
    // below 0 is rounding.
    if (U.h < 0.0 && drained) {
      U.h = 0.0;
    }
  }

  fluxBalance.set_values(0.0, 0.0, 0.0);
  outflow = 0.0;
  drained = false;
  waterLevel = U.h + zbr;

  // A free surface below the cell's highest node: the water cannot flow across the cell.
  if (zMax > waterLevel) {
    U.qx = 0.0;
    U.qy = 0.0;
  }

  sourceTerm.set_values(0.0, 0.0, 0.0);

  if (U.h > maxRecord.h) {
    maxRecord.h = U.h;
  }
}

void CellSWE::printCell(std::ofstream& out) { out << id << "\t" << center << U << "\n"; }

void CellSWE::printCell() { std::cout << id << "\t" << center << U << "\n"; }
