#pragma once

#include "solver/ComputationalCell.hpp"

/// Cell of the shallow-water/Exner model: carries an erodible sediment layer hs on top of the
/// fixed bed zbr (bed level zb = zbr + hs after each update) and computes its bed load by the
/// Meyer-Peter and Mueller formula. A dry cell (depth below ZERO_DEPTH) loses its water and
/// bed-load discharges; unlike CellSWE, its discharges are kept when the free surface lies below
/// the highest node.
class CellSWE_Exner : public ComputationalCell {
public:
  void Update() override;
  void printCell(std::ofstream& out) override;
  void printCell() override;
  void set_hs(double hs) override { U.hs = hs; }

  /// Bed load qs = 8 sqrt((s - 1) g d^3) (theta - 0.047)^1.5 along the unit discharge, with the
  /// Shields number theta = n^2 q^2 / ((s - 1) d h^(7/3)), and its derivative dqsdh at constant
  /// q. No bed load when the cell is not wet, the layer is not thicker than ZERO_DEPTH or theta
  /// does not exceed 0.047.
  void compute_qs_MPM();
};
