#pragma once

#include "solver/interfaces/GenericInterface.hpp"

#include <fstream>
#include <string>
#include <vector>

/// Discharges through monitored sections, each a list of interfaces.
///
/// Sections file (whitespace-separated tokens): the section count, the measure interval in
/// seconds, the results file name (one word, read whole), then per section its number of
/// interfaces n and n interface indices (positions in the interfaces file, counted from 0).
/// A negative count, a negative interval (0 measures in every pass), an index outside
/// 0..nInterfaces-1, an index whose interface slot is empty, an interface listed twice in one
/// section (its discharge would count twice) and a missing or unreadable token stop the set-up
/// naming the file and the record (sections counted from 0).
///
/// Results file: created at set-up under its name as read, relative to the working directory
/// (no output folder in front; a file that cannot be created stops the set-up). No header; one
/// row per measure: the simulated time of the launch and "\t", then each section's discharge
/// and "\t", then "\n". Each row is flushed by the writer once written.
///
/// The discharge of a section is the sum over its interfaces of L ((qx nx) + (qy ny)), with
/// qx, qy the state of the interface's first cell, (nx, ny) its unit normal and L its length.
/// The whole section is counted in one direction, that of its first interface's normal (from
/// its first cell towards the second): an interface whose normal points against the direction
/// in which the interface listed before it is counted (negative dot product) is counted with
/// its sign reversed, so that a cross-section whose edges were oriented both ways by the mesh
/// builder does not cancel out. A section without interfaces measures 0.
class CMonitorSection {
public:
  std::vector<std::vector<GenericInterface*>> sectionInterfaces; ///< per section, file order
  /// per section, per interface: counted against its normal (set once at set-up)
  std::vector<std::vector<bool>> sectionReversed;
  double measureInterval = 0.0;
  double nextMeasureTime = 0.0;
  std::ofstream resultsFile;
  int sectionCount = 0;
  std::vector<int> sectionSizes;         ///< number of interfaces of each section
  std::vector<double> sectionDischarges; ///< discharges of the last measure
  std::string resultsName;               ///< results file name as read
  std::string sectionsName;              ///< the sections file, for messages
  bool writeFailed = false;              ///< a row could not be written (reported once)

  /// Reads the sections file against the model's interface array `interfaces` of
  /// `nInterfaces` entries and, when `createResults`, creates the results file. The first
  /// measure is due at t0. The set-up creates the results file itself, by createResultsFile,
  /// once it has checked that the file overwrites no other file of the run.
  CMonitorSection(std::string sectionsFile, GenericInterface** interfaces, int nInterfaces,
                  double t0, bool createResults = true);
  /// Creates the results file (replacing a former one).
  void createResultsFile();
  ~CMonitorSection();
  CMonitorSection(const CMonitorSection&) = delete;
  CMonitorSection& operator=(const CMonitorSection&) = delete;

  /// A measure is due when t >= nextMeasureTime.
  bool CheckTime(double t) const;

  /// Launches one measure on the solver thread: joins the previous section writer, sets
  /// Thread::state_monitorSection to 1, takes Mutex::monitorSection, records Globals::t,
  /// advances nextMeasureTime by the interval and starts WriteOutputThread on
  /// Thread::monitorSection.
  void WriteMeasure();

  /// The section writer: sums the discharges from the current cell states, releases
  /// Mutex::monitorSection, writes and flushes the row of `time` and sets
  /// Thread::state_monitorSection to 0.
  void WriteOutputThread(double time);
};
