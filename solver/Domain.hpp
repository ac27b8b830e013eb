#pragma once

#include "solver/SetupChecks.hpp"

#include <fstream>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

class PhysicalModel;
class ComputationalCell;
class Gauge;
class CPicture;
class CMonitorSection;

/// The run: one object per process. The constructor is the whole set-up: it checks and reads
/// the JSON data file, creates the physical model from the model code ("Tarnwick": shallow
/// water, "Brennock": shallow water with bed-load sediment), reads the nodes, cells and
/// interfaces files into it (offering to build a missing interfaces file), applies the per-cell
/// files (friction, fixed bed level, initial conditions, sediment level), creates the gauge,
/// picture and section outputs and writes the set-up report to the run log. Update runs the
/// time loop. Every input error stops the run through utils::stopRun (status -1).
///
/// A run log held in memory (RunLog) is compared with the inputs once the data file is read and
/// created once the interfaces file is read (the time-series files it names are then known): an
/// input that is the log stops the set-up naming it, and the input is left as it was.
///
/// Mesh files (tokens separated by any white space, a count first, indices from 0):
///   nodes:      N, then x y z per node;
///   cells:      M, then per cell its node count n and n node indices, counter-clockwise;
///   interfaces: K, then per record first cell, second cell or boundary code, first node,
///               second node, code (-1 interior with the data file's scheme, 1 interior flux,
///               2 scheme 2, or a boundary code), and the extra token of codes -3, -4, -33, -44.
/// A token that does not read, a file shorter than its count, a negative count, a node or cell
/// index outside the file it names, and an interior-flux record without a second cell (a
/// boundary edge that got no boundary condition) stop the set-up naming the file and the record,
/// and so does a mesh the method cannot compute on (MeshChecks: a cell that is not convex or is
/// given twice, an edge of a cell without its one record). The flux scheme "Roe" is not available
/// in the shallow-water model: such a run stops once the interfaces are read.
class Domain {
public:
  double startTime = 0.0;
  double endTime = 0.0;
  std::string simulationName;
  std::string nodesFile;
  std::string cellsFile;
  std::string interfacesFile;
  std::string initialConditionsFile;
  std::string frictionFile;
  std::string gaugePositionsFile;
  std::string pictureTimesFile;
  std::string sectionsFile;
  std::string fixedBedLevelFile;
  std::string sedimentLevelFile;
  PhysicalModel* physicalModel = nullptr;   ///< owned
  Gauge* gaugeOutput = nullptr;             ///< owned, present when hasGauges
  CPicture* pictureOutput = nullptr;        ///< owned, present when hasPictures
  CMonitorSection* sectionOutput = nullptr; ///< owned, present when hasSections
  double envelopeInterval = 0.0;            ///< simulated seconds between two envelope writes
  double nextEnvelopeTime = 0.0;            ///< the envelope is written once the time passes it
  double timeTolerance = 1e-8; ///< smallest admissible time step, tolerance of picture times
  std::string modelCode = "Undefined";
  double cflNumber = 0.0;
  int fluxScheme = 0; ///< 1 "LHLLC", 2 "Roe", 0 any other text
  bool hasPictures = false;
  bool hasGauges = false;
  bool hasSections = false;
  bool hasFixedBedLevel = false;
  bool hasSedimentsLevel = false;
  bool hasFriction = false;
  double* envelopeBuffer = nullptr;     ///< per-cell copy of the largest depths, owned
  bool envelopeFailureReported = false; ///< an envelope file could not be written (told once)

  /// The set-up from the data file `dataFileName`; returns with the run ready or stops it.
  explicit Domain(std::string dataFileName);
  ~Domain();
  Domain(const Domain&) = delete;
  Domain& operator=(const Domain&) = delete;

  /// Copies the values of a data file that the check accepted into the fields, Globals and
  /// Globals_Sed. `stream` is open at the start of the file.
  void read_data_file_JSON(std::ifstream& stream);
  /// The same from the data file's value as the check parsed it (utils::Reader::data()).
  void read_data_file_JSON(const nlohmann::json& root);

