#pragma once

// Small flows driven in-process, step by step, the way the time loop drives a run: meshes read
// into a model as the mesh readers do, the per-cell files applied through the model's readers,
// and a loop that checks the state after every flow step.

#include "solver/ComputationalCell.hpp"
#include "solver/Constants.hpp"
#include "solver/Globals.hpp"
#include "solver/PhysicalModel.hpp"
#include "tests/solver/GridMesh.hpp"
#include "tests/support/TestSupport.hpp"
#include "tests/validation/ValidationMesh.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace flowfixtures {

using testsupport::ScratchDir;

/// The boundaries of a channel along x: the unit discharge `inflow` (the number after code -3,
/// along the outward normal) enters through the upstream end, the water leaves freely through
/// the downstream end (-2), and the long sides are walls.
inline ValidationMesh::BoundaryRule channelBoundaries(const std::string& inflow) {
  return [inflow](double, double, double nx, double) -> ValidationMesh::Boundary {
    if (nx < -0.5) {
      return {-3, inflow};
    }
    if (nx > 0.5) {
      return {-2, ""};
    }
    return {-5, ""};
  };
}

/// A number as a token of an input file, with every digit it needs to read back the same.
inline std::string token(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

/// Reads nodes.txt, cells.txt and interfaces.txt of `dir` into `m` the way the run's mesh
/// readers do and creates the picture rows (`width` doubles per cell: 3 for the shallow-water
/// model, 7 for the sediment model).
inline void loadMesh(PhysicalModel& m, const ScratchDir& dir, int width) {
  gridmesh::readNodes(m, dir.file("nodes.txt"));
  gridmesh::readCells(m, dir.file("cells.txt"));
  gridmesh::readInterfaces(m, dir.file("interfaces.txt"), 1);
  m.pictureBuffer = new double*[m.nCells];
  for (int j = 0; j < m.nCells; ++j) {
    m.pictureBuffer[j] = new double[width]();
  }
}

/// Writes a per-cell file of one value per cell and reads it through `reader` (setFriction,
/// setFixedBedLevel, setSedimentsLevel).
inline void applyValues(PhysicalModel& m, const ScratchDir& dir, const std::string& name,
                        const std::vector<double>& values,
                        void (PhysicalModel::*reader)(std::ifstream&)) {
  std::string text;
  for (double v : values) {
    text += token(v) + "\n";
  }
  gridmesh::applyCellFile(m, dir, name, text, reader);
}

/// The initial-conditions record of one cell.
struct Initial {
  double level = 0.0;
  double qx = 0.0;
  double qy = 0.0;
};

/// Writes the initial-conditions file and reads it through setHydrodynamicConditions.
inline void applyInitial(PhysicalModel& m, const ScratchDir& dir,
                         const std::vector<Initial>& records) {
  std::string text;
  for (const Initial& r : records) {
    text += token(r.level) + " " + token(r.qx) + " " + token(r.qy) + "\n";
  }
  gridmesh::applyCellFile(m, dir, "initial.txt", text, &PhysicalModel::setHydrodynamicConditions);
}

/// Sets a cell of the sediment model as an update leaves it: the layer is part of the bed level
/// and of the free surface.
struct SedimentSide {
  double h, qx, qy, hs, qsx, qsy, dqsdh, zbr;
};
inline void setSedimentCell(ComputationalCell& cell, const SedimentSide& s) {
  cell.U.set_values(s.h, s.qx, s.qy, s.hs, s.qsx, s.qsy);
  cell.zbr = s.zbr;
  cell.zb = s.zbr + s.hs;
  cell.waterLevel = s.h + (s.zbr + s.hs);
  cell.dqsdh = s.dqsdh;
}

// ---------------------------------------------------------------------------------------------
// The trapezoidal reach: 5 m squares on a bed falling 1 in 1500 towards +x, the bottom
// 10 m either side of y = 0 and a shelf 1 m higher (cells 10 to 15 m from the axis) between
// the bottom and the bank top, y from -15 to 15. The water stands 1.35 m above the bottom.

inline constexpr double kReachSlope = 1.0 / 1500.0;
inline constexpr double kReachManning = 0.03;
inline constexpr double kReachDepth = 1.35; ///< above the bottom; 0.35 above the shelves

/// Node elevation of the reach.
inline double reachBed(double x, double y) {
  return 100.0 - x * kReachSlope - 2.0 * std::min(std::max((15.0 - std::fabs(y)) / 5.0, 0.0), 1.0);
}

/// Whether a cell whose centre is at y lies on a shelf.
inline bool onShelf(double y) { return std::fabs(y) > 10.0; }

/// Nominal depth of the cell whose centre is at y.
inline double reachDepth(double y) { return onShelf(y) ? kReachDepth - 1.0 : kReachDepth; }

/// Manning normal discharge along x of water d deep on the reach's slope.
inline double normalDischarge(double d) {
  return std::pow(d, 5.0 / 3.0) * std::sqrt(kReachSlope) / kReachManning;
}

/// The reach from x = 0 to `length` in `nx` columns of 5 m (6 rows): the normal discharge of
/// each cell enters at x = 0 (code -3); at the far end it leaves through a free outlet (-2) or,
/// with `dischargeOutlet`, through an imposed outflow of the same discharge (-3); walls along
/// the sides.
inline ValidationMesh reachMesh(double length, int nx, bool dischargeOutlet) {
  return ValidationMesh(
      0.0, -15.0, length, 30.0, nx, 6, [](double, double) { return ValidationMesh::Kind::Quad; },
      reachBed,
      [dischargeOutlet](double, double ym, double nx_, double) -> ValidationMesh::Boundary {
        const double q = normalDischarge(reachDepth(ym));
        if (nx_ < -0.5) {
          return {-3, token(-q)};
        }
        if (nx_ > 0.5) {
          return dischargeOutlet ? ValidationMesh::Boundary{-3, token(q)}
                                 : ValidationMesh::Boundary{-2, ""};
        }
        return {-5, ""};
      });
}

/// Initial records of the reach: the level 1.35 m above the bottom at each cell's x, at rest
/// or with each cell's normal discharge along x.
inline std::vector<Initial> reachInitial(const PhysicalModel& m, bool flowing) {
  std::vector<Initial> records;
  for (int j = 0; j < m.nCells; ++j) {
    const MeshNode& c = m.cells[j]->center;
    const double bottom = 98.0 - c.x * kReachSlope;
    records.push_back(
        {bottom + kReachDepth, flowing ? normalDischarge(reachDepth(c.y)) : 0.0, 0.0});
  }
  return records;
}

/// Reads the reach's mesh files, already written to `dir`, into `m` (`width` doubles per
/// picture row) with Manning 0.03 everywhere and the initial records of reachInitial.
inline void loadReach(PhysicalModel& m, const ScratchDir& dir, int width, bool flowing) {
  loadMesh(m, dir, width);
  applyValues(m, dir, "friction.txt", std::vector<double>(m.nCells, kReachManning),
              &PhysicalModel::setFriction);
  applyInitial(m, dir, reachInitial(m, flowing));
}

/// Rewrites the three mesh files of `dir` for the same mesh numbered from the other side of the
/// axis y = 0: node k and cell k of the new files lie where node k and cell k of the old ones lie
/// mirrored (y -> -y). Node lists are reversed to stay counter-clockwise; a boundary record
/// lists its two nodes the other way round, so its normal still points out of the domain, and
/// an interior record keeps the writer's rule, its normal towards +x (or +y on an edge parallel
/// to x), taking its cells the other way round where the mirror turned its normal.
inline void mirrorMeshFiles(const ScratchDir& dir) {
  const auto lines = [&](const std::string& name) {
    std::istringstream in(dir.read(name));
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      out.emplace_back(std::istream_iterator<std::string>(words),
                       std::istream_iterator<std::string>());
    }
    return out;
  };
  const auto join = [](const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) {
      for (std::size_t k = 0; k < row.size(); ++k) {
        text += (k == 0 ? "" : " ") + row[k];
      }
      text += "\n";
    }
    return text;
  };

  auto nodes = lines("nodes.txt");
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    nodes[i][1] = token(-std::stod(nodes[i][1]));
  }
  auto cells = lines("cells.txt");
  for (std::size_t i = 1; i < cells.size(); ++i) {
    std::reverse(cells[i].begin() + 1, cells[i].end());
  }
  auto records = lines("interfaces.txt");
  for (std::size_t i = 1; i < records.size(); ++i) {
    std::vector<std::string>& r = records[i];
    std::swap(r[2], r[3]);
    if (std::stoi(r[1]) < 0) {
      continue;
    }
    const std::vector<std::string>& p = nodes[std::stoul(r[2]) + 1];
    const std::vector<std::string>& q = nodes[std::stoul(r[3]) + 1];
    const double ex = std::stod(q[0]) - std::stod(p[0]);
    const double ey = std::stod(q[1]) - std::stod(p[1]);
    const double length = std::hypot(ex, ey);
    const double nx = ey / length;
    const double ny = -ex / length;
    if (nx < -1e-12 || (std::fabs(nx) <= 1e-12 && ny < 0.0)) {
      std::swap(r[0], r[1]);
      std::swap(r[2], r[3]);
    }
  }
  dir.write("nodes.txt", join(nodes));
  dir.write("cells.txt", join(cells));
  dir.write("interfaces.txt", join(records));
}

