#pragma once

#include "solver/PhysicalModel.hpp"

#include <fstream>
#include <string>

namespace ModelHelpers {
struct ModelCodes;
}

/// The shallow-water/Exner model (model code "Brennock"): CellSWE_Exner cells carrying an
/// erodible sediment layer hs moved by bed load, the sediment-model interior flux and boundary
/// conditions, and picture files of zb, h, qx, qy, hs, qsx, qsy per cell.
///
/// Interfaces-file codes it builds (a code -1 takes the data file's flux scheme):
///   1 SedFluxCLHLLC, -2 SedBCTransmissive, -3 SedBCDischarge (one number follows: the unit
///   discharge; no sediment enters or leaves there), -5 SedBCWall.
/// Any other code, the flux scheme "Roe" (2) and the shallow-water-only codes -4, -33 and -44
/// among them, stops the run with "Boundary condition of type <code> not defined!" before any
/// extra token is read. A record whose two nodes coincide, or whose number after -3 is missing
/// or unreadable, stops the run naming the interfaces file (`inputName`) and the record.
///
/// Sediment level file: one layer thickness (m) per cell in cell order, no count line; extra
/// records are ignored, a missing or unreadable record stops the run naming the file
/// (`inputName`) and the cell. The layer enters the bed and free-surface levels as it is read
/// (the depth stays measured from the bed without it).
///
/// Picture file: header "x\ty\tzb\th\tqx\tqy\ths\tqsx\tqsy", then per cell the centre x, y and
/// the copied zb, h, qx, qy, hs, qsx, qsy, TAB-separated (x and y in fixed notation with 3
/// decimals when the integer part of log10 |x| exceeds 2; the seven values always in the default
/// notation with 6 significant digits). The file is written beside its name and put in place
/// when complete (ModelHelpers::writeWholeFile). A picture file that cannot be written is
/// reported on the error stream and flagged in ModelHelpers::outputWriteFailed(); its name is
/// left as it was.
class SWE_Exner : public PhysicalModel {
public:
  SWE_Exner() = default;
  ~SWE_Exner() override = default;

  /// The codes this model builds from an interfaces record, with their meanings; the interface
  /// builder takes the boundary codes from here.
  static const ModelHelpers::ModelCodes& codes();

  void buildCells(std::ifstream& in) override;
  /// Reads the initial-conditions file as every model does.
  void setHydrodynamicConditions(std::ifstream& in) override;
  /// Nothing to read: the sediment parameters come from the data file.
  void setSedimentsParam(std::ifstream& in) override;
  /// Reads the sediment level file into the cells' hs.
  void setSedimentsLevel(std::ifstream& in) override;
  void setBankFailureParam(std::ifstream& in) override;
  void setBankFailureFixedBanks(std::ifstream& in) override;
  void buildInterface(int fluxScheme, int index, int left, int rightOrCode, MeshNode& node1,
                      MeshNode& node2, int code, std::ifstream& in) override;
  /// Updates every cell by one time step Globals::dt (parallel loop over the cells); each cell
  /// then computes its bed load for the next step.
  void computeFiniteVolumeBalance() override;
  /// Fluxes (then scaled so that no cell gives away more water, see WaterBudget, or more
  /// sediment layer, see SedimentLayerBudget, than it holds), the hand-off with the writers
  /// launched in this pass, friction, cell updates; returns the stable time step of the new
  /// state (before the CFL factor).
  double computeFlowStep() override;
  /// Run on the picture writer thread, with Mutex::picture taken by the launch: copies the
  /// cell values (7 per row of pictureBuffer), releases Mutex::picture, writes the file, sets
  /// Thread::state_picture to 0.
  void printPicture(std::string fileName) override;
};
