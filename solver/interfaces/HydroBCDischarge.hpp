#pragma once

#include "solver/interfaces/GenericInterface.hpp"

/// Imposed unit discharge (boundary code -3): Q along the outward normal, m^2/s (positive
/// leaves the domain, negative enters it); no tangential discharge (Qt = 0).
/// On a dry cell (depth not above ZERO_DEPTH) only the mass is exchanged: a negative Q fills
/// the cell with (Q L, 0, 0), while a positive Q passes nothing (Fh = 0), since a dry cell has
/// no water to give.
/// On a wet cell the normal and tangential momentum fluxes are corrected by the mismatch
/// qn - Q between the cell's normal discharge and the imposed one, in a subcritical
/// (|Fr| < 1) or a supercritical (|Fr| >= 1) form. The mismatch keeps its sign: a cell that
/// flows out through a boundary imposing less outflow (Q = 0 at the end of a hydrograph) is
/// pushed back, as by a wall.
class HydroBCDischarge : public GenericInterface {
public:
  double Q = 0.0;
  double Qt = 0.0;

  HydroBCDischarge(ComputationalCell& cell, MeshNode& node1, MeshNode& node2, double Q_);
  ~HydroBCDischarge() override = default;

  void Flux() override;
};
