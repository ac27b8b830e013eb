#include "solver/CellSWE_Exner.hpp"

#include "solver/Constants.hpp"
#include "solver/Globals.hpp"
#include "solver/sgn.hpp"

#include <cmath>
#include <iostream>

void CellSWE_Exner::Update() {
  const double dt = Globals::dt;

  const double qx0 = U.qx;
  const double qy0 = U.qy;
  const double k = dt / area;
  fluxBalance *= k;
  U += fluxBalance;
  const double qx1 = U.qx;
  const double qy1 = U.qy;

  const double s = U.h * (dt * 9.81);
  sourceTerm *= s;
  U += sourceTerm;
  double h = U.h;

  // Friction may slow a discharge down to zero but never turn it the other way. Friction is
  // computed from the state before the fluxes: where the fluxes reversed the discharge, it
  // would push the new discharge on; it may not add more than the old discharge was.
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

  if (h < Constants::ZERO_DEPTH) {
    U.qx = 0.0;
    U.qy = 0.0;
    U.qsx = 0.0;
    U.qsy = 0.0;
    // The outgoing water fluxes of a drained cell were scaled to the water it held: what is
    // left below 0 is rounding.
    if (h < 0.0 && drained) {
      h = 0.0;
      U.h = 0.0;
    }
  }

  fluxBalance.set_values(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  outflow = 0.0;
  drained = false;
  waterLevel = U.h + (zbr + U.hs);
  zb = U.hs + zbr;
  sourceTerm.set_values(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);

  compute_qs_MPM();

  if (h > maxRecord.h) {
    maxRecord.h = h;
  }
}

void CellSWE_Exner::compute_qs_MPM() {
  const double n = friction;
  const double d = Globals_Sed::g_d50;
  const double s = Globals_Sed::g_sedimentsDensity;
  const double h = U.h;
  const double qx = U.qx;
  const double qy = U.qy;
  const double hs = U.hs;

  dqsdh = 0.0;
  if (!(h > Constants::ZERO_DEPTH) || !(hs > Constants::ZERO_DEPTH)) {
    U.qsx = 0.0;
    U.qsy = 0.0;
    return;
  }
  const double q = std::sqrt(qx * qx + qy * qy);
  const double theta = (((n * n) * q) * q) / (((s - 1.0) * d) * std::pow(h, 2.3333333333333335));
  if (!(theta > 0.047)) {
    U.qsx = 0.0;
    U.qsy = 0.0;
    return;
  }
  const double qs =
      std::pow(theta - 0.047, 1.5) * (std::sqrt(((s - 1.0) * 9.81) * std::pow(d, 3)) * 8.0);
  const double root = std::sqrt((((s - 1.0) * 9.81) * std::pow(d, 3)) * (theta - 0.047));
  const double numerator = (((((-12.0 * root) * 7.0) * q) * q) * n) * n;
  dqsdh = numerator / ((((s - 1.0) * d) * 3.0) * std::pow(h, 3.3333333333333335));
  if (qs > q) {
    // The formula grows like v^2 h^-3/2 as the water thins out; the bed load never carries
    // more than the water that moves it.
    U.qsx = qx;
    U.qsy = qy;
    dqsdh = 0.0;
    return;
  }
  U.qsx = qs * (qx / q);
  U.qsy = qs * (qy / q);
}

void CellSWE_Exner::printCell(std::ofstream& out) {
  out << id << "\t" << center << U << U.hs << "\t" << U.qsx << "\t" << U.qsy << "\n";
}

void CellSWE_Exner::printCell() {
  std::cout << id << "\t" << center << U << U.hs << "\t" << U.qsx << "\t" << U.qsy << "\n";
}
