#pragma once

#include "solver/ComputationalCell.hpp"

/// Cell of the shallow-water/Exner model: carries an erodible sediment layer hs on top of the
/// fixed bed zbr (bed level zb = zbr + hs after each update) and computes its bed load by the
/// Meyer-Peter and Mueller formula. A dry cell (depth below ZERO_DEPTH) loses its water and
/// bed-load discharges (and a drained cell, see WaterBudget, a depth left below 0 by rounding);
/// unlike CellSWE, its discharges are kept when the free surface lies below the highest node.
/// Friction never reverses a discharge, and where the fluxes of the step reversed it, friction
/// (computed from the state before them) may not push the new discharge on by more than the old
/// discharge was: the discharge after the fluxes is kept instead.
class CellSWE_Exner : public ComputationalCell {
public:
  void Update() override;
  void printCell(std::ofstream& out) override;
  void printCell() override;
  /// Sets the layer and lays it on the bed at once, as every update does: the bed is zbr + hs
  /// and the surface stands at the depth over it. The depth itself stays as the initial
  /// conditions gave it, measured from the bed without the layer.
  void set_hs(double hs) override {
    U.hs = hs;
    waterLevel = U.h + (zbr + U.hs);
    zb = U.hs + zbr;
  }

  /// Bed load qs = 8 sqrt((s - 1) g d^3) (theta - 0.047)^1.5 along the unit discharge, with the
  /// Shields number theta = n^2 q^2 / ((s - 1) d h^(7/3)), and its derivative dqsdh at constant
  /// q. No bed load when the cell is not wet, the layer is not thicker than ZERO_DEPTH or theta
  /// does not exceed 0.047. Where qs would exceed the unit discharge q (thin, fast water), the
  /// bed load is the unit discharge itself and dqsdh is 0.
  void compute_qs_MPM();
};
