#pragma once

#include "solver/interfaces/GenericInterface.hpp"

/// Transmissive (free outflow) boundary of the shallow-water/Exner model (boundary code -2).
///
/// The water fluxes are those of HydroBCTransmissive: a supercritical cell (|Fr| > 1) passes
/// its own physical flux; otherwise the critical depth hc = (|qn| / sqrt(G))^(2/3) corrects it.
/// The sediment-layer flux is Fhs = ((zbr - zb) Smin + qsn) / (1 - porosity): the bed load
/// leaving through the edge plus the layer hs = zb - zbr carried out at the outgoing wave
/// speed Smin = min(S1, 0), where S1 is the slowest wave of the coupled water/bed system.
/// No layer leaves a cell whose layer is not thicker than ZERO_DEPTH (an outgoing Fhs is 0
/// there). A dry cell (depth not above ZERO_DEPTH, or NaN) receives nothing.
class SedBCTransmissive : public GenericInterface {
public:
  double Fhs = 0.0;
  double hc = 0.0;
  double qsxL = 0.0;
  double qsyL = 0.0;
  double qsnL = 0.0;
  double lambda = 0.0;
  double S1 = 0.0;
  double Smin = 0.0;

  SedBCTransmissive(ComputationalCell& cell, MeshNode& node1, MeshNode& node2);
  ~SedBCTransmissive() override;

  void Flux() override;
};
