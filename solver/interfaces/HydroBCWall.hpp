#pragma once

#include "solver/interfaces/GenericInterface.hpp"

/// Reflective wall (boundary code -5).
/// A dry cell (depth not above ZERO_DEPTH, or NaN) receives nothing and no lock is taken.
/// Water moving into the wall (qn >= 0) is reflected with the momentum flux qn c + sigma;
/// water moving away from it (qn < 0) feels only the hydrostatic thrust G h^2 / 2.
/// No mass passes and no tangential momentum.
class HydroBCWall : public GenericInterface {
public:
  HydroBCWall(ComputationalCell& cell, MeshNode& node1, MeshNode& node2);
  ~HydroBCWall() override = default;

  void Flux() override;
};
