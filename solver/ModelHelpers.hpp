#pragma once

#include "solver/MeshChecks.hpp"
#include "solver/MeshNode.hpp"
#include "solver/PhysicalModel.hpp"
#include "solver/utils.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <istream>
#include <semaphore>
#include <string>
#include <vector>

/// Pieces that both physical models (the shallow-water model and the sediment model) share:
/// reading the cells file into cells of the model's own kind, registering an interface with its
/// cells, the hand-off with the output writers, the checked readers of per-cell values and of the
/// extra token of an interfaces record, the edge-length check, and the picture-file helpers.
///
/// Every input error stops the run through utils::stopRun with a message that names the file
/// (the model's `inputName`), the record (counted from 0) and what was expected.
namespace ModelHelpers {

/// Codes of the interfaces file: -1 marks an interior edge (it takes the data file's flux
/// scheme); the negative codes below it are the boundary conditions.
enum class BoundaryCode : int {
  Interior = -1,
  Transmissive = -2,
  Discharge = -3,
  WaterLevel = -4,
  Wall = -5,
  Hydrograph = -33,
  Limnigraph = -44,
};

/// Flux-scheme numbers of the data file's "flux scheme" text; a code 1 or 2 in the code column
/// of an interfaces record is taken as that scheme.
enum class FluxScheme : int {
  Unknown = 0, ///< any text other than "LHLLC" and "Roe"
  LHLLC = 1,
  Roe = 2,
};

/// A code of the interfaces file and what it stands for, as messages name it.
struct CodeMeaning {
  int code;
  const char* meaning;
};

/// The codes a model builds from an interfaces record, in the order its messages list them:
/// those of an interior edge (-1 and the flux scheme) and the boundary codes (-2 and below).
/// Each model defines its own (SWE::codes, SWE_Exner::codes); the model's buildInterface accepts
/// exactly these, and the interface builder attaches no other boundary code to an edge.
struct ModelCodes {
  std::string model; ///< as messages name it, such as shallow-water model ("Tarnwick")
  std::vector<CodeMeaning> interior;
  std::vector<CodeMeaning> boundary;

