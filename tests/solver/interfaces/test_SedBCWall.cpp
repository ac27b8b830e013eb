/*
 * Tests a wall boundary on a cell carrying a sediment layer. A wet cell receives only normal
 * momentum: the hydrostatic thrust, plus qn c and the advective term when water moves into the
 * wall, and never any mass, tangential or sediment flux. Each case sets the cell with setState,
 * runs Flux() and checks the stored fluxes and fluxBalance, which gets minus the edge length times
 * the normal flux rotated into x and y. Dry cells are left untouched, the edge geometry is
 * checked, and the water fluxes must equal those of HydroBCWall exactly.
 */
#include "solver/CellSWE_Exner.hpp"
#include "solver/Globals.hpp"
#include "solver/MeshNode.hpp"
#include "solver/interfaces/HydroBCWall.hpp"
#include "solver/interfaces/SedBCWall.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

struct WallCase {
  const char* what;
  double h, qx, qy, hs, qsx, qsy;
  double x1, y1, x2, y2; // edge, node order as in the interfaces file
  double fqn;            // expected normal momentum flux per unit length
};

// The state of a sediment cell whose layer is already part of its bed level.
void setState(CellSWE_Exner& cell, double h, double qx, double qy, double hs, double qsx,
              double qsy) {
  cell.U.set_values(h, qx, qy, hs, qsx, qsy);
  // zbr = 1 with the layer added to zb, so the surface sits at 1 + hs + h.
  cell.zbr = 1.0;
  cell.zb = cell.zbr + hs;
  cell.waterLevel = cell.zb + h;
  cell.dqsdh = -0.05;
}

} // namespace

TEST(SedBCWall, WetCellReceivesTheWallThrustAndNoSediment) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  const double c15 = std::sqrt(1.5 * 9.81);
  const double c2 = std::sqrt(2.0 * 9.81);
  // Still water gives 4.905 * 2^2 = 19.62. Into the wall the thrust grows by qn c plus the
  // advective qn^2 / h; away from the wall only 4.905 h^2 remains.
  const std::vector<WallCase> cases = {
      // Normal (1, 0), length 1.
      {"still water", 2.0, 0.0, 0.0, 0.3, 0.0, 0.0, 0, 0, 0, 1, 4.905 * 2.0 * 2.0},
      {"water into the wall: qn c + sigma", 1.5, 0.6, 0.2, 0.3, 0.01, 0.0, 0, 0, 0, 1,
       0.6 * c15 + (4.905 * 1.5 * 1.5 + (0.6 * 0.6) / 1.5)},
      {"water away from the wall: thrust only", 1.5, -0.6, 0.2, 0.3, -0.01, 0.0, 0, 0, 0, 1,
       4.905 * 1.5 * 1.5},
      // Normal (0, -1), length 2: qn = -qy.
      {"edge along x, water into the wall", 2.0, 0.1, -0.8, 0.5, 0.0, -0.02, 0, 0, 2, 0,
       0.8 * c2 + (4.905 * 2.0 * 2.0 + (0.8 * 0.8) / 2.0)},
      {"layer thinner than the wet limit", 2.0, 0.1, -0.8, 0.0, 0.0, 0.0, 0, 0, 2, 0,
       0.8 * c2 + (4.905 * 2.0 * 2.0 + (0.8 * 0.8) / 2.0)},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    CellSWE_Exner cell;
    setState(cell, tc.h, tc.qx, tc.qy, tc.hs, tc.qsx, tc.qsy);
    MeshNode n1(tc.x1, tc.y1, 0.0), n2(tc.x2, tc.y2, 0.0);
    SedBCWall wall(cell, n1, n2);
    const double L = std::hypot(tc.x2 - tc.x1, tc.y2 - tc.y1);
    // Normal (dy, -dx) / L: edge (0,0) -> (2,0) gives (0, -1), so qn = -qy = 0.8 in those cases.
    const double nx = (tc.y2 - tc.y1) / L, ny = (tc.x1 - tc.x2) / L;

    wall.Flux();

    EXPECT_EQ(wall.Fh, 0.0);
    EXPECT_DOUBLE_EQ(wall.Fqn, tc.fqn);
    EXPECT_EQ(wall.Fqt, 0.0);
    // No sediment crosses a wall, whatever the bed load.
    EXPECT_EQ(wall.Fhs, 0.0);
    EXPECT_EQ(cell.fluxBalance.h, 0.0);
    // With normal (1, 0) and length 1 the x balance is -Fqn; along the x edge the y balance is
    // -(-1) Fqn * 2 = +2 Fqn.
    EXPECT_DOUBLE_EQ(cell.fluxBalance.qx, -(nx * tc.fqn) * L);
    EXPECT_DOUBLE_EQ(cell.fluxBalance.qy, -(ny * tc.fqn) * L);
    EXPECT_EQ(cell.fluxBalance.hs, 0.0);
  }
}

