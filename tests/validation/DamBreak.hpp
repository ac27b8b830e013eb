#pragma once

#include "tests/validation/FlowState.hpp"

/// Exact solution of the ideal dam break in a frictionless horizontal channel: still water of
/// depth hUp left of the dam at x = xDam and still water of depth hDown to its right, released
/// at t = 0.
///
/// With hDown = 0 this is Ritter's solution: one rarefaction fan that reaches the dry bed at
/// the front x = xDam + 2 c0 t, c0 = sqrt(g hUp). With hDown > 0 it is Stoker's solution: a
/// rarefaction fan, a uniform middle state (hm, um) and a bore running into the still water at
/// the speed s. The middle state follows from the Riemann invariant u + 2 c of the fan and from
/// the Rankine-Hugoniot conditions of the bore; it is found once, by bisection, at construction.
class DamBreak {
public:
  DamBreak(double hUp, double hDown, double xDam, double g = 9.81);

  /// State at abscissa x and time t >= 0 (at t = 0 the initial step).
  FlowState at(double x, double t) const;

  double middleDepth() const { return hm; }    ///< hm (0 for a dry bed)
  double middleVelocity() const { return um; } ///< um (front speed 2 c0 for a dry bed)
  double boreSpeed() const { return s; }       ///< s (front speed 2 c0 for a dry bed)

  /// Velocity of the bore that runs into still water of depth h1 behind which the depth is hm:
  /// the momentum and mass balances across the bore give
  /// u = (hm - h1) sqrt(g (hm + h1) / (2 hm h1)).
  static double boreVelocity(double hm, double h1, double g);

private:
  double hUp, hDown, xDam, g;
  double c0;     // sqrt(g hUp)
  double hm = 0; // middle depth
  double um = 0; // middle velocity
  double cm = 0; // sqrt(g hm)
  double s = 0;  // bore speed
};
