/*
 * Collects helpers the models share: stop messages for cells, interface records and undefined
 * codes, and readers of cell and interface values that stop the run on bad input. It also links
 * built interfaces to their cells, updates all cells in parallel, and hands writers on. Result
 * files are written whole through a temporary file placed over the target, and a shared flag
 * records a failed write. Coordinates are written in a notation chosen by the size of x.
 */
#include "solver/ModelHelpers.hpp"

#include "common/staging.hpp"
#include "common/utils.hpp"
#include "solver/interfaces/GenericInterface.hpp"
#include "solver/utils.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace ModelHelpers {

namespace {

std::string cellPrefix(const std::string& fileName, int cell) {
  return "Error: " + fileName + ", cell " + std::to_string(cell) + ": ";
}

std::string recordPrefix(const std::string& fileName, int record) {
  return "Error: " + fileName + ", record " + std::to_string(record) + ": ";
}

// "a (x), b (y) and c (z)": the codes in the order given.
std::string listCodes(const std::vector<const CodeMeaning*>& codes) {
  std::string text;
  // With codes 1, 2 and 3 this gives "1 (a), 2 (b) and 3 (c)": only the last gap gets " and ". One
  // code gives no separator, and no codes give an empty string.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) {
      text += i + 1 == codes.size() ? " and " : ", ";
    }
    text += std::to_string(codes[i]->code) + " (" + codes[i]->meaning + ")";
  }
  return text;
}

} // namespace

bool ModelCodes::hasBoundaryCode(int code) const {
  return std::any_of(boundary.begin(), boundary.end(),
                     [code](const CodeMeaning& c) { return c.code == code; });
}

std::string ModelCodes::listAll() const {
  // Interior codes come first, then boundary codes, each in its stored order.
  std::vector<const CodeMeaning*> all;
  for (const CodeMeaning& c : interior) {
    all.push_back(&c);
  }
  for (const CodeMeaning& c : boundary) {
    all.push_back(&c);
  }
  return listCodes(all);
}

std::string ModelCodes::listBoundary() const {
  std::vector<const CodeMeaning*> all;
  for (const CodeMeaning& c : boundary) {
    all.push_back(&c);
  }
  return listCodes(all);
}

void stopUndefinedCode(int code, int recordCode, const std::string& fileName, int record,
                       const std::string& model, const std::string& accepted) {
  std::string why;
  // For code -1 the record takes the flux scheme of the data file, so `code` is that scheme and
  // the text explains why it is refused. Otherwise the record's own code is unknown to the model.
  if (recordCode == static_cast<int>(BoundaryCode::Interior)) {
    why = "code -1 (interior edge) takes the flux scheme of the data file, ";
    why += code == static_cast<int>(FluxScheme::Roe)
               ? "\"Roe\" (scheme 2), which the " + model + " does not have"
               : "whose text is neither \"LHLLC\" nor \"Roe\"";
    why += "; the " + model + " accepts";
  } else {
    why =
        "code " + std::to_string(recordCode) + " is not a code of the " + model + ", which accepts";
  }
  utils::stopRun("Boundary condition of type " + std::to_string(code) + " not defined!\n" +
                 recordPrefix(fileName, record) + why + " the codes " + accepted +
                 " (records are counted from 0)\n");
}

int readNodeCount(std::istream& in, const std::string& fileName, int cell) {
  int n = 0;
  std::string seen;
  if (!utils::readInteger(in, n, seen)) {
    utils::stopRun(cellPrefix(fileName, cell) + "expected the node count of the cell, " + seen +
                   " (cells are counted from 0)\n");
  }
  // A count read as an integer below 3 stops here, before utils::checkCountFits is asked about it.
  if (n < 3) {
    utils::stopRun(cellPrefix(fileName, cell) + "node count " + std::to_string(n) +
                   ": a cell needs at least 3 nodes (cells are counted from 0)\n");
  }
  utils::checkCountFits(in, fileName + ", cell " + std::to_string(cell), "node count", n, 1);
  return n;
}

int readNodeIndex(std::istream& in, const std::string& fileName, int cell, int nNodes) {
  int k = 0;
  std::string seen;
  if (!utils::readInteger(in, k, seen)) {
    utils::stopRun(cellPrefix(fileName, cell) + "expected a node index, " + seen +
                   " (cells are counted from 0)\n");
  }
  // Valid indices run from 0 to nNodes - 1. With nNodes 0 no index passes, and the message uses
  // the text given for a file without nodes.
  if (k < 0 || k >= nNodes) {
    utils::stopRun(cellPrefix(fileName, cell) + "node index " +
                   utils::outOfRange(k, nNodes, "the nodes file holds no nodes") + "\n");
  }
  return k;
}

void registerInterface(PhysicalModel& model, int index, int left, int rightOrCode) {
  GenericInterface* face = model.interfaces[index];
  ComputationalCell* leftCell = model.cells[left];
  // A negative rightOrCode is a boundary code: only the left cell gets the face, and that cell is
  // marked as a boundary cell. For example, left 4 and right 7 make cells 4 and 7 neighbours, with
  // the face as 'L' in cell 4 and 'R' in cell 7. The indices are used unchecked, so they must be
  // in range.
  if (rightOrCode < 0) {
    leftCell->AddInterface(face, 'L');
    leftCell->isBoundary = 1;
    return;
  }
  ComputationalCell* rightCell = model.cells[rightOrCode];
  leftCell->AddCell(rightCell);
  leftCell->AddInterface(face, 'L');
  rightCell->AddCell(leftCell);
  rightCell->AddInterface(face, 'R');
}

