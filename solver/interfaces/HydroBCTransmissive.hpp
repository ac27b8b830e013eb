#pragma once

#include "solver/interfaces/GenericInterface.hpp"

/// Transmissive, free-outflow boundary (boundary code -2).
/// A dry cell (depth not above ZERO_DEPTH, or NaN) receives nothing and no lock is taken.
/// A supercritical cell (|Fr| > 1) passes its own physical flux (qn, sigma, mu). Otherwise
/// (|Fr| <= 1) the boundary holds the critical depth hc = (|qn| / sqrt(G))^(2/3) of the normal
/// discharge and the flux is corrected towards it along the outgoing wave vn - c; still water
/// therefore flows out with Fh = h c.
class HydroBCTransmissive : public GenericInterface {
public:
  /// Critical depth of the last subcritical evaluation (m).
  double hc = 0.0;

  HydroBCTransmissive(ComputationalCell& cell, MeshNode& node1, MeshNode& node2);
  ~HydroBCTransmissive() override = default;

  void Flux() override;
};
