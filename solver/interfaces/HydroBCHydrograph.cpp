/*
 * Before each evaluation, sets Q from the hydrograph at the current time, then leaves the rest to
 * the imposed-discharge flux.
 */
#include "solver/interfaces/HydroBCHydrograph.hpp"

#include "solver/Globals.hpp"

HydroBCHydrograph::HydroBCHydrograph(ComputationalCell& cell, MeshNode& node1, MeshNode& node2,
                                     const std::string& fileName)
    : HydroBCDischarge(cell, node1, node2, 0.0), series(fileName, TimeSeries::KnotRule::AtKnot) {}

int HydroBCHydrograph::GetCurrent() { return series.advance(Globals::t); }

void HydroBCHydrograph::Flux() {
  // Advance first, so that valueAt interpolates on the segment holding Globals::t.
  const int i = GetCurrent();
  Q = series.valueAt(i, Globals::t);
  Qt = 0.0;
  HydroBCDischarge::Flux();
}
