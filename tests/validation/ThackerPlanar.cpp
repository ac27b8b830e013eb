/*
 * Exact planar Thacker solution in a paraboloid basin centred at (xc, yc). The free surface is a
 * plane whose tilt turns at the angular speed w. The water disc keeps its shape while its centre
 * circles at radius eta, and its velocity is the same everywhere it is wet.
 */
#include "tests/validation/ThackerPlanar.hpp"

#include <cmath>
#include <numbers>

ThackerPlanar::ThackerPlanar(double a_, double h0_, double eta_, double xc_, double yc_, double g_)
    : a(a_), h0(h0_), eta(eta_), xc(xc_), yc(yc_), g(g_), w(std::sqrt(2.0 * g_ * h0_) / a_) {}

double ThackerPlanar::bed(double x, double y) const {
  const double dx = x - xc;
  const double dy = y - yc;
  return -h0 * (1.0 - (dx * dx + dy * dy) / (a * a));
}

double ThackerPlanar::level(double x, double y, double t) const {
  const double dx = x - xc;
  const double dy = y - yc;
  // The level is linear in x and y, a tilted plane that turns with w t.
  return eta * h0 / (a * a) * (2.0 * (dx * std::cos(w * t) + dy * std::sin(w * t)) - eta);
}

FlowState ThackerPlanar::at(double x, double y, double t) const {
  FlowState st;
  const double h = level(x, y, t) - bed(x, y);
  // Where the plane lies below the bed the cell is dry, and depth and velocity stay zero.
  if (h > 0.0) {
    st.h = h;
    st.u = -eta * w * std::sin(w * t);
    st.v = eta * w * std::cos(w * t);
  }
  return st;
}

double ThackerPlanar::period() const { return 2.0 * std::numbers::pi / w; }

double ThackerPlanar::centreX(double t) const { return xc + eta * std::cos(w * t); }

double ThackerPlanar::centreY(double t) const { return yc + eta * std::sin(w * t); }

// Half the cylinder of radius a and height h0: the volume of the paraboloid bowl below z = 0.
double ThackerPlanar::volume() const { return std::numbers::pi * a * a * h0 / 2.0; }
