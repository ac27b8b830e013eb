// The exact solutions the validation compares with, checked against the equations they solve:
// conservation integrals, jump conditions, invariants and the residuals of the shallow-water
// equations evaluated by finite differences.

#include "tests/validation/DamBreak.hpp"
#include "tests/validation/SteadyBump.hpp"
#include "tests/validation/ThackerPlanar.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double g = 9.81;

// Water volume per unit width between xa and xb (midpoint rule on a fine grid).
double damBreakVolume(const DamBreak& d, double xa, double xb, double t) {
  const int n = 200000;
  const double dx = (xb - xa) / n;
  double v = 0.0;
  for (int i = 0; i < n; ++i) {
    v += d.at(xa + (i + 0.5) * dx, t).h * dx;
  }
  return v;
}

TEST(ExactDamBreak, RitterFanValuesAndVolume) {
  const double h0 = 1.0;
  const double c0 = std::sqrt(g * h0);
  const DamBreak d(h0, 0.0, 50.0);
  struct Case {
    const char* what;
    double x, t, h, u;
  };
  // At the dam the fan gives c = 2 c0 / 3: h = 4 h0 / 9 and u = 2 c0 / 3, at every time.
  const Case cases[] = {
      {"upstream of the fan", 50.0 - 2.0 * c0 - 0.01, 2.0, h0, 0.0},
      {"at the dam", 50.0, 2.0, 4.0 * h0 / 9.0, 2.0 * c0 / 3.0},
      {"at the dam, later", 50.0, 7.0, 4.0 * h0 / 9.0, 2.0 * c0 / 3.0},
      {"head of the fan", 50.0 - c0 * 3.0, 3.0, h0, 0.0},
      {"half way to the front", 50.0 + c0 * 3.0, 3.0, h0 / 9.0, 4.0 * c0 / 3.0},
      {"beyond the front", 50.0 + 2.0 * c0 * 3.0 + 0.01, 3.0, 0.0, 0.0},
      {"initial step, upstream", 49.0, 0.0, h0, 0.0},
      {"initial step, downstream", 51.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FlowState s = d.at(c.x, c.t);
    EXPECT_NEAR(s.h, c.h, 1e-12);
    EXPECT_NEAR(s.u, c.u, 1e-12);
  }
  // The water that leaves the reservoir is all in the fan.
  EXPECT_NEAR(damBreakVolume(d, 0.0, 100.0, 6.0), 50.0 * h0, 1e-6);
}

TEST(ExactDamBreak, StokerMiddleStateSatisfiesInvariantAndBoreConditions) {
  struct Case {
    const char* what;
    double hUp, hDown;
  };
  const Case cases[] = {{"depth ratio 0.1", 1.0, 0.1},
                        {"depth ratio 0.5", 2.0, 1.0},
                        {"depth ratio 0.01", 1.0, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DamBreak d(c.hUp, c.hDown, 0.0);
    const double hm = d.middleDepth();
    const double um = d.middleVelocity();
    const double s = d.boreSpeed();
    ASSERT_GT(hm, c.hDown);
    ASSERT_LT(hm, c.hUp);
    // Riemann invariant carried through the fan from the still reservoir.
    EXPECT_NEAR(um + 2.0 * std::sqrt(g * hm), 2.0 * std::sqrt(g * c.hUp), 1e-9);
    // Mass and momentum across the bore, in the frame of the channel.
    EXPECT_NEAR(s * (hm - c.hDown), hm * um, 1e-9);
    EXPECT_NEAR(s * (hm * um), hm * um * um + 0.5 * g * (hm * hm - c.hDown * c.hDown), 1e-9);
    // The whole solution keeps the volume (the midpoint rule is off by up to the bore height
    // times its step of 6e-4 m).
    const double t = 5.0;
    EXPECT_NEAR(damBreakVolume(d, -60.0, 60.0, t), 60.0 * c.hUp + 60.0 * c.hDown, 5e-4);
  }
  // The ratio 0.1 (h0 = 1 m) worked by hand: hm = 0.3962 m gives cm = 1.9715 m/s, so the fan
  // gives um = 2 (3.1321 - 1.9715) = 2.321 m/s and the bore 0.2962 sqrt(9.81 0.4962 /
  // (2 0.3962 0.1)) = 2.321 m/s.
  const DamBreak d(1.0, 0.1, 0.0);
  EXPECT_NEAR(d.middleDepth(), 0.3962, 1e-4);
  EXPECT_NEAR(d.middleVelocity(), 2.321, 1e-3);
}

TEST(ExactThacker, SatisfiesShallowWaterEquationsAndKeepsVolume) {
  const ThackerPlanar th(1.0, 0.1, 0.5, 2.0, 2.0);
  const double T = th.period();
  EXPECT_NEAR(th.omega(), std::sqrt(2.0 * g * 0.1), 1e-12);
  struct Case {
    const char* what;
    double x, y, t;
  };
  const Case cases[] = {{"centre, start", 2.1, 2.0, 0.0},
                        {"off centre, quarter period", 1.8, 2.4, 0.25 * T},
                        {"near the moving centre, 0.6 period", 1.7, 1.8, 0.6 * T},
                        {"wet rim, 0.9 period", 2.9, 2.2, 0.9 * T}};
  const double e = 1e-5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(th.at(c.x, c.y, c.t).h, 0.01);
    const auto h = [&](double x, double y, double t) { return th.at(x, y, t).h; };
    const FlowState s = th.at(c.x, c.y, c.t);
    // Continuity: h_t + (h u)_x + (h v)_y = 0 (u and v do not depend on x and y).
    const double ht = (h(c.x, c.y, c.t + e) - h(c.x, c.y, c.t - e)) / (2 * e);
    const double hx = (h(c.x + e, c.y, c.t) - h(c.x - e, c.y, c.t)) / (2 * e);
    const double hy = (h(c.x, c.y + e, c.t) - h(c.x, c.y - e, c.t)) / (2 * e);
    EXPECT_NEAR(ht + s.u * hx + s.v * hy, 0.0, 1e-7);
    // Momentum: u_t = -g d(level)/dx and v_t = -g d(level)/dy.
    const double ut = (th.at(c.x, c.y, c.t + e).u - th.at(c.x, c.y, c.t - e).u) / (2 * e);
    const double vt = (th.at(c.x, c.y, c.t + e).v - th.at(c.x, c.y, c.t - e).v) / (2 * e);
    const double lx = (th.level(c.x + e, c.y, c.t) - th.level(c.x - e, c.y, c.t)) / (2 * e);
    const double ly = (th.level(c.x, c.y + e, c.t) - th.level(c.x, c.y - e, c.t)) / (2 * e);
    EXPECT_NEAR(ut, -g * lx, 1e-6);
    EXPECT_NEAR(vt, -g * ly, 1e-6);
  }
  // Volume and centre of the water body, integrated on a fine grid, at several times.
  for (double t : {0.0, 0.3 * T, 0.75 * T}) {
    SCOPED_TRACE(t);
    const int n = 1000;
    const double d = 4.0 / n;
    double v = 0, mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const double x = (i + 0.5) * d;
        const double y = (j + 0.5) * d;
        const double hh = th.at(x, y, t).h * d * d;
        v += hh;
        mx += hh * x;
        my += hh * y;
      }
    }
    EXPECT_NEAR(v, std::numbers::pi * 0.1 / 2.0, 1e-4);
    EXPECT_NEAR(mx / v, th.centreX(t), 1e-4);
    EXPECT_NEAR(my / v, th.centreY(t), 1e-4);
  }
}

TEST(ExactSteadyBump, HeadIsConstantAndFlowSubcritical) {
  const double q = 4.42;
  const SteadyBump b(q, 2.0);
  EXPECT_NEAR(b.head(), 2.0 + q * q / (2.0 * g * 4.0), 1e-15);
  EXPECT_NEAR(b.depth(0.0), 2.0, 1e-12);
  for (double x = 0.0; x <= 25.0; x += 0.5) {
    SCOPED_TRACE(x);
    const double z = SteadyBump::classicBed(x);
    const double h = b.depth(z);
    EXPECT_NEAR(h + q * q / (2.0 * g * h * h) + z, b.head(), 1e-12);
    EXPECT_LT(q / (h * std::sqrt(g * h)), 1.0);
  }
  // Over the crest the surface dips: the depth there is below 2 - 0.2 m.
  EXPECT_LT(b.depth(0.2), 1.8);
  EXPECT_NEAR(SteadyBump::classicBed(10.0), 0.2, 1e-15);
  EXPECT_EQ(SteadyBump::classicBed(7.9), 0.0);
  // A bump that reaches past the critical head has no subcritical solution.
  EXPECT_TRUE(std::isnan(b.depth(b.head() - 1.4 * b.criticalDepth())));
}

} // namespace
