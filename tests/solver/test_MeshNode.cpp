/*
 * Exercises MeshNode on its own. Construction sets zb to the elevation, a copy raises zb to at
 * least z, and SetNode moves a node without touching zb. HDistance measures only in the x–y plane,
 * and the stream operators read three numbers and write three tab-ended ones.
 */
#include "solver/MeshNode.hpp"

#include <gtest/gtest.h>
#include <sstream>

namespace {

TEST(MeshNode, ConstructionAndCopyKeepTheBedAtOrAboveTheElevation) {
  const MeshNode built(1, 2, 3);
  EXPECT_EQ(built.zb, 3.0);

  MeshNode low(0, 0, 5);
  low.zb = 2; // bed below the elevation: the copy lifts it
  EXPECT_EQ(MeshNode(low).zb, 5.0);

  MeshNode high(0, 0, 5);
  high.zb = 7; // bed above the elevation: kept
  EXPECT_EQ(MeshNode(high).zb, 7.0);

  MeshNode moved(0, 0, 5);
  // SetNode gives the new elevation 9, yet zb stays at the 5 set by the constructor.
  moved.SetNode(1, 1, 9);
  EXPECT_EQ(moved.zb, 5.0);
}

TEST(MeshNode, HorizontalDistanceIgnoresElevation) {
  MeshNode a(0, 0, 0);
  MeshNode b(3, 4, 100);
  EXPECT_EQ(a.HDistance(b), 5.0);
}

TEST(MeshNode, StreamInputReadsThreeNumbersAndOutputWritesThreeTabbed) {
  std::istringstream in("1.5 -2e3\n\t7");
  MeshNode n(0, 0, 0);
  in >> n;
  EXPECT_EQ(n.x, 1.5);
  EXPECT_EQ(n.y, -2000.0);
  EXPECT_EQ(n.z, 7.0);
  // Stream input fills x, y and z only, so zb keeps the 0 the constructor gave it.
  EXPECT_EQ(n.zb, 0.0);
  std::ostringstream out;
  out << n;
  EXPECT_EQ(out.str(), "1.5\t-2000\t7\t");
}

} // namespace
