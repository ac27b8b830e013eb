#pragma once

#include "solver/ComputationalCell.hpp"
#include "solver/HydraulicVariableSWE.hpp"

#include <fstream>
#include <string>

class Domain;

/// Time series of the flow state at gauge points.
///
/// Positions file (whitespace-separated tokens): the gauge count, the results file name (one
/// word, read whole), the measure interval in seconds, then x y z per gauge point. Each point is
/// placed in the first cell that holds it (Domain::CellWithPoint); a point that no cell holds
/// (named with its x and y to 17 significant digits), a negative count, a negative interval (0
/// measures in every pass) and a missing or unreadable token stop the set-up naming the file and
/// the record (points counted from 0).
///
/// Results file: the output folder text followed directly by the name read, created at set-up
/// (a file that cannot be created stops the set-up). Header "time [s]\t" then, per point,
/// "hs [m]\thw [m]\tqx [m^3/s/m]\tqy [m^3/s/m]\t", then "\n". One row per measure: the scheduled
/// measure time and "\t", then per point h, qx, qy of its cell and an empty field, each followed
/// by "\t", then "\n". Every row is flushed by the writer once written, so the rows written so
/// far are in the file whenever the run stops.
///
/// Measures follow a fixed schedule: the first at t0, then one interval later each. A launch
/// records the scheduled time and advances the schedule by one interval, so when a time step
/// exceeds the interval the row times lag behind the simulated time.
class Gauge {
public:
  std::string gaugeName;                       ///< results file name as read
  double measureInterval = 0.0;                ///< seconds between two measures
  double nextMeasureTime = 0.0;                ///< scheduled time of the next measure
  int gaugeCount = 0;                          ///< number of gauge points
  ComputationalCell** gaugeCells = nullptr;    ///< the cell of each point, in file order
  Domain* domain = nullptr;                    ///< the run that locates the points
  std::ofstream resultsFile;                   ///< the gauge results file
  HydraulicVariableSWE* stateBuffer = nullptr; ///< the writer's copy of the cell states
  std::string resultsPath;                     ///< output folder text + gaugeName
  std::string positionsName;                   ///< the positions file, for messages
  bool writeFailed = false;                    ///< a row could not be written (reported once)

  /// Reads the positions file, locates the points, writes " Gauge results written in <name> \n"
  /// to the run log and, when `createResults`, creates the results file with its header. The
  /// first measure is due at t0. The set-up creates the results file itself, by
  /// createResultsFile, once it has checked that the file overwrites no other file of the run.
  Gauge(std::string positionsFile, Domain* domain, double t0, bool createResults = true);
  /// Creates the results file (replacing a former one) with its header.
  void createResultsFile();
  ~Gauge();
  Gauge(const Gauge&) = delete;
  Gauge& operator=(const Gauge&) = delete;

  /// A measure is due when t >= nextMeasureTime.
  bool CheckTime(double t) const;

  /// Launches one measure on the solver thread: joins the previous gauge writer, sets
  /// Thread::state_gauge to 1, takes Mutex::gauge, records nextMeasureTime and advances it by
  /// the interval, and starts WriteOutputThread on Thread::gauge.
  void WriteMeasure();

  /// The gauge writer: copies the gauge cells' states, releases Mutex::gauge, writes and flushes
  /// the row of `measureTime` and sets Thread::state_gauge to 0 (through Globals::myOutput).
  void WriteOutputThread(double measureTime);
};
