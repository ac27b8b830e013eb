/*
 * Checks how the six-component hydraulic variable adds, subtracts, scales, is set and is printed:
 * the compound operators change h, qx, qy and hs but leave qsx and qsy, the three-value setter
 * replaces only h, qx and qy, and the stream shows h, qx and qy alone.
 */
#include "solver/HydraulicVariableSWE.hpp"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// Every component gets a distinct value, so a check can tell which of them an operation leaves
// alone.
HydraulicVariableSWE make(double h, double qx, double qy, double hs, double qsx, double qsy) {
  HydraulicVariableSWE v;
  v.set_values(h, qx, qy, hs, qsx, qsy);
  return v;
}

void expectComponents(const HydraulicVariableSWE& v, const double (&e)[6]) {
  EXPECT_EQ(v.h, e[0]);
  EXPECT_EQ(v.qx, e[1]);
  EXPECT_EQ(v.qy, e[2]);
  EXPECT_EQ(v.hs, e[3]);
  EXPECT_EQ(v.qsx, e[4]);
  EXPECT_EQ(v.qsy, e[5]);
}

TEST(HydraulicVariableSWE, ArithmeticActsOnTheFirstFourComponentsOnly) {
  const HydraulicVariableSWE other = make(1, 2, 3, 4, 5, 6);
  HydraulicVariableSWE sum = make(10, 20, 30, 40, 50, 60);
  sum += other;
  expectComponents(sum, {11, 22, 33, 44, 50, 60});

  HydraulicVariableSWE diff = make(10, 20, 30, 40, 50, 60);
  diff -= other;
  expectComponents(diff, {9, 18, 27, 36, 50, 60});

  HydraulicVariableSWE scaled = make(1, 2, 3, 4, 5, 6);
  scaled *= 0.5;
  expectComponents(scaled, {0.5, 1, 1.5, 2, 5, 6});
}

TEST(HydraulicVariableSWE, ThreeValueSetKeepsTheSedimentComponents) {
  HydraulicVariableSWE v = make(1, 2, 3, 4, 5, 6);
  v.set_values(7, 8, 9);
  expectComponents(v, {7, 8, 9, 4, 5, 6});
  expectComponents(HydraulicVariableSWE{}, {0, 0, 0, 0, 0, 0});
}

TEST(HydraulicVariableSWE, StreamWritesDepthAndDischargesWithTabs) {
  std::ostringstream out;
  // 1234567 comes out as 1.23457e+06 under the stream's default six significant digits; the three
  // 9s never appear.
  out << make(1.5, -0.25, 1234567, 9, 9, 9);
  EXPECT_EQ(out.str(), "1.5\t-0.25\t1.23457e+06\t");
}

} // namespace
