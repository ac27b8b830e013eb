#pragma once

#include "tests/validation/FlowState.hpp"

/// Thacker's planar oscillation in a frictionless paraboloid bowl.
///
/// Bed: z = -h0 (1 - r^2 / a^2), r the distance to the bowl centre (xc, yc). The water forms a
/// paraboloid cap of height h0 and radius a whose centre circles the bowl centre at the
/// distance eta with the angular frequency omega = sqrt(2 g h0) / a; its free surface is the
/// plane
///   level = (eta h0 / a^2) (2 (x' cos wt + y' sin wt) - eta),   (x', y') = (x - xc, y - yc),
/// and the velocity is uniform: u = -eta omega sin wt, v = eta omega cos wt. The shoreline, the
/// circle of radius a around the moving centre, sweeps the dry bed of the bowl.
class ThackerPlanar {
public:
  ThackerPlanar(double a, double h0, double eta, double xc, double yc, double g = 9.81);

  double bed(double x, double y) const;             ///< bed elevation z(x, y)
  double level(double x, double y, double t) const; ///< the planar free surface (also over dry bed)
  FlowState at(double x, double y, double t) const; ///< h = max(0, level - bed), (u, v) where wet
  double omega() const { return w; }
  double period() const; ///< 2 pi / omega
  /// Centre of the water body (its centre of volume) at time t.
  double centreX(double t) const;
  double centreY(double t) const;
  /// Volume of the water body: pi a^2 h0 / 2.
  double volume() const;

private:
  double a, h0, eta, xc, yc, g, w;
};
