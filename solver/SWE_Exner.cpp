/*
 * Builds and advances the shallow-water/Exner model, whose cells carry an erodible sediment layer.
 * The set-up fills the cells, reads each cell's layer thickness in cell order, and turns each
 * interfaces record into a sediment flux or boundary interface. Each flow step clears the water
 * and sediment-layer budgets, computes fluxes, limits the water and layer that cells give away,
 * hands off to five writer kinds, applies source terms, updates the cells and settles the layer
 * budget before returning the time step. The picture writer copies seven values per cell under
 * Mutex::picture and writes from that copy.
 */
#include "solver/SWE_Exner.hpp"

#include "solver/CellSWE_Exner.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/interfaces/SedBCDischarge.hpp"
#include "solver/interfaces/SedBCTransmissive.hpp"
#include "solver/interfaces/SedBCWall.hpp"
#include "solver/interfaces/SedFluxCLHLLC.hpp"
#include "solver/interfaces/SedimentLayerBudget.hpp"
#include "solver/interfaces/WaterBudget.hpp"

#include <cassert>

using ModelHelpers::BoundaryCode;
using ModelHelpers::FluxScheme;

const ModelHelpers::ModelCodes& SWE_Exner::codes() {
  // Only three boundary codes are listed, so -4, -33 and -44 fail hasBoundaryCode in
  // buildInterface.
  static const ModelHelpers::ModelCodes kCodes{
      "sediment model (\"Brennock\")",
      {{static_cast<int>(BoundaryCode::Interior), "interior edge, with the flux scheme \"LHLLC\""},
       {static_cast<int>(FluxScheme::LHLLC), "interior edge, LHLLC flux"}},
      {{static_cast<int>(BoundaryCode::Transmissive), "transmissive"},
       {static_cast<int>(BoundaryCode::Discharge), "imposed unit discharge"},
       {static_cast<int>(BoundaryCode::Wall), "wall"}}};
  return kCodes;
}

void SWE_Exner::buildCells(std::ifstream& in) {
  PhysicalModel::buildCells(in);
  ModelHelpers::buildCellsOf<CellSWE_Exner>(*this, in);
}

void SWE_Exner::setHydrodynamicConditions(std::ifstream& in) {
  // Nothing is added to the base reading.
  PhysicalModel::setHydrodynamicConditions(in);
}

// The stream is not touched and stays where the caller left it.
void SWE_Exner::setSedimentsParam(std::ifstream& /*in*/) {}

// Reads exactly nCells values, one per cell in index order; values after the last one are not
// read.
void SWE_Exner::setSedimentsLevel(std::ifstream& in) {
  for (int j = 0; j < nCells; ++j) {
    const double hs = ModelHelpers::readCellValue(in, inputName, j);
    // Each value is checked, naming cell j, before it is stored, so a rejected value never reaches
    // set_hs.
    ModelHelpers::checkNotNegative(hs, inputName, j, "erodible-layer thickness");
    cells[j]->set_hs(hs);
  }
}

void SWE_Exner::setBankFailureParam(std::ifstream& /*in*/) {}

void SWE_Exner::setBankFailureFixedBanks(std::ifstream& /*in*/) {}

void SWE_Exner::buildInterface(int fluxScheme, int index, int left, int rightOrCode,
                               MeshNode& node1, MeshNode& node2, int code, std::ifstream& in) {
  const int c = ModelHelpers::effectiveCode(fluxScheme, code);
  // The sediment model has no level or time-series boundary and no "Roe" scheme; an unknown
  // code stops before anything more of the record is read.
  if (c != static_cast<int>(FluxScheme::LHLLC) && !codes().hasBoundaryCode(c)) {
    ModelHelpers::stopUndefinedCode(c, code, inputName, index, codes().model, codes().listAll());
  }
  ModelHelpers::checkEdgeLength(node1, node2, inputName, index);

  ComputationalCell& cell = *cells[left];
  GenericInterface* face = nullptr;
  switch (c) {
  case static_cast<int>(FluxScheme::LHLLC):
    // Only interior faces carry a right cell index; the assert is compiled out under NDEBUG.
    assert(rightOrCode >= 0 && rightOrCode < nCells);
    face = new SedFluxCLHLLC(cell, *cells[rightOrCode], node1, node2);
    break;
  case static_cast<int>(BoundaryCode::Transmissive):
    face = new SedBCTransmissive(cell, node1, node2);
    break;
  case static_cast<int>(BoundaryCode::Discharge): {
    const double Q = ModelHelpers::readRecordNumber(in, inputName, index, c);
    // Only the unit discharge comes from the record; the last argument is always 0.0.
    face = new SedBCDischarge(cell, node1, node2, Q, 0.0);
    break;
  }
  case static_cast<int>(BoundaryCode::Wall):
    face = new SedBCWall(cell, node1, node2);
    break;
  // Any code that reaches here leaves the slot null.
  default:
    break;
  }
  interfaces[index] = face;
  ModelHelpers::registerInterface(*this, index, left, rightOrCode);
}

void SWE_Exner::computeFiniteVolumeBalance() { ModelHelpers::updateCells(*this); }

double SWE_Exner::computeFlowStep() {
  // Both budgets are cleared before the fluxes, so each counts only this step's outflow.
  WaterBudget::clear();
  SedimentLayerBudget::clear();
  computeFluxes();
  // No cell gives away more water, nor more sediment layer, in the step than it holds.
  WaterBudget::limit();
  // The water limit runs before the layer limit.
  SedimentLayerBudget::limit();
  // No output launches the conservation kind: its turn passes without effect.
  ModelHelpers::handOffWriters({{&Thread::state_monitorSection, &Mutex::monitorSection},
                                {&Thread::state_Umax, &Mutex::Umax},
                                {&Thread::state_gauge, &Mutex::gauge},
                                {&Thread::state_picture, &Mutex::picture},
                                {&Thread::state_conservation, &Mutex::conservation}});
  computeSourceTerms();
  computeFiniteVolumeBalance();
  // Settling runs after the cell update and before dtMin is taken.
  SedimentLayerBudget::settle();
  return dtMin();
}

void SWE_Exner::printPicture(std::string fileName) {
  for (int j = 0; j < nCells; ++j) {
    const HydraulicVariableSWE& U = cells[j]->UVal();
    double* row = pictureBuffer[j];
    // zb is copied from the cell, not from U, and is taken under the lock like the other six
    // values.
    row[0] = cells[j]->zb;
    row[1] = U.h;
    row[2] = U.qx;
    row[3] = U.qy;
    row[4] = U.hs;
    row[5] = U.qsx;
    row[6] = U.qsy;
  }
  // From here on only the copy and the fixed cell centres are read.
  Mutex::picture.release();

  const bool written = ModelHelpers::writeWholeFile(fileName, [this](std::ostream& out) {
    out << "x\ty\tzb\th\tqx\tqy\ths\tqsx\tqsy\n";
    for (int j = 0; j < nCells; ++j) {
      // Only x and y are written here; zb comes from the copied row.
      ModelHelpers::writePictureCoordinates(out, cells[j]->center, false);
      const double* row = pictureBuffer[j];
      out << row[0] << "\t" << row[1] << "\t" << row[2] << "\t" << row[3] << "\t" << row[4] << "\t"
          << row[5] << "\t" << row[6] << "\n";
    }
  });
  if (!written) {
    ModelHelpers::reportPictureWriteFailure(fileName);
  }
  // Reset whether or not the write succeeded.
  Thread::state_picture = 0;
}
