#pragma once

#include "tests/validation/ValidationMesh.hpp"

#include <string>
#include <utility>
#include <vector>

/// One line of a picture file: the cell centre, the bed column and the state. The last three
/// values are written by the sediment model only.
struct PictureRow {
  double x = 0, y = 0, zb = 0, h = 0, qx = 0, qy = 0, hs = 0, qsx = 0, qsy = 0;
};

/// A picture file read back, with the simulated time of the pass that wrote it.
struct Picture {
  double requested = 0.0; ///< the time asked for in the picture times file
  double time = 0.0;      ///< simulated time of the state written
  int pass = -1;          ///< index of that pass (0 is the first pass, at the start time)
  std::vector<PictureRow> rows;
};

/// What one run left behind.
struct SolverResult {
  int status = -1;
  std::string err;
  double wallSeconds = 0.0;
  /// Simulated time of every row of monitored-section discharges. A row carries the time at the
  /// start of the pass that wrote it; with SolverCase::timePasses every pass writes one, and the
  /// run adds one more at its final time, after the last step.
  std::vector<double> passTimes;
  /// The flow steps of a run whose every pass wrote a row: the rows less the final one.
  int steps() const { return passTimes.empty() ? 0 : static_cast<int>(passTimes.size()) - 1; }
  /// Discharge through each monitored section, one vector per pass.
  std::vector<std::vector<double>> sectionDischarges;
  std::vector<Picture> pictures;

  /// The picture asked for at `requested`; throws when there is none.
  const Picture& picture(double requested) const;
};

/// A complete run of the flow solver on a ValidationMesh: the data file, the mesh files, the
/// per-cell files, the picture times and a sections file whose measure interval is so short
/// that every pass writes a row (the rows give the simulated time of each pass, and so the
/// time of each picture). `run` writes everything into a folder, runs the program there and
/// reads the results back.
class SolverCase {
public:
  explicit SolverCase(const ValidationMesh& mesh);

  std::string name = "validation case";
  std::string model = "Tarnwick"; ///< or "Brennock"
  double tend = 1.0;
  double cfl = 0.9;
  std::vector<double> level, qx, qy; ///< initial state, one value per cell
  std::vector<double> manning;       ///< friction file when not empty
  std::vector<double> sediment;      ///< sediment level file when not empty (sediment model)
  double d50 = 0.001, density = 2.65, sedimentManning = 0.03, porosity = 0.4;
  std::vector<double> pictureTimes;
  /// When true, every pass writes a section row, which gives the simulated time of every pass
  /// and so of every picture. Each measure costs the run the hand-off with its writer thread;
  /// when false, rows are written every `sectionInterval` seconds and a picture is taken to
  /// show its requested time.
  bool timePasses = true;
  double sectionInterval = 1.0;
  /// Monitored sections, each a list of interface indices (an empty list measures 0).
  std::vector<std::vector<int>> sections{{}};
  /// Further files to write next to the mesh (time series), as name and content.
  std::vector<std::pair<std::string, std::string>> extraFiles;
  /// Environment settings put before the command, e.g. "OMP_NUM_THREADS=2".
  std::string environment;

  /// Sets the initial free-surface level of every cell and zero discharges.
  void setRest(double lakeLevel);

  SolverResult run(const std::string& exe, const std::string& dir) const;

  /// Name of the picture file written for the time t.
  static std::string pictureFileName(double t);

private:
  const ValidationMesh& mesh;
};
