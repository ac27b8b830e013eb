#include "tests/validation/DamBreak.hpp"

#include <cmath>

DamBreak::DamBreak(double hUp_, double hDown_, double xDam_, double g_)
    : hUp(hUp_), hDown(hDown_), xDam(xDam_), g(g_), c0(std::sqrt(g_ * hUp_)) {
  if (hDown <= 0.0) {
    // Ritter: the fan reaches the dry bed, where u = 2 c0 and h = 0.
    um = 2.0 * c0;
    s = 2.0 * c0;
    return;
  }
  // Stoker: the fan gives um = 2 (c0 - cm), the bore um = boreVelocity(hm, hDown). The
  // difference of the two is decreasing in hm and changes sign between hDown and hUp.
  double lo = hDown;
  double hi = hUp;
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    const double f = 2.0 * (c0 - std::sqrt(g * mid)) - boreVelocity(mid, hDown, g);
    if (f > 0.0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  hm = 0.5 * (lo + hi);
  cm = std::sqrt(g * hm);
  um = 2.0 * (c0 - cm);
  s = hm * um / (hm - hDown);
}

double DamBreak::boreVelocity(double hmid, double h1, double gravity) {
  return (hmid - h1) * std::sqrt(gravity * (hmid + h1) / (2.0 * hmid * h1));
}

FlowState DamBreak::at(double x, double t) const {
  FlowState st;
  if (t <= 0.0) {
    st.h = x < xDam ? hUp : hDown;
    return st;
  }
  const double xi = (x - xDam) / t;
  if (xi <= -c0) {
    st.h = hUp;
    return st;
  }
  // Inside the fan the characteristics dx/dt = u - c are straight lines through the dam and
  // u + 2c = 2 c0: c = (2 c0 - xi) / 3 and u = 2 (xi + c0) / 3.
  const double fanEnd = hDown > 0.0 ? um - cm : 2.0 * c0;
  if (xi <= fanEnd) {
    const double c = (2.0 * c0 - xi) / 3.0;
    st.h = c * c / g;
    st.u = 2.0 * (xi + c0) / 3.0;
    return st;
  }
  if (hDown > 0.0 && xi <= s) {
    st.h = hm;
    st.u = um;
    return st;
  }
  st.h = hDown;
  return st;
}
