#pragma once

#include "solver/ComputationalCell.hpp"
#include "solver/Globals.hpp"

/// Keeps the water a cell gives away in one flow step within what it holds, in both models.
///
/// During the flux loop every interface adds the volume rate that leaves a cell through it
/// (its edge length times its mass flux) to that cell's `outflow`, under the lock it already
/// holds for the accumulator. Once the loop is done, a cell whose outgoing volume
/// dt x outflow exceeds the water it held at the start of the step, max(h, 0) x area, gets the
/// factor theta = max(h, 0) x area / (dt x outflow); every interface through which water
/// leaves such a cell then has its whole applied flux (mass and both momentum components, on
/// both of its sides, so that mass stays conserved) scaled by theta. Each interface carries
/// water out of one side only, so it is scaled at most once, by its donor; and a donor's own
/// outgoing fluxes are never changed by another cell, so the factors depend only on the
/// finished flux loop, neither on the order of the interfaces nor on the number of threads
/// (beyond the rounding of the sums, which follows the threads as the accumulators do). The
/// scaled cell's update sets a depth left below 0 by rounding to 0.
///
/// In the sediment model only the water components (h, qx, qy) are scaled; the sediment layer
/// has its own budget (SedimentLayerBudget).
///
/// A cell becomes a candidate the moment its running outflow exceeds what it holds (the sum
/// only grows, so this happens at most once per step and exactly for the cells that overdraw);
/// a step in which no cell overdraws does nothing more.
class WaterBudget {
public:
  /// Water volume the cell holds: max(h, 0) x area (0 for a NaN depth).
  static double held(const ComputationalCell& cell) {
    const double h = cell.U.h;
    return (h > 0.0 ? h : 0.0) * cell.area;
  }

  /// `volumeRate` (> 0: edge length times mass flux) leaves `cell` in this step. Called from
  /// the flux loop with the cell's lock held.
  static void noteOutflow(ComputationalCell& cell, double volumeRate) {
    const double before = cell.outflow;
    cell.outflow = before + volumeRate;
    const double dt = Globals::dt;
    if (dt * cell.outflow > held(cell) && !(dt * before > held(cell))) {
      addCandidate(cell);
    }
  }

  /// Scales the outgoing fluxes of the cells that would give away more water than they hold,
  /// corrects both cells' accumulators and the interfaces' applied flux vectors, and forgets
  /// the candidates. Called once after the flux loop, outside any parallel region.
  static void limit();

  /// Forgets the candidates (a new flux loop starts).
  static void clear();

private:
  static void addCandidate(ComputationalCell& cell);
};
