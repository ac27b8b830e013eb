#include "solver/interfaces/HydroBCDischarge.hpp"

HydroBCDischarge::HydroBCDischarge(ComputationalCell& cell, MeshNode& node1, MeshNode& node2,
                                   double Q_)
    : Q(Q_) {
  leftCell = &cell;
  setEdge(node1, node2);
}

void HydroBCDischarge::Flux() {
  hL = leftCell->UVal().h;
  if (!(hL > Constants::ZERO_DEPTH)) {
    // A dry cell has no water to give: an imposed inflow fills it, an outflow passes nothing.
    Fh = Q > 0.0 ? 0.0 : Q;
    Fqn = 0.0;
    Fqt = 0.0;
    buildFluxVector(flux, Fh, Fqn, Fqt);
    subtractFromLeft(flux);
    return;
  }
  readLeftState();
  imposedDischargeFluxes(Q, Qt);

  buildFluxVector(flux, Fh, Fqn, Fqt);
  subtractFromLeft(flux);
}
