#pragma once

#include "solver/interfaces/GenericInterface.hpp"

/// Interior flux of the shallow-water model (flux scheme 1, "LHLLC"): a two-wave HLL solver
/// whose mass-flux jump term uses the free-surface level instead of the depth, so that a lake at
/// rest over any bed step gives no mass flux. The bed step dz = zbrR - zbrL enters through one
/// hydrostatic correction of the normal momentum flux per side, so both cells receive the same
/// mass and tangential fluxes but each its own normal momentum flux (FqnL, FqnR).
///
/// Wet/dry: a side is wet when its depth is above ZERO_DEPTH. A dry side contributes zeros
/// (discharges, velocities, celerity, wave speeds). When both sides are dry nothing is added
/// and no lock is taken. A dry cell whose bed lies above the other cell's free surface exchanges
/// no water. Where one side's bed stands above the other side's free surface, that other
/// side's correction uses its own depth in place of the bed step (+hL on the left, -hR on the
/// right: the value dz takes at the threshold), so the flux is continuous there and the result
/// does not depend on which cell is numbered first.
class HydroFluxLHLLC : public GenericInterface {
public:
  HydraulicVariableSWE fluxL; ///< times length, subtracted from leftCell
  HydraulicVariableSWE fluxR; ///< times length, added to rightCell
  double S1L = 0.0, S3L = 0.0;
  double S1R = 0.0, S3R = 0.0;
  double SL = 0.0, SR = 0.0;
  double FqnL = 0.0, FqnR = 0.0;

  /// `left` is the cell along whose node order node1 -> node2 runs; the normal points into
  /// `right`.
  HydroFluxLHLLC(ComputationalCell& left, ComputationalCell& right, MeshNode& node1,
                 MeshNode& node2);
  ~HydroFluxLHLLC() override = default;

  void Flux() override;
};
