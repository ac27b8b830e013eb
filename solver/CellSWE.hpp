#pragma once

#include "solver/ComputationalCell.hpp"

/// Cell of the shallow-water model. Update applies the accumulated interface fluxes and the
/// friction source over Globals::dt, keeps friction from reversing a discharge, zeroes the
/// discharges of a dry cell (depth below ZERO_DEPTH) and of a cell whose free surface lies below
/// its highest node, and records the largest depth reached.
class CellSWE : public ComputationalCell {
public:
  void Update() override;
  void printCell(std::ofstream& out) override;
  void printCell() override;
};
