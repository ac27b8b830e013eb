/*
 * Runs the validation studies against a solver executable. Each study builds a ValidationMesh,
 * fills a SolverCase with initial levels, discharges, pictures and options, and runs it in a
 * directory. requireSuccess then rejects failed runs, and the returned pictures are reduced into a
 * result struct. Lake at rest checks that still water stays still, dam break compares with
 * DamBreak, Thacker with ThackerPlanar, and the bump with SteadyBump and section discharges. The
 * closed basin and hydrograph studies track water and sediment volumes. Picture rows are read in
 * mesh cell order, and volumes are sums of depth times cell area.
 */
#include "tests/validation/studies.hpp"

#include "tests/validation/DamBreak.hpp"
#include "tests/validation/SolverCase.hpp"
#include "tests/validation/SteadyBump.hpp"
#include "tests/validation/ThackerPlanar.hpp"
#include "tests/validation/ValidationMesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace studies {

namespace {

using Kind = ValidationMesh::Kind;
using Boundary = ValidationMesh::Boundary;

// velocity uses this to avoid dividing discharge by near-zero depths.
constexpr double kDry = 1e-4; // the solver's wet threshold

// Stops the case when the run failed or left a picture unwritten.
void requireSuccess(const SolverResult& r, const SolverCase& run) {
  // A non-zero status, or fewer pictures than requested, raises runtime_error carrying the case
  // name.
  if (r.status != 0) {
    throw std::runtime_error(run.name + ": the solver stopped with status " +
                             std::to_string(r.status) + ": " + r.err);
  }
  if (r.pictures.size() != run.pictureTimes.size()) {
    throw std::runtime_error(run.name + ": " + std::to_string(r.pictures.size()) + " of " +
                             std::to_string(run.pictureTimes.size()) + " pictures were written");
  }
}

// Depths are summed as reported, so negative values reduce the volume.
double volume(const Picture& p, const ValidationMesh& mesh) {
  double v = 0.0;
  for (int c = 0; c < mesh.cellCount(); ++c) {
    v += p.rows[static_cast<std::size_t>(c)].h * mesh.area(c);
  }
  return v;
}

double sedimentVolume(const Picture& p, const ValidationMesh& mesh) {
  double v = 0.0;
  for (int c = 0; c < mesh.cellCount(); ++c) {
    v += p.rows[static_cast<std::size_t>(c)].hs * mesh.area(c);
  }
  return v;
}

// Cells at or below the wet threshold report zero velocity.
double velocity(double q, double h) { return h > kDry ? q / h : 0.0; }

// The mixed mesh of the basins: quadrilaterals, then four triangles, then two triangles per
// grid rectangle as x grows.
Kind mixedKind(double x, double xQuadEnd, double xTri4End) {
  // Example with the bounds 7 and 13: x = 3 gives Quad, x = 10 Tri4, x = 15 Tri2.
  if (x < xQuadEnd) {
    return Kind::Quad;
  }
  return x < xTri4End ? Kind::Tri4 : Kind::Tri2;
}

// Unit peak at (x0, y0).
double gaussian(double x, double y, double x0, double y0, double sigma) {
  const double dx = x - x0;
  const double dy = y - y0;
  return std::exp(-(dx * dx + dy * dy) / (2.0 * sigma * sigma));
}

// Formats a boundary's extra token with 17 significant digits.
std::string fixed(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

} // namespace

// Example: errors 0.04 and 0.01 with ratio 2 give log 4 / log 2 = 2.
double observedOrder(double coarseError, double fineError, double ratio) {
  return std::log(coarseError / fineError) / std::log(ratio);
}

// ---------------------------------------------------------------------------------------------

LakeResult lakeAtRest(const std::string& exe, const std::string& dir, LakeBed bedKind, int n,
                      double tend) {
  const double lake = 1.0;
  const bool island = bedKind == LakeBed::EmergedIsland;
  const auto kind = [](double x, double) { return mixedKind(x, 7.0, 13.0); };
  // With a lake level of 1, the island's 1.6 peak rises above the water, while the 0.8 bump stays
  // below it.
  const auto islandShape = [](double x, double y) { return 1.6 * gaussian(x, y, 10, 5, 1.2); };
  ValidationMesh::BedRule nodeBed;
  if (island) {
    nodeBed = islandShape;
  } else {
    nodeBed = [](double x, double y) { return 0.8 * gaussian(x, y, 10, 5, 1.5); };
  }
  // Only the island case opens its ends; an outward normal below −0.5 picks the left end's edges,
  // above 0.5 the right end's.
  const auto boundary = [island](double, double, double nx, double) {
    if (island && nx < -0.5) {
      return Boundary{-3, "0"}; // no discharge through the left end
    }
    if (island && nx > 0.5) {
      return Boundary{-4, "1"}; // the lake level at the right end
    }
    return Boundary{-5, ""};
  };
  // A 2n by n grid on 20 by 10 gives square rectangles of side 10/n.
  ValidationMesh mesh(0.0, 0.0, 20.0, 10.0, 2 * n, n, kind, nodeBed, boundary);
  // Cell beds are taken at cell centres here instead of node means, so they differ from what the
  // solver would compute from the nodes.
  if (island) {
    // Cell bed levels: the island, raised by 0.3 m north of y = 5 and lowered by 0.2 m west
    // of x = 4, so that bed steps cross wet cells, the shoreline and the dry island.
    std::vector<double> beds;
    for (int c = 0; c < mesh.cellCount(); ++c) {
      const double x = mesh.centreX(c);
      const double y = mesh.centreY(c);
      beds.push_back(islandShape(x, y) + (y > 5.0 ? 0.3 : 0.0) + (x < 4.0 ? -0.2 : 0.0));
    }
    mesh.setFixedBed(beds);
  }

  SolverCase run(mesh);
  run.name = island ? "lake at rest, emerged island" : "lake at rest, submerged bump";
  run.setRest(lake);
  run.tend = tend;
  // Pictures at the start, halfway and near the end.
  run.pictureTimes = {0.0, 0.5 * tend, 0.95 * tend};
  const SolverResult r = run.run(exe, dir);
  requireSuccess(r, run);

  LakeResult res;
  res.cells = mesh.cellCount();
  res.quads = mesh.quadCount();
  res.triangles = mesh.triangleCount();
  res.passes = r.steps();
  res.wallSeconds = r.wallSeconds;
  // Wet and dry counts come from the first picture.
  const Picture& first = r.picture(0.0);
  for (const PictureRow& row : first.rows) {
    (row.h > kDry ? res.wetCells : res.dryCells)++;
  }
  // Both maxima measure departures from rest: any discharge, and any depth change against the
  // first picture.
  for (const Picture& p : r.pictures) {
    for (std::size_t c = 0; c < p.rows.size(); ++c) {
      const PictureRow& row = p.rows[c];
      res.maxUnitDischarge =
          std::max(res.maxUnitDischarge, std::sqrt(row.qx * row.qx + row.qy * row.qy));
      res.maxDepthChange = std::max(res.maxDepthChange, std::abs(row.h - first.rows[c].h));
    }
  }
  const Picture& last = r.pictures.back();
  res.time = last.time;
  // Relative volume change between the last and the first picture.
  res.volumeChange = volume(last, mesh) / volume(first, mesh) - 1.0;
  return res;
}

// ---------------------------------------------------------------------------------------------

DamBreakResult damBreak(const std::string& exe, const std::string& dir, const DamBreakSetup& setup,
                        int nx) {
  const double length = 100.0;
  const double xDam = 50.0;
  const double hUp = 1.0;
  // ny = nx/100 on a 100 by 1 channel keeps rectangles square, with at least one row; e.g. nx =
  // 400 gives 0.25 by 0.25.
  const int ny = std::max(1, nx / 100);
  const Kind cellKind = setup.triangles ? Kind::Tri4 : Kind::Quad;
  ValidationMesh mesh(
      0.0, 0.0, length, 1.0, nx, ny, [cellKind](double, double) { return cellKind; },
      [](double, double) { return 0.0; },
      [](double, double, double, double) {
        return Boundary{-5, ""};
      });
  SolverCase run(mesh);
  run.name = setup.hDown > 0.0 ? "Stoker dam break" : "Ritter dam break";
  run.setRest(0.0);
  // The bed is flat at 0, so the level set here is also the depth used for the initial volume.
  double initialVolume = 0.0;
  for (int c = 0; c < mesh.cellCount(); ++c) {
    const double h = mesh.centreX(c) < xDam ? hUp : setup.hDown;
    run.level[static_cast<std::size_t>(c)] = h;
    initialVolume += h * mesh.area(c);
  }
  // The run goes 0.5 s past the only picture.
  run.tend = setup.time + 0.5;
  run.pictureTimes = {setup.time};
  const SolverResult r = run.run(exe, dir);
  requireSuccess(r, run);

  const DamBreak exact(hUp, setup.hDown, xDam);
  const Picture& p = r.picture(setup.time);
  DamBreakResult res;
  res.dx = length / nx;
  res.cells = mesh.cellCount();
  res.passes = r.steps();
  res.time = p.time;
  res.wallSeconds = r.wallSeconds;
  // Errors are L1 norms weighted by cell area.
  double sumDepth = 0, sumDischarge = 0, sumVelocity = 0, area = 0, velocityArea = 0;
  for (int c = 0; c < mesh.cellCount(); ++c) {
    const PictureRow& row = p.rows[static_cast<std::size_t>(c)];
    const FlowState e = exact.at(mesh.centreX(c), p.time);
    const double a = mesh.area(c);
    ProfilePoint pt;
    pt.x = mesh.centreX(c);
    pt.y = mesh.centreY(c);
    pt.h = row.h;
    pt.u = velocity(row.qx, row.h);
    pt.v = velocity(row.qy, row.h);
    pt.hExact = e.h;
    pt.uExact = e.u;
    res.profile.push_back(pt);
    sumDepth += std::abs(row.h - e.h) * a;
    sumDischarge += std::abs(row.qx - e.h * e.u) * a;
    area += a;
    // Velocity errors count only where both depths reach 1 % of hUp, since velocity is ill-defined
    // near the front.
    if (row.h >= 0.01 * hUp && e.h >= 0.01 * hUp) {
      sumVelocity += std::abs(pt.u - e.u) * a;
      velocityArea += a;
    }
  }
  res.l1Depth = sumDepth / area;
  res.l1Discharge = sumDischarge / area;
  res.l1Velocity = sumVelocity / velocityArea;
  res.volumeChange = volume(p, mesh) / initialVolume - 1.0;
  // Front or bore: the computed one is the last cell centre at or above the threshold depth.
  const double threshold = setup.hDown > 0.0 ? 0.5 * (exact.middleDepth() + setup.hDown) : 1e-3;
  for (const ProfilePoint& pt : res.profile) {
    if (pt.h >= threshold) {
      // The computed front is the largest cell centre x at or above the threshold.
      res.front = std::max(res.front, pt.x);
    }
  }
  if (setup.hDown > 0.0) {
    res.frontExact = xDam + exact.boreSpeed() * p.time;
  } else {
    // Depth (2 c0 - xi)^2 / (9 g) = threshold in the fan, xi = (x - xDam) / t.
    const double c0 = std::sqrt(9.81 * hUp);
    // Example with hUp = 1: c0 ≈ 3.13 m/s and √(9·9.81·0.001) ≈ 0.30, so the front moves at about
    // 5.97 m/s.
    res.frontExact = xDam + (2.0 * c0 - std::sqrt(9.0 * 9.81 * threshold)) * p.time;
  }
  return res;
}

// ---------------------------------------------------------------------------------------------

ThackerResult thacker(const std::string& exe, const std::string& dir, int n) {
  // Bowl radius 1, depth 0.1 and offset 0.5 around the origin; omega = √(2·9.81·0.1) ≈ 1.40 rad/s,
  // so the period is about 4.49 s.
  const ThackerPlanar exact(1.0, 0.1, 0.5, 0.0, 0.0);
  ValidationMesh mesh(
      -2.0, -2.0, 4.0, 4.0, n, n, [](double, double) { return Kind::Tri4; },
      [&exact](double x, double y) { return exact.bed(x, y); },
      [](double, double, double, double) {
        return Boundary{-5, ""};
      });
  SolverCase run(mesh);
  run.name = "Thacker planar oscillation";
  run.setRest(0.0);
  double initialVolume = 0.0;
  for (int c = 0; c < mesh.cellCount(); ++c) {
    const auto k = static_cast<std::size_t>(c);
    const double level = exact.level(mesh.centreX(c), mesh.centreY(c), 0.0);
    // Depth uses the mesh's cell bed, the same value the solver uses, so the initial volume
    // matches what it starts from.
    const double h = std::max(0.0, level - mesh.bed(c));
    run.level[k] = level;
    // At t = 0 the exact u is zero, so only qy needs setting.
    run.qy[k] = h * exact.at(mesh.centreX(c), mesh.centreY(c), 0.0).v;
    initialVolume += h * mesh.area(c);
  }
  const double period = exact.period();
  // Sixteen pictures spread evenly over one period, the last at exactly one period; the run ends 2
  // % later.
  for (int k = 1; k <= 16; ++k) {
    run.pictureTimes.push_back(period * k / 16.0);
  }
  run.tend = 1.02 * period;
  const SolverResult r = run.run(exe, dir);
  requireSuccess(r, run);

  ThackerResult res;
  res.dx = 4.0 / n;
  res.cells = mesh.cellCount();
  res.passes = r.steps();
  res.period = period;
  res.wallSeconds = r.wallSeconds;
  for (const Picture& p : r.pictures) {
    ThackerSnapshot snap;
    snap.requested = p.requested;
    snap.time = p.time;
    double sumError = 0, sumExact = 0, vol = 0, positive = 0, mx = 0, my = 0;
    for (int c = 0; c < mesh.cellCount(); ++c) {
      const PictureRow& row = p.rows[static_cast<std::size_t>(c)];
      const double x = mesh.centreX(c);
      const double y = mesh.centreY(c);
      const double a = mesh.area(c);
      const double hExact = std::max(0.0, exact.level(x, y, p.time) - mesh.bed(c));
      // Clipped depths feed the centre of mass, while vol keeps the raw depths for the volume
      // change.
      const double h = std::max(0.0, row.h);
      sumError += std::abs(row.h - hExact) * a;
      sumExact += hExact * a;
      vol += row.h * a;
      positive += h * a;
      mx += h * a * x;
      my += h * a * y;
      // Profile cells are those with centres within a quarter step of y = 0.
      if (std::abs(y) < 0.25 * res.dx) {
        const FlowState e = exact.at(x, y, p.time);
        ProfilePoint pt;
        pt.x = x;
        pt.y = y;
        pt.bed = mesh.bed(c);
        pt.h = row.h;
        pt.u = velocity(row.qx, row.h);
        pt.v = velocity(row.qy, row.h);
        pt.hExact = hExact;
        pt.uExact = e.u;
        pt.vExact = e.v;
        snap.profile.push_back(pt);
      }
    }
    snap.l1DepthRelative = sumError / sumExact;
    snap.centreX = mx / positive;
    snap.centreY = my / positive;
    snap.exactCentreX = exact.centreX(p.time);
    snap.exactCentreY = exact.centreY(p.time);
    snap.centreError =
        std::hypot(snap.centreX - snap.exactCentreX, snap.centreY - snap.exactCentreY);
    // Distance of the computed centre from the bowl centre at the origin, to compare with the
    // offset 0.5.
    snap.radius = std::hypot(snap.centreX, snap.centreY);
    // Angles measured from the bowl centre, the difference brought into (-pi, pi].
    snap.phaseError = std::remainder(std::atan2(snap.centreY, snap.centreX) -
                                         std::atan2(snap.exactCentreY, snap.exactCentreX),
                                     2.0 * std::numbers::pi);
    snap.volumeChange = vol / initialVolume - 1.0;
    // Profile points are ordered by x.
    std::sort(snap.profile.begin(), snap.profile.end(),
              [](const ProfilePoint& a, const ProfilePoint& b) { return a.x < b.x; });
    res.snapshots.push_back(snap);
  }
  return res;
}

// ---------------------------------------------------------------------------------------------

SteadyBumpResult steadyBump(const std::string& exe, const std::string& dir, int nx, double tend) {
  const double q = 4.42;
  const double hOut = 2.0;
  // The channel is 25 by 1 with ny = nx/25, so rectangles stay square.
  const int ny = std::max(1, nx / 25);
  ValidationMesh mesh(
      0.0, 0.0, 25.0, 1.0, nx, ny, [](double, double) { return Kind::Quad; },
      [](double x, double) { return SteadyBump::classicBed(x); },
      [q, hOut](double, double, double nx_, double) {
        // A left edge gets code −3 with −q, the discharge along its outward normal, i.e. inflow; a
        // right edge gets code −4 with the level hOut.
        if (nx_ < -0.5) {
          return Boundary{-3, fixed(-q)};
        }
        if (nx_ > 0.5) {
          return Boundary{-4, fixed(hOut)};
        }
        return Boundary{-5, ""};
      });
  SolverCase run(mesh);
  run.name = "steady flow over a bump";
  run.setRest(hOut);
  // Every cell starts with the target discharge.
  std::fill(run.qx.begin(), run.qx.end(), q);
  run.tend = tend;
  // Two pictures 50 s apart near the end; lastChange measures how far depth still moves between
  // them.
  run.pictureTimes = {tend - 50.5, tend - 0.5};
  // Each section lists the interior vertical interfaces on one grid line.
  run.sections = {mesh.interfacesOnLineX(5.0), mesh.interfacesOnLineX(10.0),
                  mesh.interfacesOnLineX(20.0)};
  run.timePasses = false; // a steady state: the pictures need no exact time
  const SolverResult r = run.run(exe, dir);
  requireSuccess(r, run);

  const SteadyBump exact(q, hOut);
  const Picture& p = r.picture(tend - 0.5);
  const Picture& before = r.picture(tend - 50.5);
  double upstreamSum = 0.0, upstreamArea = 0.0;
  SteadyBumpResult res;
  res.dx = 25.0 / nx;
  res.cells = mesh.cellCount();
  res.time = p.time;
  res.wallSeconds = r.wallSeconds;
  double sum = 0, area = 0;
  for (int c = 0; c < mesh.cellCount(); ++c) {
    const auto k = static_cast<std::size_t>(c);
    const PictureRow& row = p.rows[k];
    // The exact depth depends only on the cell's bed.
    const double he = exact.depth(mesh.bed(c));
    sum += std::abs(row.h - he) * mesh.area(c);
    area += mesh.area(c);
    if (std::abs(row.h - he) > res.maxDepthError) {
      res.maxDepthError = std::abs(row.h - he);
      res.maxErrorX = mesh.centreX(c);
    }
    // upstreamRise is the area-mean signed depth error over x < 7.
    if (mesh.centreX(c) < 7.0) {
      upstreamSum += (row.h - he) * mesh.area(c);
      upstreamArea += mesh.area(c);
    }
    res.maxDischargeError = std::max(res.maxDischargeError, std::abs(row.qx - q) / q);
    res.lastChange = std::max(res.lastChange, std::abs(row.h - before.rows[k].h));
    ProfilePoint pt;
    pt.x = mesh.centreX(c);
    pt.y = mesh.centreY(c);
    pt.bed = mesh.bed(c);
    pt.h = row.h;
    pt.u = velocity(row.qx, row.h);
    pt.hExact = he;
    pt.uExact = q / he;
    res.profile.push_back(pt);
  }
  res.l1Depth = sum / area;
  res.upstreamRise = upstreamSum / upstreamArea;
  // Only the last discharge entry of each section is checked.
  for (double Q : r.sectionDischarges.back()) {
    res.sectionError = std::max(res.sectionError, std::abs(Q - q) / q); // the width is 1 m
  }
  return res;
}

// ---------------------------------------------------------------------------------------------

VolumeResult closedBasin(const std::string& exe, const std::string& dir, bool sedimentModel, int n,
                         double tend, const std::string& environment) {
  const auto kind = [](double x, double) { return mixedKind(x, 7.0, 13.0); };
  ValidationMesh::BedRule bedAt;
  if (sedimentModel) {
    bedAt = [](double, double) { return 0.0; };
  } else {
    bedAt = [](double x, double y) { return 1.0 * gaussian(x, y, 12, 5, 1.5); };
  }
  // Every boundary edge gets code −5, and no boundary supplies or removes water here.
  ValidationMesh mesh(0.0, 0.0, 20.0, 10.0, 2 * n, n, kind, bedAt,
                      [](double, double, double, double) {
                        return Boundary{-5, ""};
                      });
  SolverCase run(mesh);
  run.name = sedimentModel ? "closed basin, sediment model" : "closed basin";
  run.environment = environment;
  run.setRest(0.0);
  const auto cells = static_cast<std::size_t>(mesh.cellCount());
  for (std::size_t c = 0; c < cells; ++c) {
    const bool upstream = mesh.centreX(static_cast<int>(c)) < 6.0;
    // The level steps down at x = 6: 1.5 to 0.4 with sediment, 1.2 to 0.3 without.
    run.level[c] = sedimentModel ? (upstream ? 1.5 : 0.4) : (upstream ? 1.2 : 0.3);
  }
  // One Manning coefficient for all cells.
  run.manning.assign(cells, sedimentModel ? 0.05 : 0.02);
  if (sedimentModel) {
    run.model = "Brennock";
    run.sediment.assign(cells, 0.3);
    run.d50 = 0.002;
    run.density = 2.65;
    run.porosity = 0.4;
  }
  run.tend = tend;
  // Pictures at k·tend/8 for k = 0..7, plus one at tend − 0.05.
  for (int k = 0; k < 8; ++k) {
    run.pictureTimes.push_back(tend * k / 8.0);
  }
  run.pictureTimes.push_back(tend - 0.05);
  run.timePasses = false; // volumes need no exact time
  const SolverResult r = run.run(exe, dir);
  requireSuccess(r, run);

  VolumeResult res;
  res.cells = mesh.cellCount();
  res.wallSeconds = r.wallSeconds;
  const Picture& first = r.pictures.front();
  const double w0 = volume(first, mesh);
  const double s0 = sedimentVolume(first, mesh);
  for (const Picture& p : r.pictures) {
    res.times.push_back(p.time);
    res.water.push_back(volume(p, mesh));
    // Largest relative departure of water volume from the first picture.
    res.maxWaterChange = std::max(res.maxWaterChange, std::abs(res.water.back() / w0 - 1.0));
    if (sedimentModel) {
      res.sediment.push_back(sedimentVolume(p, mesh));
      res.maxSedimentChange =
          std::max(res.maxSedimentChange, std::abs(res.sediment.back() / s0 - 1.0));
    }
    for (std::size_t c = 0; c < p.rows.size(); ++c) {
      const PictureRow& row = p.rows[c];
      res.maxBedChange = std::max(res.maxBedChange, std::abs(row.hs - first.rows[c].hs));
      // Speed counts only where depth exceeds 0.01 m.
      if (row.h > 0.01) {
        res.maxSpeed = std::max(res.maxSpeed, std::hypot(row.qx, row.qy) / row.h);
      }
    }
  }
  for (const PictureRow& row : r.pictures.back().rows) {
    res.finalDepths.push_back(row.h);
  }
  return res;
}

// ---------------------------------------------------------------------------------------------

HydrographResult hydrographBalance(const std::string& exe, const std::string& dir, int n,
                                   double tend, double pictureInterval) {
  // Unit discharge along the outward normal (negative: inflow) at the knots of the series.
  const std::vector<double> knotTimes{0.0, 20.0, 40.0, 60.0, 1000.0};
  // The discharge ramps to −0.5 by 20 s, holds until 40 s, returns to 0 at 60 s and stays there.
  const std::vector<double> knotValues{0.0, -0.5, -0.5, 0.0, 0.0};
  const auto kind = [](double x, double) { return mixedKind(x, 10.0, 20.0); };
  const auto bedAt = [](double x, double y) {
    return 0.4 - 0.02 * x + 0.3 * gaussian(x, y, 15, 5, 1.4);
  };
  ValidationMesh mesh(0.0, 0.0, 30.0, 10.0, 3 * n, n, kind, bedAt,
                      [](double, double ym, double nx, double) {
                        // The inlet is the left-end edges whose mid-points lie between y = 3 and y
                        // = 7.
                        if (nx < -0.5 && ym > 3.0 && ym < 7.0) {
                          return Boundary{-33, "hydrograph.txt"};
                        }
                        return Boundary{-5, ""};
                      });
  // Example with n = 10: the step is 1 m, and the mid-points 3.5, 4.5, 5.5 and 6.5 give 4 m.
  double inletWidth = 0.0;
  for (const auto& rec : mesh.interfaces()) {
    if (rec.code == -33) {
      inletWidth += rec.length;
    }
  }
  SolverCase run(mesh);
  run.name = "hydrograph mass balance";
  run.setRest(0.05);
  std::ostringstream series;
  series.precision(17);
  // The series file holds the knot count, then one time and value per line.
  series << knotTimes.size() << "\n";
  for (std::size_t k = 0; k < knotTimes.size(); ++k) {
    series << knotTimes[k] << " " << knotValues[k] << "\n";
  }
  run.extraFiles = {{"hydrograph.txt", series.str()}};
  run.tend = tend;
  // Pictures every pictureInterval before tend − 1, then one at tend − 1.
  for (int k = 0; k * pictureInterval < tend - 1.0; ++k) {
    run.pictureTimes.push_back(k * pictureInterval);
  }
  run.pictureTimes.push_back(tend - 1.0);
  const SolverResult r = run.run(exe, dir);
  requireSuccess(r, run);

  // Linear interpolation in which i stops at the last segment, so times outside the knots extend
  // the end segments; e.g. t = 30 falls in [20, 40] and gives −0.5.
  const auto Q = [&](double t) {
    std::size_t i = 0;
    while (i + 2 < knotTimes.size() && knotTimes[i + 1] <= t) {
      ++i;
    }
    return (knotValues[i + 1] - knotValues[i]) *
               ((t - knotTimes[i]) / (knotTimes[i + 1] - knotTimes[i])) +
           knotValues[i];
  };
  // Example: at t = 60 the three segments give 5 + 10 + 5 = 20 m² of inflow per metre of inlet.
  const auto exactInflow = [&](double t) {
    // Integral of -Q from 0 to t over the piecewise linear series, segment by segment.
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < knotTimes.size() && knotTimes[i] < t; ++i) {
      const double b = std::min(t, knotTimes[i + 1]);
      sum += -0.5 * (Q(knotTimes[i]) + Q(b)) * (b - knotTimes[i]);
    }
    return sum * inletWidth;
  };
  // Volume let in before pass k: the discharge of each pass times its step.
  std::vector<double> letIn(r.passTimes.size(), 0.0);
  // Each step uses the discharge at its start, as a left-endpoint sum.
  for (std::size_t k = 1; k < r.passTimes.size(); ++k) {
    letIn[k] =
        letIn[k - 1] - Q(r.passTimes[k - 1]) * inletWidth * (r.passTimes[k] - r.passTimes[k - 1]);
  }

