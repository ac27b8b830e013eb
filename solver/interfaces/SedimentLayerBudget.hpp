#pragma once

#include "solver/ComputationalCell.hpp"
#include "solver/Globals.hpp"

/// Keeps the sediment-layer fluxes of one flow step within what each cell holds.
///
/// A cell never gives away more layer in one step than it holds: once the layer fluxes of the
/// step are known, each cell's outgoing layer fluxes are scaled by
/// min(1, max(hs, 0) area / V), V being the layer volume they take out in the step,
/// dt times the sum of L Fhs over the cell's outgoing interfaces (what its update subtracts).
/// The cell on the other side of a scaled flux receives the scaled flux: both accumulators are
/// corrected by the same amount, so the layer volume is conserved.
///
/// During the flux loop the sediment interfaces call noteDonor for the cell their layer flux
/// leaves. A cell becomes a candidate only when that one flux, taken as many times as the cell
/// has interfaces, could empty its layer in the step: every cell that needs scaling is a
/// candidate, and when none does nothing more is done. After the flux loop, outside any
/// parallel region, limit() scales the candidates' outgoing fluxes, the cells in index order
/// and each one's interfaces in its own order, so the result depends neither on the order in
/// which the interfaces were evaluated nor on the number of threads.
class SedimentLayerBudget {
public:
  /// A layer flux `outflow` (Fhs times the edge length, > 0) leaves `cell` in this step.
  /// Thread-safe; called from the flux loop.
  static void noteDonor(ComputationalCell& cell, double outflow) {
    const double hs = cell.U.hs;
    const double held = (hs > 0.0 ? hs : 0.0) * cell.area;
    // The margin keeps every cell whose outgoing volume exceeds its layer, whatever the
    // rounding of the sums.
    if ((Globals::dt * outflow) * cell.nInterfaces >= held * 0.999999) {
      addCandidate(cell);
    }
  }

  /// Scales the outgoing layer fluxes of the candidates that would give away more than they
  /// hold, corrects both cells' accumulators and the interfaces' flux vectors, and forgets the
  /// candidates. Called once after the flux loop, outside any parallel region.
  static void limit();

  /// Called once after the cell updates of the step, outside any parallel region. A cell whose
  /// outgoing layer fluxes limit() scaled gave its whole layer: a layer its update left below 0
  /// is rounding, and is set to 0 with the bed level and the surface that follow from it (as
  /// the depth of a drained cell is). Anywhere else a layer below 0 is left as it is. Costs
  /// nothing in a step that scaled no cell.
  static void settle();

  /// Forgets the candidates and the scaled cells (a new flux loop starts).
  static void clear();

private:
  static void addCandidate(ComputationalCell& cell);
};
