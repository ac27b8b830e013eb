#pragma once

#include "solver/interfaces/GenericInterface.hpp"

/// Reflective wall of the shallow-water/Exner model (boundary code -5).
/// The water fluxes are those of HydroBCWall: a dry cell (depth not above ZERO_DEPTH, or NaN)
/// receives nothing; water moving into the wall gets qn c + sigma, water moving away only the
/// hydrostatic thrust G h^2 / 2. No sediment layer crosses a wall: Fhs is always 0.
class SedBCWall : public GenericInterface {
public:
  double Fhs = 0.0;

  SedBCWall(ComputationalCell& cell, MeshNode& node1, MeshNode& node2);
  ~SedBCWall() override;

  void Flux() override;
};