  HydrographResult res;
  res.cells = mesh.cellCount();
  res.passes = r.steps();
  res.wallSeconds = r.wallSeconds;
  const double v0 = volume(r.pictures.front(), mesh);
  for (const Picture& p : r.pictures) {
    const double v = volume(p, mesh);
    // Storage is measured against the first picture.
    const double stored = v - v0;
    // The pass of a picture is found from pass times read with six digits; when a pass time
    // lies within that rounding of the picture time, the neighbouring pass is as likely.
    double best = 1e300;
    double inflow = 0.0;
    const auto k = static_cast<std::size_t>(p.pass);
    // The candidates are passes k−1 to k+1, clipped to the recorded passes; among the plausible
    // ones, the one whose let-in volume best matches storage wins.
    for (std::size_t cand = (k > 0 ? k - 1 : 0); cand <= std::min(k + 1, letIn.size() - 1);
         ++cand) {
      const bool plausible =
          cand == k || std::abs(r.passTimes[cand] - p.requested) <= 1e-5 * (1.0 + p.requested) ||
          std::abs(r.passTimes[k] - p.requested) <= 1e-5 * (1.0 + p.requested);
      const double err = std::abs(stored - letIn[cand]);
      if (plausible && err < best) {
        best = err;
        inflow = letIn[cand];
      }
    }
    res.times.push_back(p.time);
    res.stored.push_back(stored);
    res.inflow.push_back(inflow);
    res.exact.push_back(exactInflow(p.time));
    // The balance error is relative to the current volume.
    res.maxBalanceError = std::max(res.maxBalanceError, best / v);
    res.maxImbalance = std::max(res.maxImbalance, best);
    res.finalImbalance = best;
    // The integral error is skipped until some exact inflow has entered.
    if (res.exact.back() > 0.0) {
      res.maxIntegralError =
          std::max(res.maxIntegralError, std::abs(inflow - res.exact.back()) / res.exact.back());
    }
  }
  return res;
}

} // namespace studies
