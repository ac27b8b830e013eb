#pragma once

/// Steady subcritical flow of the unit discharge q over a bed bump in a frictionless channel,
/// with the depth hOut imposed where the bed is at z = 0 downstream.
///
/// The discharge is the same in every section and the head (Bernoulli) is constant:
///   h + q^2 / (2 g h^2) + z = H = hOut + q^2 / (2 g hOut^2).
/// For each bed elevation z the depth is the subcritical root of this cubic, above the critical
/// depth hc = (q^2 / g)^(1/3); it exists while the bump stays below H - 3 hc / 2.
class SteadyBump {
public:
  SteadyBump(double q, double hOut, double g = 9.81);

  /// Subcritical depth over the bed elevation z; NaN when the flow would have to become critical.
  double depth(double z) const;
  double head() const { return H; }
  double criticalDepth() const { return hc; }

  /// The bump of the classic test: z = 0.2 - 0.05 (x - 10)^2 for 8 < x < 12, 0 elsewhere.
  static double classicBed(double x);

private:
  double q, g, H, hc;
};
