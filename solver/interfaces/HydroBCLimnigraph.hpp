#pragma once

#include "solver/interfaces/HydroBCWaterLevel.hpp"
#include "solver/interfaces/TimeSeries.hpp"

#include <string>

/// Imposed free-surface level varying in time (boundary code -44): the limnigraph file (see
/// TimeSeries for its format and the stops on a bad file) gives etaB; each evaluation
/// interpolates etaB at Globals::t and then acts exactly as HydroBCWaterLevel.
/// The series moves onto the segment that starts at a knot only once t has passed the knot, so
/// a knot time gives the knot's value up to rounding.
class HydroBCLimnigraph : public HydroBCWaterLevel {
public:
  TimeSeries series;

  HydroBCLimnigraph(ComputationalCell& cell, MeshNode& node1, MeshNode& node2,
                    const std::string& fileName);
  ~HydroBCLimnigraph() override = default;

  void Flux() override;
  /// Advances the series to the segment of Globals::t (moving on once t has passed a knot).
  int GetCurrent();
};
