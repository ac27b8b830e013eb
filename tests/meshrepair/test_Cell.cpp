/*
 * Tests the mesh-repair node and cell types. A Node keeps its own id through += and /=. A Cell
 * built from node pointers takes the plain mean of its nodes as its centre and keeps their order.
 * Its orientation value is twice the signed area of the first fan triangle about the centre that
 * is negative, or of the last, closing triangle when none is. Cells point into vectors made by
 * makeNodes and refs, so those vectors must outlive the cells and must not grow.
 */
#include "meshrepair/Cell.hpp"
#include "meshrepair/Node.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using trellum::Cell;
using trellum::Node;

/// Nodes with ids 0, 1, ... at the given (x, y) points, z = 7.
std::vector<Node> makeNodes(const std::vector<std::pair<double, double>>& points) {
  std::vector<Node> nodes;
  for (const auto& [x, y] : points) {
    // Each id is the vector's size before the node is added, so ids run 0, 1, 2 and so on.
    nodes.emplace_back(static_cast<int>(nodes.size()), x, y, 7.0);
  }
  return nodes;
}

// The pointers address the elements of `nodes`; adding to that vector afterwards would leave them
// dangling.
std::vector<Node*> refs(std::vector<Node>& nodes) {
  std::vector<Node*> list;
  for (Node& node : nodes) {
    list.push_back(&node);
  }
  return list;
}

TEST(TrellumNode, ConstructorsAndArithmeticKeepTheId) {
  const Node origin;
  EXPECT_EQ(origin.id, 0);
  EXPECT_EQ(origin.x, 0.0);
  EXPECT_EQ(origin.y, 0.0);
  EXPECT_EQ(origin.z, 0.0);

  Node a(4, std::vector<double>{1.5, -2.0, 3.25});
  EXPECT_EQ(a.id, 4);
  EXPECT_EQ(a.x, 1.5);
  EXPECT_EQ(a.y, -2.0);
  EXPECT_EQ(a.z, 3.25);

  // += sums the coordinates but keeps id 4, not 9; /= divides every coordinate and keeps the id
  // too.
  a += Node(9, 0.5, 4.0, 0.75);
  EXPECT_EQ(a.id, 4);
  EXPECT_EQ(a.x, 2.0);
  EXPECT_EQ(a.y, 2.0);
  EXPECT_EQ(a.z, 4.0);

  a /= 4.0;
  EXPECT_EQ(a.id, 4);
  EXPECT_EQ(a.x, 0.5);
  EXPECT_EQ(a.y, 0.5);
  EXPECT_EQ(a.z, 1.0);
}

TEST(TrellumCell, BuildsItsCentreAndKeepsItsNodeOrder) {
  std::vector<Node> nodes = makeNodes({{0, 0}, {4, 0}, {4, 2}, {0, 4}});
  nodes[3].z = 11.0;
  const Cell anonymous(refs(nodes));
  // A cell built without an id gets -404. For this four-node cell, room for at least four
  // interfaces is reserved, but none is added.
  EXPECT_EQ(anonymous.id, -404);
  EXPECT_EQ(anonymous.number_of_nodes, 4);
  EXPECT_TRUE(anonymous.interfaces.empty());
  EXPECT_GE(anonymous.interfaces.capacity(), 4U);
  EXPECT_EQ(anonymous.center.id, 0);
  EXPECT_EQ(anonymous.center.x, 2.0); // (0 + 4 + 4 + 0) / 4
  EXPECT_EQ(anonymous.center.y, 1.5); // (0 + 0 + 2 + 4) / 4
  EXPECT_EQ(anonymous.center.z, 8.0); // (7 + 7 + 7 + 11) / 4

  const Cell numbered(12, refs(nodes));
  EXPECT_EQ(numbered.id, 12);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(numbered.nodes[i], &nodes[i]);
  }
  EXPECT_EQ(numbered.next_node_index(0), 1);
  EXPECT_EQ(numbered.next_node_index(2), 3);
  // The index after the last node wraps to 0.
  EXPECT_EQ(numbered.next_node_index(3), 0);
  EXPECT_EQ(numbered.next_node(3), &nodes[0]);
}

