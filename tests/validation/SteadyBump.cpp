/*
 * Gives the exact depth of steady flow over a bump from the constant head of the outlet. `depth`
 * searches the subcritical branch of the energy curve by bisection.
 */
#include "tests/validation/SteadyBump.hpp"

#include <cmath>
#include <limits>

SteadyBump::SteadyBump(double q_, double hOut, double g_)
    : q(q_), g(g_), H(hOut + q_ * q_ / (2.0 * g_ * hOut * hOut)), hc(std::cbrt(q_ * q_ / g_)) {}

double SteadyBump::depth(double z) const {
  // E(h) = h + q^2 / (2 g h^2) grows with h above hc: bisection between hc and H - z.
  const double target = H - z;
  const auto energy = [this](double h) { return h + q * q / (2.0 * g * h * h); };
  // E is least at hc. If even that minimum exceeds the head left above z, no depth fits.
  if (energy(hc) > target) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double lo = hc;
  // E(h) > h, so E(target) > target, and the root lies below `target`.
  double hi = target;
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    if (energy(mid) < target) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

double SteadyBump::classicBed(double x) {
  if (x > 8.0 && x < 12.0) {
    return 0.2 - 0.05 * (x - 10.0) * (x - 10.0);
  }
  return 0.0;
}