void checkEdgeLength(const MeshNode& node1, const MeshNode& node2, const std::string& fileName,
                     int record) {
  // Written so that a NaN length stops as well.
  if (!(GenericInterface::edgeLength(node1, node2) > 0.0)) {
    utils::stopRun(recordPrefix(fileName, record) +
                   "the two nodes of the edge coincide, so it has no length and no normal "
                   "(records are counted from 0)\n");
  }
}

double readRecordNumber(std::istream& in, const std::string& fileName, int record, int code) {
  double v = 0.0;
  std::string seen;
  if (!utils::readDouble(in, v, seen)) {
    utils::stopRun(recordPrefix(fileName, record) + "expected a number after boundary code " +
                   std::to_string(code) + ", " + seen + " (records are counted from 0)\n");
  }
  return v;
}

std::string readRecordWord(std::istream& in, const std::string& fileName, int record, int code) {
  std::string word;
  // The extraction fails only at the end of the stream or on a stream error, since any non-blank
  // text makes a word.
  if (!(in >> word)) {
    utils::stopRun(recordPrefix(fileName, record) + "expected a time-series file name after " +
                   "boundary code " + std::to_string(code) +
                   ", the file ends (records are counted from 0)\n");
  }
  return word;
}

double readCellValue(std::istream& in, const std::string& fileName, int cell) {
  double v = 0.0;
  std::string seen;
  if (!utils::readDouble(in, v, seen)) {
    utils::stopRun(cellPrefix(fileName, cell) + "expected a number, " + seen +
                   " (records are counted from 0, one per cell)\n");
  }
  return v;
}

void checkNotNegative(double value, const std::string& fileName, int cell,
                      const std::string& what) {
  if (value < 0.0) {
    // The value is formatted through a stream so the message shows it as the stream would print
    // it.
    std::ostringstream text;
    text << value;
    utils::stopRun(cellPrefix(fileName, cell) + what + " " + text.str() +
                   " is negative; it cannot be below 0 (records are counted from 0, one per "
                   "cell)\n");
  }
}

void updateCells(PhysicalModel& model) {
  ComputationalCell** cells = model.cells;
  const int nCells = model.nCells;
#pragma omp parallel
  {
#pragma omp for schedule(nonmonotonic : guided, 1) nowait
    for (int j = 0; j < nCells; ++j) {
      cells[j]->Update();
    }
  }
}

void handOffWriters(std::initializer_list<WriterKind> kinds) {
  for (const WriterKind& kind : kinds) {
    // Only a writer whose state is 1 is moved to 2, under its semaphore; any other state is left
    // as it is.
    if (kind.state->load() == 1) {
      kind.semaphore->acquire();
      kind.state->store(2);
      kind.semaphore->release();
    }
  }
}

std::atomic<bool>& outputWriteFailed() {
  // The flag is created once, on the first call; every caller then shares this one atomic flag.
  static std::atomic<bool> failed{false};
  return failed;
}

bool writeWholeFile(const std::string& fileName,
                    const std::function<void(std::ostream&)>& writeBody) {
  // A hidden name in the same folder (so that the rename stays within one file system), which no
  // result file takes.
  const std::string temporary = staging::createBeside(fileName, {});
  // An empty name means no temporary file could be made, and nothing is written.
  if (temporary.empty()) {
    return false;
  }
  std::ofstream out;
  if (staging::openTemporary(out, temporary)) {
    writeBody(out);
    out.close();
    // Closing flushes the buffer, so out.fail() also covers write errors that appear only at the
    // flush. The target is replaced only when both the write and the placing succeed; otherwise
    // the temporary file is removed.
    if (!out.fail() && staging::place(temporary, fileName)) {
      return true;
    }
  }
  staging::discard({temporary});
  return false;
}

void reportPictureWriteFailure(const std::string& fileName) {
  std::cerr << "Error: cannot write picture file " << fileName << std::endl;
  // The error is printed at once, and the shared flag keeps it known after the writer returns.
  outputWriteFailed().store(true);
}

namespace {

// x, y and, when given, z of one result line, each followed by a TAB, in the notation that the
// line's |x| selects.
void writeCoordinates(std::ostream& out, double x, double y, const double* z) {
  const double ax = std::fabs(x);
  // log10 of 0, of infinity or of NaN has no integer part: those stay in the default notation.
  const bool fixed = ax > 0.0 && std::isfinite(ax) && static_cast<int>(std::log10(ax)) > 2;
  if (fixed) {
    out << std::fixed << std::setprecision(3);
  }
  out << x << "\t" << y << "\t";
  if (z != nullptr) {
    out << *z << "\t";
  }
  if (fixed) {
    // The stream is left in default notation with precision 6 for whatever it writes next.
    out.unsetf(std::ios::floatfield);
    out << std::setprecision(6);
  }
}

} // namespace

void writePictureCoordinates(std::ostream& out, const MeshNode& center, bool withZ) {
  // When withZ is false the line has only x and y.
  writeCoordinates(out, center.x, center.y, withZ ? &center.z : nullptr);
}

void writeCoordinatesAndBed(std::ostream& out, const MeshNode& center, double bed) {
  // The bed level takes the place of z.
  writeCoordinates(out, center.x, center.y, &bed);
}

} // namespace ModelHelpers