TEST(SedBCWall, DryCellIsLeftUntouched) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  // A depth of exactly 1e-4 is still dry, and NaN is treated as dry as well.
  const std::vector<std::pair<const char*, double>> depths = {
      {"depth exactly at the wet limit", 1e-4},
      {"no water", 0.0},
      {"negative depth", -0.01},
      {"depth not a number", std::numeric_limits<double>::quiet_NaN()},
  };
  for (const auto& [what, h] : depths) {
    SCOPED_TRACE(what);
    CellSWE_Exner cell;
    setState(cell, h, 0.5, 0.5, 0.4, 0.1, 0.1);
    // Preset balances make any addition by Flux() visible.
    cell.fluxBalance.set_values(7.0, 8.0, 9.0, 10.0, 0.0, 0.0);
    MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 1.0, 0.0);
    SedBCWall wall(cell, n1, n2);

    wall.Flux();

    EXPECT_EQ(cell.fluxBalance.h, 7.0);
    EXPECT_EQ(cell.fluxBalance.qx, 8.0);
    EXPECT_EQ(cell.fluxBalance.qy, 9.0);
    EXPECT_EQ(cell.fluxBalance.hs, 10.0);
  }
}

TEST(SedBCWall, EdgeGeometry) {
  CellSWE_Exner cell;
  MeshNode n1(0.0, 0.0, 0.0), n2(0.0, 2.0, 0.0);
  SedBCWall wall(cell, n1, n2);
  EXPECT_EQ(wall.normal.x, 1.0);
  EXPECT_EQ(wall.normal.y, 0.0);
  EXPECT_EQ(wall.length, 2.0);
  EXPECT_EQ(wall.leftCell, &cell);
  // A boundary has no right cell, so rightCell is null.
  EXPECT_EQ(wall.rightCell, nullptr);
  EXPECT_EQ(wall.nodes[0], &n1);
  EXPECT_EQ(wall.nodes[1], &n2);
}

TEST(SedBCWall, WaterFluxesAreThoseOfTheShallowWaterWall) {
  Globals_Sed::g_sedimentsPorosity = 0.4;
  struct State {
    const char* what;
    double h, qx, qy;
  };
  const std::vector<State> states = {
      {"still", 1.2, 0.0, 0.0},
      {"towards the wall", 0.7, 0.9, -0.3},
      {"away from the wall", 0.7, -0.9, 0.3},
      {"fast, oblique", 0.05, 1.1, 2.0},
      {"dry", 1e-4, 0.5, 0.5},
  };
  for (const auto& st : states) {
    SCOPED_TRACE(st.what);
    CellSWE_Exner sedCell, hydroCell;
    setState(sedCell, st.h, st.qx, st.qy, 0.4, 0.02, 0.01);
    setState(hydroCell, st.h, st.qx, st.qy, 0.4, 0.02, 0.01);
    // Oblique edge, so the thrust is split over x and y.
    MeshNode n1(0.3, -0.2, 0.0), n2(1.4, 0.9, 0.0);
    SedBCWall sed(sedCell, n1, n2);
    HydroBCWall hydro(hydroCell, n1, n2);

    sed.Flux();
    hydro.Flux();

    // Bit-for-bit equality with the shallow-water wall, the dry case included.
    EXPECT_EQ(sedCell.fluxBalance.h, hydroCell.fluxBalance.h);
    EXPECT_EQ(sedCell.fluxBalance.qx, hydroCell.fluxBalance.qx);
    EXPECT_EQ(sedCell.fluxBalance.qy, hydroCell.fluxBalance.qy);
    EXPECT_EQ(sedCell.fluxBalance.hs, 0.0);
  }
}
