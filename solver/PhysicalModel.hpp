#pragma once

#include "solver/ComputationalCell.hpp"
#include "solver/MeshNode.hpp"
#include "solver/interfaces/GenericInterface.hpp"

#include <fstream>
#include <string>
#include <vector>

/// Base of the two physical models (SWE and SWE_Exner). Owns the mesh of the run (nodes,
/// cells, interfaces), the model-wide values of the time-step search (h0, charLengthMin) and
/// the rows the picture writer fills, reads the per-cell files common to both models and runs
/// the model-independent loops of a flow step: interface fluxes, friction source terms and the
/// search of the next stable time step.
///
/// Per-cell files (initial conditions: level qx qy; friction: Manning n; fixed bed level: zbr)
/// hold one record per cell in cell order, no count line; extra records are ignored, a missing
/// or unreadable record stops the run naming `inputName` and the cell.
class PhysicalModel {
public:
  ComputationalCell** cells = nullptr;
  MeshNode* nodes = nullptr;
  GenericInterface** interfaces = nullptr;
  int nNodes = 0;
  int nCells = 0;
  int nInterfaces = 0;
  double h0 = 0.0;
  double charLengthMin = 0.0;
  int minDtCell = -1;
  /// The lowest index of a cell whose depth, discharges or sediment layer the last dtMin found
  /// not finite (NaN or infinite); -1 when every cell was finite.
  int nonFiniteCell = -1;
  double** pictureBuffer = nullptr;
  /// Name of the input file being read from a stream handed to the model, for messages.
  std::string inputName;
  /// The time-series files that the interfaces file names (codes -33 and -44), in record order.
  std::vector<std::string> seriesFiles;

  PhysicalModel() = default;
  PhysicalModel(const PhysicalModel&) = delete;
  PhysicalModel& operator=(const PhysicalModel&) = delete;
  virtual ~PhysicalModel() = 0;

  virtual void buildCells(std::ifstream& in) = 0;
  virtual void setHydrodynamicConditions(std::ifstream& in);
  virtual void setFriction(std::ifstream& in);
  virtual void setFixedBedLevel(std::ifstream& in);
  virtual void setSedimentsParam(std::ifstream& in);
  virtual void setSedimentsLevel(std::ifstream& in);
  virtual void setBankFailureParam(std::ifstream& in);
  virtual void setBankFailureFixedBanks(std::ifstream& in);
  virtual void buildInterface(int fluxScheme, int index, int left, int rightOrCode, MeshNode& node1,
                              MeshNode& node2, int code, std::ifstream& in);
  virtual void computeFiniteVolumeBalance();
  virtual double computeFlowStep();
  /// The largest stable time step of the current state, before the CFL factor; sets minDtCell
  /// and, visiting every cell on the way, nonFiniteCell.
  virtual double dtMin();
  virtual void findH0();
  virtual void calculateCharLengthMin();
  virtual void printPicture(std::string fileName);

  void computeFluxes();
  void computeSourceTerms();
};
