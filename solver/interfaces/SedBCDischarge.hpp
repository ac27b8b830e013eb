#pragma once

#include "solver/interfaces/GenericInterface.hpp"

/// Imposed unit discharge of the shallow-water/Exner model (boundary code -3).
///
/// Q is the unit discharge along the outward normal (m^2/s; positive leaves the domain,
/// negative enters it), Qt the tangential one (always 0), Qs the sediment discharge along the
/// outward normal. The water fluxes are those of HydroBCDischarge: the mass flux is Q, and the
/// momentum fluxes are corrected by the signed difference qnL - Q according to the cell's
/// regime (|Fr| < 1 subcritical, otherwise supercritical). The sediment-layer flux is
/// Qs / (1 - porosity); the model passes Qs = 0, so the layer is never changed here.
/// On a dry cell an imposed inflow (Q < 0) still enters: the cell receives (Q, 0, 0, 0) times
/// the length, with no momentum and no sediment; an outflow (Q > 0) passes nothing.
class SedBCDischarge : public GenericInterface {
public:
  double Q = 0.0;
  double Qt = 0.0;
  double Qs = 0.0;
  double Fhs = 0.0;

  SedBCDischarge(ComputationalCell& cell, MeshNode& node1, MeshNode& node2, double Q_, double Qs_);
  ~SedBCDischarge() override;

  void Flux() override;
};
