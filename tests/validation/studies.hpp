#pragma once

// The validation cases: each function builds one case at one resolution in the folder it is
// given, runs the flow solver there and compares the result with the exact solution. The CI
// test and the report driver call the same functions, with small and large resolutions.

#include <string>
#include <vector>

namespace studies {

/// One cell of a computed profile beside the exact solution at its centre.
struct ProfilePoint {
  double x = 0, y = 0, bed = 0;
  double h = 0, u = 0, v = 0;                ///< computed (u, v = 0 on a dry cell)
  double hExact = 0, uExact = 0, vExact = 0; ///< exact
};

/// Observed order of convergence between two resolutions whose steps differ by `ratio`.
double observedOrder(double coarseError, double fineError, double ratio);

// ---------------------------------------------------------------------------------------------
// Lake at rest: still water over an uneven bed must stay still.

enum class LakeBed {
  SubmergedBump, ///< node elevations of a smooth bump that stays 0.2 m below the surface
  EmergedIsland  ///< fixed cell bed levels: an island above the surface, crossed by 0.3 m and
                 ///< 0.2 m bed steps; an imposed level and a zero discharge on two sides
};

struct LakeResult {
  int cells = 0, quads = 0, triangles = 0, wetCells = 0, dryCells = 0, passes = 0;
  double time = 0;             ///< simulated time of the last picture
  double maxUnitDischarge = 0; ///< largest |q| of any cell in any picture, m2/s
  double maxDepthChange = 0;   ///< largest change of a printed depth from its initial value, m
  double volumeChange = 0;     ///< relative change of the water volume
  double wallSeconds = 0;
};

/// Domain 20 m x 10 m with 2n x n grid rectangles: quadrilaterals for x < 7, four triangles per
/// rectangle for 7 <= x < 13, two triangles beyond. Surface at 1 m, pictures up to tend.
LakeResult lakeAtRest(const std::string& exe, const std::string& dir, LakeBed bed, int n,
                      double tend);

// ---------------------------------------------------------------------------------------------
// Dam breaks in a walled channel 100 m long and 1 m wide, dam at x = 50 m, 1 m of water
// upstream; profiles compared at t = 6 s, before any wave reaches an end wall.

struct DamBreakSetup {
  double hDown = 0.0;     ///< 0 for Ritter's dry bed, > 0 for Stoker's wet bed
  bool triangles = false; ///< four triangles per grid square instead of one quadrilateral
  double time = 6.0;
};

struct DamBreakResult {
  double dx = 0;
  int cells = 0, passes = 0;
  double time = 0;         ///< simulated time of the compared state
  double l1Depth = 0;      ///< mean absolute depth error over the channel, m
  double l1Velocity = 0;   ///< mean absolute velocity error where both depths exceed 1 cm, m/s
  double l1Discharge = 0;  ///< mean absolute unit-discharge error over the channel, m2/s
  double volumeChange = 0; ///< relative change of the water volume
  /// Position of the front: the last cell centre whose depth reaches 1 mm (dry bed), or half
  /// way between the middle depth and the downstream depth (bore); computed and exact, m.
  double front = 0, frontExact = 0;
  double wallSeconds = 0;
  std::vector<ProfilePoint> profile;
};

/// nx grid squares along the channel (nx even), nx / 100 across (at least one).
DamBreakResult damBreak(const std::string& exe, const std::string& dir, const DamBreakSetup& setup,
                        int nx);

// ---------------------------------------------------------------------------------------------
// Thacker's planar oscillation in a paraboloid bowl (a = 1 m, h0 = 0.1 m, eta = 0.5 m) in a
// walled 4 m x 4 m square of n x n grid squares, four triangles each.

struct ThackerSnapshot {
  double requested = 0, time = 0;
  double l1DepthRelative = 0;      ///< sum |h - hExact| A / sum hExact A
  double centreX = 0, centreY = 0; ///< centre of the computed water body, m
  double exactCentreX = 0, exactCentreY = 0;
  double centreError = 0;  ///< distance of the computed centre from the exact one, m
  double radius = 0;       ///< distance of the computed centre from the bowl centre (exact: eta), m
  double phaseError = 0;   ///< angle of the computed centre less the exact angle, rad
  double volumeChange = 0; ///< relative change of the water volume
  std::vector<ProfilePoint> profile; ///< the cells that cut the line through the centres
};

struct ThackerResult {
  double dx = 0;
  int cells = 0, passes = 0;
  double period = 0;
  double wallSeconds = 0;
  std::vector<ThackerSnapshot> snapshots; ///< every sixteenth of a period, up to one period
};

ThackerResult thacker(const std::string& exe, const std::string& dir, int n);

// ---------------------------------------------------------------------------------------------
// Steady subcritical flow over the classic bump (0.2 m high, 8 m < x < 12 m) of a channel
// 25 m long and 1 m wide: 4.42 m2/s enter through the left end (imposed discharge, code -3,
// with Q = -4.42 along the outward normal), the level 2 m is imposed at the right end (code -4).

struct SteadyBumpResult {
  double dx = 0;
  int cells = 0;
  double time = 0;
  double l1Depth = 0;           ///< mean absolute depth error, m
  double maxDepthError = 0;     ///< m
  double maxDischargeError = 0; ///< largest |qx - q| / q over the cells
  double sectionError = 0;      ///< largest |Q - q W| / (q W) of the monitored sections
  double lastChange = 0;        ///< largest depth change over the last 50 s, m
  double maxErrorX = 0;         ///< where the largest depth error lies, m
  double upstreamRise = 0;      ///< mean depth error upstream of the bump (x < 7 m), m
  double wallSeconds = 0;
  std::vector<ProfilePoint> profile;
};

SteadyBumpResult steadyBump(const std::string& exe, const std::string& dir, int nx, double tend);

// ---------------------------------------------------------------------------------------------
// Closed basin: a dam break with friction over an island in a walled basin 20 m x 10 m (mixed
// mesh as the lake at rest), or, in the sediment model, over a 0.3 m erodible layer on a flat
// bed. Water (and sediment) volumes must stay what they were.

struct VolumeResult {
  int cells = 0;
  std::vector<double> times, water, sediment; ///< volumes at each picture, m3
  double maxWaterChange = 0;                  ///< relative
  double maxSedimentChange = 0;               ///< relative
  double maxBedChange = 0; ///< largest change of a cell's sediment layer, m (shows transport)
  double maxSpeed = 0;     ///< largest |q| / h seen, m/s (shows motion)
  double wallSeconds = 0;
  std::vector<double> finalDepths; ///< depths of the last picture, for comparing programs
};

/// `environment` is put before the command (for instance "OMP_NUM_THREADS=2").
VolumeResult closedBasin(const std::string& exe, const std::string& dir, bool sedimentModel, int n,
                         double tend, const std::string& environment = "");

// ---------------------------------------------------------------------------------------------
// Mass balance of a hydrograph inflow: a walled basin 30 m x 10 m with a small lake; 4 m of its
// left wall take a hydrograph (code -33) that rises to 0.5 m2/s, holds and falls back to 0.
// The volume stored must equal the initial volume plus the volume let in.

struct HydrographResult {
  int cells = 0, passes = 0;
  std::vector<double> times;   ///< picture times
  std::vector<double> stored;  ///< stored volume less the initial volume, m3
  std::vector<double> inflow;  ///< sum over the passes of Q(t) W dt, m3
  std::vector<double> exact;   ///< the time integral of the hydrograph, m3
  double maxBalanceError = 0;  ///< largest |stored - inflow| / stored volume
  double maxImbalance = 0;     ///< largest |stored - inflow|, m3
  double finalImbalance = 0;   ///< |stored - inflow| at the last picture, m3
  double maxIntegralError = 0; ///< largest |inflow - exact| / exact (time stepping of the series)
  double wallSeconds = 0;
};

/// Pictures every `pictureInterval` seconds.
HydrographResult hydrographBalance(const std::string& exe, const std::string& dir, int n,
                                   double tend, double pictureInterval = 10.0);

} // namespace studies