  /// Whether `code` is one of the boundary codes.
  bool hasBoundaryCode(int code) const;
  /// Every code with its meaning, interior codes first: "-1 (interior edge, ...), 1 (...),
  /// -2 (transmissive), ... and -5 (wall)".
  std::string listAll() const;
  /// The boundary codes alone, in the same form: "-2 (transmissive), ... and -5 (wall)".
  std::string listBoundary() const;
};

/// The effective code of an interfaces record: its code, or the flux scheme for code -1.
inline int effectiveCode(int fluxScheme, int code) {
  return code == static_cast<int>(BoundaryCode::Interior) ? fluxScheme : code;
}

/// Stops the run for interfaces record `record` of `fileName`, whose code `recordCode` gives
/// the effective code `code` (effectiveCode) that the model does not build: "Boundary condition
/// of type <code> not defined!" on the error stream, then a line that names the file, the record,
/// the model (`model`, such as "shallow-water model (\"Tarnwick\")") and the codes it accepts
/// (`accepted`), and, for a code -1, the flux scheme of the data file that it stands for.
[[noreturn]] void stopUndefinedCode(int code, int recordCode, const std::string& fileName,
                                    int record, const std::string& model,
                                    const std::string& accepted);

/// Reads the node count of cell record `cell` of the cells file `fileName`. Stops the run when
/// the token is missing or not an integer, and when the count is below 3 (negative counts
/// included): such a cell has no area.
int readNodeCount(std::istream& in, const std::string& fileName, int cell);

/// Reads one node index of cell record `cell`; stops the run when the token is missing or not an
/// integer, or when the index is outside 0..nNodes-1 (or the nodes file holds no nodes).
int readNodeIndex(std::istream& in, const std::string& fileName, int cell, int nNodes);

/// Makes more room in `slots`, an array of `size` pointers that is to hold `total` of them: a new
/// array of twice the size (at least utils::kFirstRoom, at most `total`) takes the first `size`
/// pointers, the rest null, and replaces the former one; `size` becomes its length. For records
/// of an input whose size is not known before they are read, so that the array grows with what
/// arrives instead of being made for a count the input may not hold.
template <class T> void growSlots(T**& slots, int& size, int total) {
  const long long wanted = std::max<long long>(2LL * size, utils::kFirstRoom);
  const int length = static_cast<int>(std::min<long long>(wanted, total));
  T** grown = new T*[static_cast<std::size_t>(length)]();
  std::copy(slots, slots + size, grown);
  delete[] slots;
  slots = grown;
  size = length;
}

/// Creates the cells of a model from the body of its cells file (the count has been read into
/// `model.nCells` by the mesh reader, which allocated `model.cells` for all of them, or left it
/// null when the size of the input is not known: the array then grows with growSlots as the
/// records arrive, `model.nCells` being its length meanwhile). Cell j is a new CellT stored at
/// `model.cells[j]` before its record is read; its record (node count, then the node indices) is
/// read and handed to setGeometry(j, list, n), and MeshChecks::checkDistinctNodes and
/// MeshChecks::checkCellArea are applied to it (the mesh readers apply the other mesh checks).
/// Messages name `model.inputName`.
///
///   SWE::buildCells        -> ModelHelpers::buildCellsOf<CellSWE>(*this, in);
///   SWE_Exner::buildCells  -> ModelHelpers::buildCellsOf<CellSWE_Exner>(*this, in);
template <class CellT> void buildCellsOf(PhysicalModel& model, std::istream& in) {
  const int total = model.nCells;
  if (model.cells == nullptr) {
    model.nCells = 0;
  }
  std::vector<MeshNode*> list;
  for (int j = 0; j < total; ++j) {
    if (j == model.nCells) {
      growSlots(model.cells, model.nCells, total);
    }
    auto* cell = new CellT();
    model.cells[j] = cell;
    const int n = readNodeCount(in, model.inputName, j);
    // The list grows with the indices read, whatever count the record gives.
    list.clear();
    for (int i = 0; i < n; ++i) {
      list.push_back(&model.nodes[readNodeIndex(in, model.inputName, j, model.nNodes)]);
    }
    MeshChecks::checkDistinctNodes(list, model.nodes, model.inputName, j);
    cell->setGeometry(j, list.data(), n);
    MeshChecks::checkCellArea(*cell, model.inputName, j);
  }
}

/// Registers interface `index` (possibly an empty slot) with its cells. A boundary record
/// (rightOrCode < 0): the left cell appends the interface (side L) and becomes a boundary cell.
/// An interior record: left appends right as neighbour, then the interface (side L); right
/// appends left, then the interface (side R). `rightOrCode` must be a valid cell index then.
void registerInterface(PhysicalModel& model, int index, int left, int rightOrCode);

/// Stops the run when node1 and node2 coincide horizontally (no edge length, no normal):
/// "Error: <fileName>, record <record>: ..." (records counted from 0).
void checkEdgeLength(const MeshNode& node1, const MeshNode& node2, const std::string& fileName,
                     int record);

/// Reads the number that follows boundary code `code` in interfaces record `record`; stops the
/// run when it is missing or not a number.
double readRecordNumber(std::istream& in, const std::string& fileName, int record, int code);

/// Reads the time-series file name that follows boundary code `code` in interfaces record
/// `record`, whole, whatever its length; stops the run when the record ends there.
std::string readRecordWord(std::istream& in, const std::string& fileName, int record, int code);

/// Reads one value of the record of cell `cell` in a per-cell file (initial conditions, friction,
/// fixed bed level, sediment level: one record per cell, no count line). Stops the run naming the
/// file and the cell when the file ends before the value or the token is not a number.
double readCellValue(std::istream& in, const std::string& fileName, int cell);

/// Stops the run when `value`, the `what` of cell `cell` in a per-cell file, is below 0:
/// "Error: <fileName>, cell <cell>: <what> <value> is negative ...".
void checkNotNegative(double value, const std::string& fileName, int cell, const std::string& what);

/// The cell loop of a flow step: Update() on every cell, each iteration touching only its own
/// cell (in parallel with guided scheduling in the OpenMP build, in index order otherwise).
void updateCells(PhysicalModel& model);

/// One output kind of the writer hand-off: its writer state and its two-state semaphore.
struct WriterKind {
  std::atomic<int>* state;
  std::binary_semaphore* semaphore;
};

/// The hand-off of a flow step, after the fluxes and before any cell changes: for each kind in
/// the order given whose state is 1 (launched, copy pending), takes its semaphore (waiting until
/// the writer holds its copy of the cell values), sets the state to 2 and releases it.
///
///   SWE:       handOffWriters({{&Thread::state_monitorSection, &Mutex::monitorSection},
///                              {&Thread::state_Umax, &Mutex::Umax},
///                              {&Thread::state_gauge, &Mutex::gauge},
///                              {&Thread::state_picture, &Mutex::picture}});
///   SWE_Exner: the same, then {&Thread::state_conservation, &Mutex::conservation}.
void handOffWriters(std::initializer_list<WriterKind> kinds);

/// Process-wide flag set by a writer that could not create or write its result file; the time
/// loop turns it into a failed exit status at the end of the run.
std::atomic<bool>& outputWriteFailed();

/// Writes a result file that is written whole (a picture, the envelope) so that `fileName` only
/// ever holds a complete file: `writeBody` writes the text into a new temporary file beside it
/// (staging::createBeside: the hidden name ".<name>.XXXXXX"), which, once closed without error,
/// is renamed over `fileName`. Returns false, leaving `fileName` as it was and no temporary file,
/// when the temporary file cannot be created, written or closed (a full disk) or cannot be
/// renamed over `fileName` (a folder of that name, say). A run stopped while the body is written
/// leaves the previous file in place; a run ended by SIGINT, SIGTERM or SIGHUP meanwhile also
/// leaves no temporary file (staging::removeTemporariesOnSignal).
bool writeWholeFile(const std::string& fileName,
                    const std::function<void(std::ostream&)>& writeBody);

/// Writes "Error: cannot write picture file <fileName>" and a line end on the error stream and
/// sets outputWriteFailed(); for a picture file that could not be written.
void reportPictureWriteFailure(const std::string& fileName);

/// Writes the centre coordinates of one picture line, each followed by a TAB: x and y, and z when
/// `withZ`. When the integer part of log10 |x| exceeds 2 they are written in fixed notation with
/// 3 decimals, otherwise in the default notation with 6 significant digits (an x of 0 counts as
/// not exceeding). The stream is left in the default notation.
void writePictureCoordinates(std::ostream& out, const MeshNode& center, bool withZ);

/// As writePictureCoordinates with z, but with `bed` (the cell's fixed bed level) in place of the
/// centre's z, in the notation chosen for that line.
void writeCoordinatesAndBed(std::ostream& out, const MeshNode& center, double bed);

} // namespace ModelHelpers
