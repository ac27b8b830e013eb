/*
 * Checks CellSWE::Update. It adds the flux balance times dt over the cell area to the state, and
 * adds the friction source scaled by h g dt. It limits friction that would turn a discharge around
 * or push on one the fluxes reversed. It drops discharges when the cell is dry or its surface lies
 * below its highest node, then refreshes waterLevel and maxRecord and zeroes the balance and the
 * source.
 */
#include "solver/CellSWE.hpp"
#include "solver/Globals.hpp"
#include "tests/solver/CellFixture.hpp"

#include <gtest/gtest.h>

namespace {

using testsupport::CellOnNodes;

struct UpdateCase {
  const char* description;
  std::vector<MeshNode> nodes;
  HydraulicVariableSWE U;      // state before the update
  HydraulicVariableSWE flux;   // accumulated interface fluxes
  HydraulicVariableSWE source; // friction source term
  double dt;
  HydraulicVariableSWE expected; // h, qx, qy after the update
  double maxRecord;
};

HydraulicVariableSWE v3(double h, double qx, double qy) {
  HydraulicVariableSWE v;
  v.set_values(h, qx, qy);
  return v;
}

TEST(CellSWE, Update) {
  const auto flat = testsupport::unitSquare(0.0);
  const std::vector<MeshNode> sloping = {MeshNode(0, 0, 0), MeshNode(1, 0, 0), MeshNode(1, 1, 2),
                                         MeshNode(0, 1, 2)}; // zbr = 1, zMax = 2
  const double dt = 0.1;
  // The friction factor h g dt with h = 1, written in the same order of operations so the expected
  // values compare exactly.
  const double s = 1.0 * (dt * 9.81);
  // On the unit square the area is 1, so the flux part is flux times dt. In the friction cases,
  // 0.1 - 0.15 would turn qx around, so it stops at 0; 0.1 - 0.1 is exactly 0, so friction then
  // applies in full. In the reversed qx case, fluxes take qx from 0.01 to -0.2, and friction of
  // -0.5 exceeds the old 0.01, so -0.2 is kept. A depth of 0.01 - 0.1 is negative, so the
  // discharges go and the depth stays. On the sloping cell the surface 0.5 + 1 is below 2.
  const UpdateCase cases[] = {
      {"no flux, surface above the nodes: state kept", flat, v3(1.0, 0.2, -0.1), v3(0, 0, 0),
       v3(0, 0, 0), dt, v3(1.0, 0.2, -0.1), 1.0},
      {"flux part scaled by dt / area", flat, v3(1.0, 0.2, -0.1), v3(-0.5, 1.0, 2.0), v3(0, 0, 0),
       dt, v3(1.0 + (-0.5 * dt), 0.2 + 1.0 * dt, -0.1 + 2.0 * dt), 1.0 + (-0.5 * dt)},
      {"friction applied times g h dt", flat, v3(1.0, 0.2, -0.1), v3(0, 0, 0), v3(0.0, -0.1, 0.05),
       dt, v3(1.0, 0.2 + (-0.1 * s), -0.1 + 0.05 * s), 1.0},
      {"friction turning qx around: limited to 0", flat, v3(1.0, 0.1, 0.0), v3(0, 0, 0),
       v3(0.0, -0.15 / s, 0.0), dt, v3(1.0, 0.0, 0.0), 1.0},
      {"qx zero after the flux part: no limiting", flat, v3(1.0, 0.1, 0.0), v3(0, -1.0, 0),
       v3(0.0, -0.05 / s, 0.0), dt, v3(1.0, (0.1 + -1.0 * dt) + (-0.05 / s) * s, 0.0), 1.0},
      {"fluxes reversed qx, friction pushes on by more than the old qx: held at the flux part's "
       "value",
       flat, v3(1.0, 0.01, 0.0), v3(0, -2.1, 0), v3(0.0, -0.5 / s, 0.0), dt,
       v3(1.0, 0.01 + -2.1 * dt, 0.0), 1.0},
      {"fluxes reversed qy, friction pushes on by less than the old qy: kept", flat,
       v3(1.0, 0.0, 0.01), v3(0, 0, -2.1), v3(0.0, 0.0, -0.005 / s), dt,
       v3(1.0, 0.0, (0.01 + -2.1 * dt) + (-0.005 / s) * s), 1.0},
      {"negative depth after the flux: dry rule, depth kept", flat, v3(0.01, 0.2, 0.1),
       v3(-1.0, 0.0, 0.0), v3(0, 0, 0), dt, v3(0.01 + (-1.0 * dt), 0.0, 0.0), 0.0},
      {"free surface below the highest node: discharges dropped", sloping, v3(0.5, 0.2, 0.1),
       v3(0, 0, 0), v3(0, 0, 0), dt, v3(0.5, 0.0, 0.0), 0.5},
      {"depth exactly 1e-4 keeps its discharges", flat, v3(1e-4, 0.2, 0.1), v3(0, 0, 0),
       v3(0, 0, 0), dt, v3(1e-4, 0.2, 0.1), 1e-4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    CellOnNodes<CellSWE> f(c.nodes);
    CellSWE& cell = *f.cell;
    cell.U = c.U;
    cell.fluxBalance = c.flux;
    cell.sourceTerm = c.source;
    Globals::dt = c.dt;
    cell.Update();
    EXPECT_EQ(cell.U.h, c.expected.h);
    EXPECT_EQ(cell.U.qx, c.expected.qx);
    EXPECT_EQ(cell.U.qy, c.expected.qy);
    // Holds in every case, including the negative depth.
    EXPECT_EQ(cell.waterLevel, cell.U.h + cell.zbr);
    // The record starts at 0, so the dry case's negative depth leaves it there.
    EXPECT_EQ(cell.maxRecord.h, c.maxRecord);
    EXPECT_EQ(cell.fluxBalance.h, 0.0);
    EXPECT_EQ(cell.fluxBalance.qx, 0.0);
    EXPECT_EQ(cell.fluxBalance.qy, 0.0);
    EXPECT_EQ(cell.sourceTerm.qx, 0.0);
    EXPECT_EQ(cell.sourceTerm.qy, 0.0);
  }
}

TEST(CellSWE, MaxRecordOnlyGrows) {
  CellOnNodes<CellSWE> f(testsupport::unitSquare());
  Globals::dt = 1.0;
  f.cell->U.set_values(2.0, 0, 0);
  // The first step only records 2; the second drains 1 m, and the record keeps 2.
  f.cell->Update();
  f.cell->fluxBalance.set_values(-1.0, 0, 0); // drains 1 m
  f.cell->Update();
  EXPECT_EQ(f.cell->U.h, 1.0);
  EXPECT_EQ(f.cell->maxRecord.h, 2.0);
}

} // namespace
