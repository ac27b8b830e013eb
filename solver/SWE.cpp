/*
 * Builds and advances the shallow-water model. The set-up first fills the cells through the shared
 * cell builder, then calls buildInterface once per interfaces record to turn it into an interior
 * flux or a boundary interface. Each flow step clears the water budget, computes fluxes, limits
 * the water that cells give away, hands off to the output writers by their state flags and
 * mutexes, applies source terms and updates the cells. printPicture runs on the picture writer
 * thread and shares pictureBuffer and Mutex::picture with that step.
 */
#include "solver/SWE.hpp"

#include "solver/CellSWE.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/interfaces/HydroBCDischarge.hpp"
#include "solver/interfaces/HydroBCHydrograph.hpp"
#include "solver/interfaces/HydroBCLimnigraph.hpp"
#include "solver/interfaces/HydroBCTransmissive.hpp"
#include "solver/interfaces/HydroBCWall.hpp"
#include "solver/interfaces/HydroBCWaterLevel.hpp"
#include "solver/interfaces/HydroFluxLHLLC.hpp"
#include "solver/interfaces/WaterBudget.hpp"

#include <cassert>
#include <iostream>

using ModelHelpers::BoundaryCode;
using ModelHelpers::FluxScheme;

// Built once, on the first call (a function-local static), and returned by reference. "Roe" is in
// neither list, so buildInterface lets it through by its own test.
const ModelHelpers::ModelCodes& SWE::codes() {
  static const ModelHelpers::ModelCodes kCodes{
      "shallow-water model (\"Tarnwick\")",
      {{static_cast<int>(BoundaryCode::Interior), "interior edge, with the flux scheme \"LHLLC\""},
       {static_cast<int>(FluxScheme::LHLLC), "interior edge, LHLLC flux"}},
      {{static_cast<int>(BoundaryCode::Transmissive), "transmissive"},
       {static_cast<int>(BoundaryCode::Discharge), "imposed unit discharge"},
       {static_cast<int>(BoundaryCode::WaterLevel), "imposed water level"},
       {static_cast<int>(BoundaryCode::Wall), "wall"},
       {static_cast<int>(BoundaryCode::Hydrograph), "discharge time series"},
       {static_cast<int>(BoundaryCode::Limnigraph), "water-level time series"}}};
  return kCodes;
}

void SWE::buildCells(std::ifstream& in) {
  // The base reading runs before the helper creates the CellSWE cells.
  PhysicalModel::buildCells(in);
  ModelHelpers::buildCellsOf<CellSWE>(*this, in);
}

