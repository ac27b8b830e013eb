#pragma once

#include "solver/interfaces/HydroBCDischarge.hpp"
#include "solver/interfaces/TimeSeries.hpp"

#include <string>

/// Imposed unit discharge varying in time (boundary code -33): the hydrograph file (see
/// TimeSeries for its format and the stops on a bad file) gives Q along the outward normal;
/// each evaluation interpolates Q at Globals::t and then acts exactly as HydroBCDischarge.
/// At a knot time the series is already on the segment that starts there and gives the knot's
/// value exactly.
class HydroBCHydrograph : public HydroBCDischarge {
public:
  TimeSeries series;

  HydroBCHydrograph(ComputationalCell& cell, MeshNode& node1, MeshNode& node2,
                    const std::string& fileName);
  ~HydroBCHydrograph() override = default;

  void Flux() override;
  /// Advances the series to the segment of Globals::t (moving on once t reaches a knot).
  int GetCurrent();
};