TEST(TrellumCell, OrientationValueIsThatOfTheFirstNegativeFanTriangle) {
  // Twice the signed area of the triangle (c, p, q): (px - cx)(qy - cy) - (py - cy)(qx - cx).
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;
    double expected;
    bool misoriented;
  };
  // Each expected value below is traced from the centre and the node order.
  const Case cases[] = {
      // c = (2, 1.5); triangles 6, 4, 6, then the closing one (c, (0,4), (0,0)):
      // (0 - 2)(0 - 1.5) - (4 - 1.5)(0 - 2) = 3 + 5 = 8.
      {"convex, counter-clockwise: the closing triangle",
       {{0, 0}, {4, 0}, {4, 2}, {0, 4}},
       8.0,
       false},
      // Same cell, clockwise: the first triangle (c, (0,0), (0,4)):
      // (0 - 2)(4 - 1.5) - (0 - 1.5)(0 - 2) = -5 - 3 = -8; the loop stops there.
      {"convex, clockwise: the first triangle", {{0, 0}, {0, 4}, {4, 2}, {4, 0}}, -8.0, true},
      // c = (1.25, 2); triangles 8, then (c, (4,0), (1,2)):
      // (4 - 1.25)(2 - 2) - (0 - 2)(1 - 1.25) = 0 - 0.5 = -0.5; the third (-1) is not reached.
      {"second triangle first negative", {{0, 0}, {4, 0}, {1, 2}, {0, 6}}, -0.5, true},
      // c = (1, 0): every triangle is flat.
      {"collinear nodes", {{0, 0}, {1, 0}, {2, 0}}, 0.0, false},
      {"no nodes", {}, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Node> nodes = makeNodes(c.points);
    const Cell cell(3, refs(nodes));
    EXPECT_EQ(cell.get_orientation(), c.expected);
    // A value below zero is what marks the cell as misoriented.
    EXPECT_EQ(cell.get_orientation() < 0.0, c.misoriented);
  }
}

TEST(TrellumCell, OrientationIsRecomputedAboutTheFirstCentreAfterReversal) {
  std::vector<Node> nodes = makeNodes({{0, 0}, {0, 4}, {4, 2}, {4, 0}});
  Cell cell(0, refs(nodes));
  ASSERT_EQ(cell.get_orientation(), -8.0);

  std::reverse(cell.nodes.begin(), cell.nodes.end());
  // The elevations change after the cell was built: a recomputed centre would show it.
  for (Node& node : nodes) {
    node.z = 100.0;
  }
  // The centre is not rebuilt: its z stays at 7, the mean at construction, although every node is
  // now at 100.
  cell.compute_orientation();
  // New order (4,0), (4,2), (0,4), (0,0); c = (2, 1.5); triangles 4, 6, 8, then the closing one
  // (c, (0,0), (4,0)): (0 - 2)(0 - 1.5) - (0 - 1.5)(4 - 2) = 3 + 3 = 6.
  EXPECT_EQ(cell.get_orientation(), 6.0);
  EXPECT_EQ(cell.center.x, 2.0);
  EXPECT_EQ(cell.center.y, 1.5);
  EXPECT_EQ(cell.center.z, 7.0);
  EXPECT_EQ(cell.number_of_nodes, 4);
  EXPECT_EQ(cell.id, 0);
}

TEST(TrellumCell, ANotANumberValueIsNotMisoriented) {
  // A NaN coordinate makes the centre and every triangle NaN. NaN compares false with < 0.0, so
  // the cell is not counted as misoriented.
  std::vector<Node> nodes = makeNodes({{0, 0}, {NAN, 0}, {1, 1}});
  const Cell cell(0, refs(nodes));
  EXPECT_TRUE(std::isnan(cell.get_orientation()));
  EXPECT_FALSE(cell.get_orientation() < 0.0);
}

} // namespace
