#pragma once

#include "solver/ComputationalCell.hpp"

/// Cell of the shallow-water model. Update applies the accumulated interface fluxes and the
/// friction source over Globals::dt, keeps friction from reversing a discharge and, where the
/// fluxes of the step reversed it, from pushing the new discharge on by more than the old one
/// was (the discharge after the fluxes is kept instead), zeroes the discharges of a dry cell
/// (depth below ZERO_DEPTH) and of a cell whose free surface lies below its highest node, sets
/// the depth of a drained cell (WaterBudget) left below 0 by rounding to 0, and records the
/// largest depth reached.
class CellSWE : public ComputationalCell {
public:
  void Update() override;
  void printCell(std::ofstream& out) override;
  void printCell() override;
};