  /// The input files of the run known so far, each with its role for messages: the data file
  /// `dataFileName`, then the mesh, per-cell and output-description files the data file names
  /// and the time-series files the interfaces file names (once read).
  std::vector<SetupChecks::RunFile> inputFiles(const std::string& dataFileName) const;

  /// Stops the run, naming both files, when a result file (gauge and section results, envelope,
  /// pictures) is the same file as an input of the run (the data file `dataFileName`, the run
  /// log, the mesh, per-cell, output-description and time-series files) or as another result
  /// file. Called once the outputs know their file names and before any result file exists.
  void checkResultFiles(const std::string& dataFileName) const;

  /// Writes "   Opening File <path>" to the run log and opens `path`; a file that cannot be
  /// opened stops the run with "   The file <path> couldn't be opened!".
  std::ifstream OpenFile(std::string path);

  /// The mesh readers. Every number is one whole token (utils::readDouble, readInteger); a
  /// record that does not read stops the run naming the file and the record. The records of an
  /// input whose size cannot be told (a pipe) are kept as they arrive, so that a count beyond
  /// what it holds costs no memory. The readers apply the mesh checks (MeshChecks): the cells
  /// must list distinct nodes, have an area, be convex and be given once.
  void readNodes(std::string path);
  void readCellsGeometry(std::string path);
  /// Reads the interfaces file; when it is missing, asks whether to build it with lattrix.
  /// Returns 1, having read nothing, when lattrix rewrote the cells file; else 0. Once the file
  /// is open, a cell listed clockwise stops the run, and so does a record the fluxes cannot use:
  /// a cell or node that does not exist, one cell on both sides, an edge that is not one of its
  /// first cell (in that cell's node order) or of its second cell (the other way), or an edge
  /// that an earlier record has; and so does, once all are read, an edge of a cell that no
  /// record names the cell for.
  int readInterfaces(std::string path);

  /// The time loop from startTime to endTime: per pass the due outputs are launched (a gauge
  /// row, a section row and every picture whose time has come, in file order), the time
  /// display is refreshed every eleventh pass, and the model advances every cell by Globals::dt;
  /// Globals::t then advances by that same step and the next step is the returned stable step
  /// times the CFL number. A step of at most timeTolerance, or one that no longer changes
  /// Globals::t, stops the run ("dt too small!", with the time, the step and the cell that set
  /// it); a depth, discharge or sediment layer that becomes NaN or infinite stops it naming the
  /// time and the lowest such cell. After the last step the outputs due at the final time are
  /// launched as in one more pass, and the envelope is rewritten with the largest depths of the
  /// whole run (when a step was made). Every writer launched is joined before it returns. Picture
  /// times the run did not reach are then warned about on the error stream and in the run log
  /// ("Warning: <n> picture times of <file> were not reached: the run ended at <t> s; the first
  /// is <time> s").
  void Update();

  /// Writes `seconds` on the console in fixed notation, `precision` decimals, right-aligned in
  /// `width` characters, and flushes.
  void printTime(double seconds, int width, int precision);
  /// Writes a carriage return on the console (not flushed).
  void eraseTime(int width);

  /// The first cell, in cell order, one of whose fan triangles (centre, node j, node j + 1)
  /// holds the point (x, y), sides and corners included; a triangle of zero area holds no
  /// point. Null when no cell holds it. z is not used.
  ComputationalCell* CellWithPoint(double x, double y, double z);

  /// The envelope writer: copies the largest depth of every cell, releases Mutex::Umax and
  /// writes "<output folder>enveloppe.txt": per cell the centre x, y and the cell's fixed bed
  /// level zbr, each followed by a TAB, and the largest depth ("\n" ended); the first three of a
  /// line in fixed notation with three decimals when |x| >= 1000, else with six significant
  /// digits. The file is replaced whole (ModelHelpers::writeWholeFile), so it always holds a
  /// complete envelope. A file that cannot be written is reported on the error stream and makes
  /// the run end with status -1.
  void Write_Umax();
};