// ---------------------------------------------------------------------------------------------
// Driving and watching.

/// How a driven run ended.
struct RunEnd {
  double t = 0.0;   ///< simulated time reached
  int steps = 0;    ///< flow steps made
  std::string stop; ///< why the loop stopped before the end time; empty when it reached it
};

/// Drives the models from t0 to tend together, the way the time loop drives one run: each pass
/// takes the step dt that the previous pass chose, runs one flow step of every model, advances
/// the time and sets dt to `cfl` times the smallest stable step the models returned (one model
/// is the time loop itself; models that compute the same flow take the same steps). `each(t)`
/// runs after every step; the loop stops when it returns false, when dt falls below 1e-8 s and
/// when a model's state is not finite (the reason is in RunEnd::stop).
template <class Each>
RunEnd drive(const std::vector<PhysicalModel*>& models, double t0, double tend, double cfl,
             Each each) {
  RunEnd end;
  double stable = std::numeric_limits<double>::infinity();
  for (PhysicalModel* m : models) {
    stable = std::min(stable, m->dtMin());
  }
  Globals::t = t0;
  Globals::dt = stable * cfl;
  while (tend > Globals::t) {
    if (Globals::dt < 1e-8) {
      end.stop = "time step " + token(Globals::dt) + " s at t = " + token(Globals::t);
      break;
    }
    const double step = Globals::dt;
    stable = std::numeric_limits<double>::infinity();
    for (PhysicalModel* m : models) {
      stable = std::min(stable, m->computeFlowStep());
    }
    Globals::t += step;
    Globals::dt = stable * cfl;
    ++end.steps;
    for (std::size_t k = 0; k < models.size(); ++k) {
      if (models[k]->nonFiniteCell >= 0) {
        end.stop = "model " + std::to_string(k) + ": cell " +
                   std::to_string(models[k]->nonFiniteCell) +
                   " not finite at t = " + token(Globals::t);
      }
    }
    if (!end.stop.empty() || !each(Globals::t)) {
      break;
    }
  }
  end.t = Globals::t;
  Globals::t = 0.0;
  Globals::dt = 0.0;
  return end;
}

