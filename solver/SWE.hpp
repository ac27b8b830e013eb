#pragma once

#include "solver/PhysicalModel.hpp"

#include <fstream>
#include <string>

namespace ModelHelpers {
struct ModelCodes;
}

/// The shallow-water model (model code "Tarnwick"): CellSWE cells, the hydrodynamic interior
/// flux and boundary conditions, and picture files of h, qx, qy per cell.
///
/// Interfaces-file codes it builds (a code -1 takes the data file's flux scheme):
///   1 HydroFluxLHLLC, -2 HydroBCTransmissive, -3 HydroBCDischarge (one number follows),
///   -4 HydroBCWaterLevel (one number), -5 HydroBCWall, -33 HydroBCHydrograph (a file name),
///   -44 HydroBCLimnigraph (a file name). Code 2 ("Roe") writes "should be Roe scheme" on the
///   standard output and leaves the slot empty. Any other code stops the run with
///   "Boundary condition of type <code> not defined!" before any extra token is read. A record
///   whose two nodes coincide, or whose extra token is missing or unreadable, stops the run
///   naming the interfaces file (`inputName`) and the record.
///
/// Picture file: header "x\ty\tzb\th\tqx\tqy", then per cell the centre x, y, the cell's fixed
/// bed level zbr (the centre's z unless a fixed bed level file set another) and the copied h,
/// qx, qy, TAB-separated (x, y, zb in fixed notation with 3 decimals when the integer part of
/// log10 |x| exceeds 2). The file is written beside its name and put in place when complete
/// (ModelHelpers::writeWholeFile). A picture file that cannot be written is reported on the
/// error stream and flagged in ModelHelpers::outputWriteFailed(); its name is left as it was.
class SWE : public PhysicalModel {
public:
  SWE() = default;
  ~SWE() override = default;

  /// The codes this model builds from an interfaces record, with their meanings; the interface
  /// builder takes the boundary codes from here.
  static const ModelHelpers::ModelCodes& codes();

  void buildCells(std::ifstream& in) override;
  void buildInterface(int fluxScheme, int index, int left, int rightOrCode, MeshNode& node1,
                      MeshNode& node2, int code, std::ifstream& in) override;
  /// Updates every cell by one time step Globals::dt (parallel loop over the cells).
  void computeFiniteVolumeBalance() override;
  /// Fluxes (no cell giving away more water than it holds, see WaterBudget), the hand-off with
  /// the writers launched in this pass, friction, cell updates; returns the stable time step of
  /// the new state (before the CFL factor).
  double computeFlowStep() override;
  /// Run on the picture writer thread, with Mutex::picture taken by the launch: copies the
  /// cell states, releases Mutex::picture, writes the file, sets Thread::state_picture to 0.
  void printPicture(std::string fileName) override;
};
