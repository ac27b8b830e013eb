/*
 * Checks the wall boundary. It passes no mass. Its normal momentum flux is the hydrostatic thrust
 * 4.905 h^2 when qn is negative, and qn c + sigma otherwise. The edge normal comes from node order
 * as (y2 - y1, x1 - x2) / L, and the cell's accumulator ends as -(0, nx Fqn, ny Fqn) L. Dry
 * depths, including exactly 1e-4 and NaN, leave the accumulator exactly untouched.
 */
#include "solver/CellSWE.hpp"
#include "solver/interfaces/HydroBCWall.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct WallCase {
  std::string what;
  double x1, y1, x2, y2; // edge in record order
  double h, qx, qy;
  bool untouched; // the accumulator must stay exactly (0, 0, 0)
};

// Expected accumulator: -(0, nx Fqn, ny Fqn) L with the wall's momentum flux written out.
void expectWall(const WallCase& k, const HydraulicVariableSWE& acc) {
  const double L = std::sqrt((k.x2 - k.x1) * (k.x2 - k.x1) + (k.y2 - k.y1) * (k.y2 - k.y1));
  // Worked: (0,0) -> (0,1) gives normal (1, 0), while (3,0) -> (0,4) gives L = 5 and normal (0.8,
  // 0.6).
  const double nx = (k.y2 - k.y1) / L;
  const double ny = (k.x1 - k.x2) / L;
  const double qn = k.qx * nx + k.qy * ny;
  const double c = std::sqrt(k.h * 9.81);
  const double sigma = 4.905 * k.h * k.h + qn * qn / k.h;
  // qn = 0 takes the second form, which for still water reduces to sigma = 4.905 h^2.
  const double Fqn = qn < 0.0 ? 4.905 * k.h * k.h : qn * c + sigma;
  // The tolerance grows with the size of the expected entry Fqn L.
  const double tol = 1e-13 * (1.0 + std::fabs(Fqn * L));
  // A wall never moves mass, so the mass entry must be exactly zero.
  EXPECT_EQ(acc.h, 0.0);
  EXPECT_NEAR(acc.qx, -nx * Fqn * L, tol);
  EXPECT_NEAR(acc.qy, -ny * Fqn * L, tol);
}

TEST(HydroBCWall, TableOfStates) {
  const std::vector<WallCase> cases = {
      {"dry cell: nothing added", 0, 0, 1, 0, 0.0, 0.3, 0.2, true},
      {"depth exactly ZERO_DEPTH counts as dry", 0, 0, 1, 0, 1e-4, 0.0, 0.0, true},
      {"NaN depth counts as dry", 0, 0, 1, 0, std::nan(""), 0.0, 0.0, true},
      {"still water: hydrostatic thrust only", 0, 0, 0, 1, 2.0, 0.0, 0.0, false},
      {"water moving into the wall is reflected", 0, 0, 0, 1, 1.5, 0.8, 0.3, false},
      {"water moving away feels the thrust only", 0, 0, 0, 1, 1.5, -0.8, 0.3, false},
      {"slanted edge of length 5, flow into it", 3, 0, 0, 4, 0.7, -0.2, -0.6, false},
      {"slanted edge of length 5, flow away", 3, 0, 0, 4, 0.7, 0.2, 0.6, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MeshNode n1(k.x1, k.y1, 0.0);
    MeshNode n2(k.x2, k.y2, 0.0);
    CellSWE cell;
    cell.U.set_values(k.h, k.qx, k.qy);
    HydroBCWall wall(cell, n1, n2);
    wall.Flux();
    if (k.untouched) {
      EXPECT_EQ(cell.fluxBalance.h, 0.0);
      EXPECT_EQ(cell.fluxBalance.qx, 0.0);
      EXPECT_EQ(cell.fluxBalance.qy, 0.0);
    } else {
      expectWall(k, cell.fluxBalance);
    }
  }
}

TEST(HydroBCWall, StillWaterGivesTheHydrostaticThrustExactly) {
  // Edge (0,0) -> (0,1): normal (1, 0), L = 1; 4.905 * 2 * 2 = 19.62.
  MeshNode n1(0.0, 0.0, 0.0);
  MeshNode n2(0.0, 1.0, 0.0);
  CellSWE cell;
  cell.U.set_values(2.0, 0.0, 0.0);
  HydroBCWall wall(cell, n1, n2);
  wall.Flux();
  EXPECT_DOUBLE_EQ(wall.Fqn, 19.62);
  // With L = 1 and normal (1, 0), qx receives exactly -Fqn.
  EXPECT_DOUBLE_EQ(cell.fluxBalance.qx, -19.62);
  EXPECT_EQ(cell.fluxBalance.qy, 0.0);
  EXPECT_EQ(wall.Fh, 0.0);
  EXPECT_EQ(wall.Fqt, 0.0);
}

TEST(HydroBCWall, EdgeGeometry) {
  MeshNode a(0.0, 0.0, 5.0);
  MeshNode b(1.0, 0.0, -3.0);
  MeshNode c(0.0, 2.0, 0.0);
  CellSWE cell;
  HydroBCWall ab(cell, a, b);
  // (0,0) -> (1,0) gives normal (0, -1) by the same formula as expectWall, and (0,0) -> (0,2)
  // gives (1, 0) with length 2.
  EXPECT_EQ(ab.normal.x, 0.0);
  EXPECT_EQ(ab.normal.y, -1.0);
  EXPECT_EQ(ab.length, 1.0); // z plays no part
  HydroBCWall ac(cell, a, c);
  EXPECT_EQ(ac.normal.x, 1.0);
  EXPECT_EQ(ac.normal.y, 0.0);
  EXPECT_EQ(ac.length, 2.0);
  // The wall keeps the addresses of the nodes it was given and, as a boundary, has no right cell.
  EXPECT_EQ(ac.nodes[0], &a);
  EXPECT_EQ(ac.nodes[1], &c);
  EXPECT_EQ(ac.rightCell, nullptr);
}

} // namespace
