#pragma once

#include "solver/interfaces/GenericInterface.hpp"

/// Imposed free-surface level (boundary code -4): etaB in m on the datum of the bed levels.
/// The boundary depth hB = etaB - zbr of the cell and its celerity cB are computed at every
/// evaluation. A dry cell (depth not above ZERO_DEPTH) receives the mass flux -hB cB: water
/// enters when etaB lies more than ZERO_DEPTH above the bed, otherwise nothing passes.
/// A wet cell whose fixed bed lies above the level (etaB < zbr) drains over it as over a free
/// overfall: the edge passes the flux of the transmissive boundary (critical outflow).
/// Otherwise a wet cell takes the first regime that applies: A (cell and boundary state
/// subcritical), B (cell subcritical, boundary state supercritical), C (cell supercritical, the
/// boundary Froude estimate X not), D (the cell's own flux).
class HydroBCWaterLevel : public GenericInterface {
public:
  double etaB = 0.0;
  double hB = 0.0;
  double cB = 0.0;
  double FrB = 0.0;

  HydroBCWaterLevel(ComputationalCell& cell, MeshNode& node1, MeshNode& node2, double etaB_);
  ~HydroBCWaterLevel() override = default;

  void Flux() override;
};
