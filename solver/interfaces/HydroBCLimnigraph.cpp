/*
 * Before each evaluation, sets the imposed level etaB from the limnigraph at the current time,
 * then runs the water-level boundary on it.
 */
#include "solver/interfaces/HydroBCLimnigraph.hpp"

#include "solver/Globals.hpp"

HydroBCLimnigraph::HydroBCLimnigraph(ComputationalCell& cell, MeshNode& node1, MeshNode& node2,
                                     const std::string& fileName)
    : HydroBCWaterLevel(cell, node1, node2, 0.0), series(fileName, TimeSeries::KnotRule::PastKnot) {
}

int HydroBCLimnigraph::GetCurrent() { return series.advance(Globals::t); }

void HydroBCLimnigraph::Flux() {
  // Advance first, so that valueAt interpolates on the segment holding Globals::t.
  const int i = GetCurrent();
  etaB = series.valueAt(i, Globals::t);
  HydroBCWaterLevel::Flux();
}
