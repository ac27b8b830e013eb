#pragma once

/// Depth and depth-averaged velocity of an exact solution at one point.
struct FlowState {
  double h = 0.0; ///< water depth, m
  double u = 0.0; ///< velocity along x, m/s
  double v = 0.0; ///< velocity along y, m/s
};