void SWE::buildInterface(int fluxScheme, int index, int left, int rightOrCode, MeshNode& node1,
                         MeshNode& node2, int code, std::ifstream& in) {
  // Traced through the test below: c = -4 is a listed boundary code and passes, and c = 7 is none
  // of them and stops the run.
  const int c = ModelHelpers::effectiveCode(fluxScheme, code);
  // Scheme 2 ("Roe") passes here; the Domain stops the run for it once every record is read.
  if (c != static_cast<int>(FluxScheme::LHLLC) && c != static_cast<int>(FluxScheme::Roe) &&
      !codes().hasBoundaryCode(c)) {
    // This stop comes before checkEdgeLength and before any extra token is read, so the stream is
    // left at this record's extra token.
    ModelHelpers::stopUndefinedCode(c, code, inputName, index, codes().model, codes().listAll());
  }
  // Every interface divides by its edge length when it sets its normal, so coincident nodes must
  // stop the run here, before any interface is made.
  ModelHelpers::checkEdgeLength(node1, node2, inputName, index);

  ComputationalCell& cell = *cells[left];
  GenericInterface* face = nullptr;
  switch (c) {
  case static_cast<int>(FluxScheme::LHLLC):
    // Only interior faces carry a right cell index; the assert is compiled out when NDEBUG is
    // defined.
    assert(rightOrCode >= 0 && rightOrCode < nCells);
    face = new HydroFluxLHLLC(cell, *cells[rightOrCode], node1, node2);
    break;
  case static_cast<int>(FluxScheme::Roe):
    std::cout << "should be Roe scheme" << std::endl;
    break;
  case static_cast<int>(BoundaryCode::Transmissive):
    face = new HydroBCTransmissive(cell, node1, node2);
    break;
  case static_cast<int>(BoundaryCode::Discharge): {
    // The extra number is read from the same stream, so only records with codes -3, -4, -33 and
    // -44 consume a token beyond the record's fixed fields.
    const double Q = ModelHelpers::readRecordNumber(in, inputName, index, c);
    face = new HydroBCDischarge(cell, node1, node2, Q);
    break;
  }
  case static_cast<int>(BoundaryCode::WaterLevel): {
    const double etaB = ModelHelpers::readRecordNumber(in, inputName, index, c);
    face = new HydroBCWaterLevel(cell, node1, node2, etaB);
    break;
  }
  case static_cast<int>(BoundaryCode::Wall):
    face = new HydroBCWall(cell, node1, node2);
    break;
  case static_cast<int>(BoundaryCode::Hydrograph):
    // The name goes into seriesFiles first, and the interface is then built from that stored last
    // entry.
    seriesFiles.push_back(ModelHelpers::readRecordWord(in, inputName, index, c));
    face = new HydroBCHydrograph(cell, node1, node2, seriesFiles.back());
    break;
  case static_cast<int>(BoundaryCode::Limnigraph):
    seriesFiles.push_back(ModelHelpers::readRecordWord(in, inputName, index, c));
    face = new HydroBCLimnigraph(cell, node1, node2, seriesFiles.back());
    break;
  // Any code that reaches here leaves face null, so the slot below holds null.
  default:
    break;
  }
  interfaces[index] = face;
  // The slot is filled before registration, so registerInterface finds the interface in place.
  ModelHelpers::registerInterface(*this, index, left, rightOrCode);
}

void SWE::computeFiniteVolumeBalance() { ModelHelpers::updateCells(*this); }

double SWE::computeFlowStep() {
  // Cleared before the fluxes, so the budget counts only this step's outflow.
  WaterBudget::clear();
  computeFluxes();
  // No cell gives away more water in the step than it holds.
  WaterBudget::limit();
  // This comes before computeSourceTerms and the cell update, the steps that change the cell
  // states.
  ModelHelpers::handOffWriters({{&Thread::state_monitorSection, &Mutex::monitorSection},
                                {&Thread::state_Umax, &Mutex::Umax},
                                {&Thread::state_gauge, &Mutex::gauge},
                                {&Thread::state_picture, &Mutex::picture}});
  computeSourceTerms();
  computeFiniteVolumeBalance();
  return dtMin();
}

// Only h, qx and qy are copied, into columns 0 to 2 of each row, while Mutex::picture is held, so
// the flow step can go on while the file is written.
void SWE::printPicture(std::string fileName) {
  for (int j = 0; j < nCells; ++j) {
    const HydraulicVariableSWE& U = cells[j]->UVal();
    pictureBuffer[j][0] = U.h;
    pictureBuffer[j][1] = U.qx;
    pictureBuffer[j][2] = U.qy;
  }
  // From here on only the copy and the fixed cell centres are read.
  Mutex::picture.release();

  // The third column is the fixed bed level the model computes with (the centre's elevation
  // unless a fixed bed level file set another one); it does not change during the run.
  const bool written = ModelHelpers::writeWholeFile(fileName, [this](std::ostream& out) {
    out << "x\ty\tzb\th\tqx\tqy\n";
    for (int j = 0; j < nCells; ++j) {
      ModelHelpers::writeCoordinatesAndBed(out, cells[j]->center, cells[j]->zbr);
      out << pictureBuffer[j][0] << "\t" << pictureBuffer[j][1] << "\t" << pictureBuffer[j][2]
          << "\n";
    }
  });
  // A failed write is only reported; the run goes on.
  if (!written) {
    ModelHelpers::reportPictureWriteFailure(fileName);
  }
  // Reset whether or not the write succeeded, so the writer counts as finished in either case.
  Thread::state_picture = 0;
}
