/*
 * Checks how a ComputationalCell, built on a CellSWE by the CellOnNodes fixture, derives its
 * geometry from its nodes and how its hydraulic methods respond to states set by hand. Every
 * table-driven test builds a fresh cell for each case, so no state passes from one case to the
 * next, and SCOPED_TRACE names the failing case. Expected values are computed here with the same
 * grouping of operations as the checked results, since most comparisons are exact.
 */
#include "solver/CellSWE.hpp"
#include "solver/ComputationalCell.hpp"
#include "tests/solver/CellFixture.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using testsupport::CellOnNodes;

// One expected geometry for the listed nodes: area, perimeter, centre, bed level zbr and the
// elevation zMax of the highest node.
struct GeometryCase {
  const char* description;
  std::vector<MeshNode> nodes;
  double area, perimeter, cx, cy, cz, zbr, zMax;
};

// Worked triangle: nodes (0,0,1), (1,0,2) and (0,1,6) give area 0.5, perimeter 1 + 1 + √2, centre
// (1/3, 1/3), mean elevation (1 + 2 + 6) / 3 = 3 as centre z and zbr, and zMax 6. The two squares
// differ only in node order, so the area comes out positive either way.
TEST(ComputationalCell, GeometryDoesNotDependOnOrientation) {
  const double s2 = std::sqrt(2.0);
  const GeometryCase cases[] = {
      {"unit square counter-clockwise",
       {MeshNode(0, 0, 1), MeshNode(1, 0, 1), MeshNode(1, 1, 1), MeshNode(0, 1, 1)},
       1.0,
       4.0,
       0.5,
       0.5,
       1.0,
       1.0,
       1.0},
      {"unit square clockwise",
       {MeshNode(0, 0, 1), MeshNode(0, 1, 1), MeshNode(1, 1, 1), MeshNode(1, 0, 1)},
       1.0,
       4.0,
       0.5,
       0.5,
       1.0,
       1.0,
       1.0},
      {"triangle with elevations 1, 2, 6",
       {MeshNode(0, 0, 1), MeshNode(1, 0, 2), MeshNode(0, 1, 6)},
       0.5,
       2.0 + s2,
       1.0 / 3.0,
       1.0 / 3.0,
       3.0,
       3.0,
       6.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    CellOnNodes<CellSWE> f(c.nodes);
    const ComputationalCell& cell = *f.cell;
    EXPECT_NEAR(cell.area, c.area, 1e-15);
    EXPECT_DOUBLE_EQ(cell.perimeter, c.perimeter);
    // charLength is 2·area/perimeter; the unit square gives 2·1/4 = 0.5, which is checked exactly
    // after the loop.
    EXPECT_DOUBLE_EQ(cell.charLength, (2.0 * cell.area) / cell.perimeter);
    EXPECT_DOUBLE_EQ(cell.center.x, c.cx);
    EXPECT_DOUBLE_EQ(cell.center.y, c.cy);
    EXPECT_DOUBLE_EQ(cell.center.z, c.cz);
    // The bed level is carried by zbr and zb, while center.zb stays exactly 0.
    EXPECT_EQ(cell.center.zb, 0.0);
    EXPECT_DOUBLE_EQ(cell.zbr, c.zbr);
    EXPECT_EQ(cell.zb, cell.zbr);
    EXPECT_EQ(cell.zMax, c.zMax);
    EXPECT_EQ(cell.NumNodes(), static_cast<int>(c.nodes.size()));
  }
  CellOnNodes<CellSWE> square(testsupport::unitSquare());
  EXPECT_EQ(square.cell->charLength, 0.5);
}

TEST(ComputationalCell, NextNodeWrapsAround) {
  CellOnNodes<CellSWE> f(testsupport::unitSquare());
  // With four nodes, NextNode(3) wraps to 0. nodeVal returns the address of the fixture's own
  // node, so the cell points at those nodes.
  EXPECT_EQ(f.cell->NextNode(0), 1);
  EXPECT_EQ(f.cell->NextNode(3), 0);
  EXPECT_EQ(f.cell->nodeVal(2), &f.nodes[2]);
}

TEST(ComputationalCellDeathTest, NextNodeOutOfRangeEndsTheProcessSilently) {
  // The threadsafe style runs the death test in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CellOnNodes<CellSWE> f(testsupport::unitSquare());
  // Exit code 255 and the pattern "^$" require that nothing is written to stderr.
  EXPECT_EXIT(f.cell->NextNode(4), ::testing::ExitedWithCode(255), "^$");
}

struct InitialCase {
  const char* description;
  double level, qx, qy;
  double h, expectQx, expectQy;
};

// With a bed of 2: level 3.5 gives depth 1.5 and keeps the discharges. Level 1.0 gives depth 0 and
// zero discharges, yet waterLevel still keeps 1.0. A depth of 0.00005 is kept as computed, written
// as (bed + 0.00005) - bed to match the rounding, but its discharges are dropped. A depth of
// exactly 1e-4 keeps them.
TEST(ComputationalCell, InitialConditionsMeasureTheDepthFromTheBed) {
  const double bed = 2.0;
  const InitialCase cases[] = {
      {"wet", 3.5, 0.4, -0.2, 1.5, 0.4, -0.2},
      {"level below the bed", 1.0, 0.4, 0.2, 0.0, 0.0, 0.0},
      {"depth 0.00005 loses its discharges", bed + 0.00005, 0.4, 0.2, (bed + 0.00005) - bed, 0.0,
       0.0},
      {"depth exactly 1e-4 keeps them", 1e-4, 0.4, 0.2, 1e-4, 0.4, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // The last case sits on a bed at 0 so that the depth is exactly 1e-4.
    const double z = c.level == 1e-4 ? 0.0 : bed;
    CellOnNodes<CellSWE> f(testsupport::unitSquare(z));
    f.cell->setHydrodynamicConditions(c.level, c.qx, c.qy);
    EXPECT_EQ(f.cell->U.h, c.h);
    EXPECT_EQ(f.cell->U.qx, c.expectQx);
    EXPECT_EQ(f.cell->U.qy, c.expectQy);
    EXPECT_EQ(f.cell->waterLevel, c.level);
  }
}

TEST(ComputationalCell, FixedBedLevelMovesTheInitialDepth) {
  CellOnNodes<CellSWE> f(testsupport::unitSquare(0.0));
  // setZbr comes before setHydrodynamicConditions, so the depth is measured from the fixed bed:
  // 2.0 - 1.25 = 0.75, not 2.0 from the node bed at 0.
  f.cell->setZbr(1.25);
  f.cell->setHydrodynamicConditions(2.0, 0.0, 0.0);
  EXPECT_EQ(f.cell->zbr, 1.25);
  EXPECT_EQ(f.cell->zb, 1.25);
  EXPECT_EQ(f.cell->U.h, 0.75);
}

struct FrictionCase {
  const char* description;
  double h, qx, qy, n;
};

TEST(ComputationalCell, ManningFrictionSourceTerm) {
  const FrictionCase cases[] = {
      {"wet, both discharges", 0.8, 0.3, -0.4, 0.03},
      {"wet, no Manning coefficient", 0.8, 0.3, -0.4, 0.0},
      {"depth exactly 1e-4 is dry", 1e-4, 0.3, -0.4, 0.03},
      {"dry", 0.0, 0.0, 0.0, 0.03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    CellOnNodes<CellSWE> f(testsupport::unitSquare());
    f.cell->setFriction(c.n);
    f.cell->U.set_values(c.h, c.qx, c.qy);
    f.cell->computeFriction();
    double ex = 0.0;
    double ey = 0.0;
    // Only depths strictly above 1e-4 give a friction term, so the case at exactly 1e-4 expects
    // zero. With n = 0, a is 0 and both components are zero.
    if (c.h > 1e-4) {
      const double q = std::sqrt(c.qx * c.qx + c.qy * c.qy);
      const double a = ((q * (c.n * c.n)) / c.h) / std::pow(c.h, 4.0 / 3.0);
      ex = (c.qx * (-a)) / c.h;
      ey = (c.qy * (-a)) / c.h;
    }
    // Friction never adds a term to the mass equation.
    EXPECT_EQ(f.cell->sourceTerm.h, 0.0);
    EXPECT_EQ(f.cell->sourceTerm.qx, ex);
    EXPECT_EQ(f.cell->sourceTerm.qy, ey);
  }
}

// The step is charLength/(|q|/h + √(g·h)) with no CFL factor. Moving case: |q| = 5, h = 2, so
// 0.5/(2.5 + 4.429) ≈ 0.0722. A depth of 1e-4 or less gives 1e20.
TEST(ComputationalCell, StableTimeStep) {
  struct Case {
    const char* description;
    double h, qx, qy, expected;
  };
  const double L = 0.5; // unit square
  const Case cases[] = {
      {"at rest", 2.0, 0.0, 0.0, L / (0.0 / 2.0 + std::sqrt(2.0 * 9.81))},
      {"moving", 2.0, 3.0, 4.0, L / (5.0 / 2.0 + std::sqrt(2.0 * 9.81))},
      {"depth exactly 1e-4", 1e-4, 0.0, 0.0, 1e20},
      {"dry", 0.0, 0.0, 0.0, 1e20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    CellOnNodes<CellSWE> f(testsupport::unitSquare());
    f.cell->U.set_values(c.h, c.qx, c.qy);
    EXPECT_EQ(f.cell->dtMin(), c.expected);
  }
}

TEST(ComputationalCell, NeighboursAndInterfacesAreAppendedInOrder) {
  CellOnNodes<CellSWE> f(testsupport::unitSquare());
  CellSWE a;
  CellSWE b;
  // AddCell and AddInterface append in call order, and each call raises the matching count by one.
  f.cell->AddCell(&a);
  f.cell->AddCell(&b);
  auto* face1 = reinterpret_cast<GenericInterface*>(0x10);
  auto* face2 = reinterpret_cast<GenericInterface*>(0x20);
  f.cell->AddInterface(face1, 'L');
  f.cell->AddInterface(face2, 'R');
  ASSERT_EQ(f.cell->nNeighbours, 2);
  EXPECT_EQ(f.cell->neighbours[0], &a);
  EXPECT_EQ(f.cell->neighbours[1], &b);
  ASSERT_EQ(f.cell->nInterfaces, 2);
  EXPECT_EQ(f.cell->interfaces[0], face1);
  EXPECT_EQ(f.cell->interfaces[1], face2);
}

} // namespace

// A bed set through the fixed bed level file moves the highest node with it: the relief of the
// cell (how far its highest node stands above its bed) is kept, so the rule that stops the
// water of a cell whose surface lies below its highest node acts on the cell's own shape.
TEST(ComputationalCell, FixedBedLevelKeepsTheReliefOfTheCell) {
  struct BedCase {
    const char* what;
    double bed;
  };
  // Elevations 1, 2, 6: bed 3 (the mean), highest node 3 m above it.
  const BedCase cases[] = {
      {"lowered below the nodes", -0.5},
      {"raised above the nodes", 10.0},
      {"equal to the mean of the nodes", 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CellOnNodes<CellSWE> f({MeshNode(0, 0, 1), MeshNode(1, 0, 2), MeshNode(0, 1, 6)});
    ComputationalCell& cell = *f.cell;
    // Worked: bed -0.5 gives zMax 6 + (-0.5 - 3) = 2.5, and bed 10 gives 13, so the highest node
    // stays 3 m above the bed.
    cell.setZbr(c.bed);
    EXPECT_EQ(cell.zbr, c.bed);
    EXPECT_EQ(cell.zb, c.bed);
    EXPECT_EQ(cell.zMax, 6.0 + (c.bed - 3.0));
  }
  // A level equal to the mean leaves the highest node bit for bit where the nodes put it.
  CellOnNodes<CellSWE> f({MeshNode(0, 0, 0.1), MeshNode(1, 0, 0.7), MeshNode(0, 1, 0.3)});
  const double zMax = f.cell->zMax;
  // zbr here is the floating-point mean of 0.1, 0.7 and 0.3, so this shifts zMax by a difference
  // of exactly zero.
  f.cell->setZbr(f.cell->zbr);
  EXPECT_EQ(f.cell->zMax, zMax);
}