template <class Each>
RunEnd drive(PhysicalModel& m, double t0, double tend, double cfl, Each each) {
  return drive(std::vector<PhysicalModel*>{&m}, t0, tend, cfl, each);
}

/// The smallest depth and the fastest wet cell seen over a run (speed |q| / h of the cells whose
/// depth is above ZERO_DEPTH).
struct Extremes {
  double hMin = std::numeric_limits<double>::infinity();
  double hMinTime = 0.0;
  int hMinCell = -1;
  double speedMax = 0.0;
  double speedTime = 0.0;
  double speedDepth = 0.0;
  int speedCell = -1;

  void observe(const PhysicalModel& m, double t) {
    for (int j = 0; j < m.nCells; ++j) {
      const HydraulicVariableSWE& U = m.cells[j]->U;
      if (U.h < hMin) {
        hMin = U.h;
        hMinTime = t;
        hMinCell = j;
      }
      if (U.h > Constants::ZERO_DEPTH) {
        const double v = std::hypot(U.qx, U.qy) / U.h;
        if (v > speedMax) {
          speedMax = v;
          speedTime = t;
          speedDepth = U.h;
          speedCell = j;
        }
      }
    }
  }

  std::string text() const {
    std::ostringstream s;
    s << "min depth " << hMin << " m (cell " << hMinCell << ", t = " << hMinTime
      << " s), max speed " << speedMax << " m/s (cell " << speedCell << ", depth " << speedDepth
      << " m, t = " << speedTime << " s)";
    return s.str();
  }
};

/// Drives `m` alone from 0 to tend and watches the extremes of every step.
inline std::pair<RunEnd, Extremes> watch(PhysicalModel& m, double tend, double cfl) {
  Extremes e;
  const RunEnd end = drive(m, 0.0, tend, cfl, [&](double t) {
    e.observe(m, t);
    return true;
  });
  return {end, e};
}

} // namespace flowfixtures
