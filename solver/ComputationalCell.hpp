#pragma once

#include "solver/BlockArena.hpp"
#include "solver/HydraulicVariableSWE.hpp"
#include "solver/MeshNode.hpp"
#include "solver/Parallel.hpp"

#include <cstddef>
#include <fstream>

class GenericInterface;

/// A polygonal finite-volume cell: its state U, the flux accumulator fluxBalance (guarded by
/// cellLock while the interfaces of the parallel flux loop add into it), the friction source
/// term, its nodes and geometry, bed levels, free-surface level, Manning coefficient and the
/// record of the largest depth it has reached.
///
/// A cell is wet when its depth is strictly above Constants::ZERO_DEPTH. The geometry is set
/// once by setGeometry; the model cells CellSWE and CellSWE_Exner supply Update.
///
/// Memory layout: a cell starts on a cache line, and cells made with new are cut one after the
/// other from the cell arena, so the cells of a mesh lie in cell order with a constant stride.
/// What other threads write during the flux loop, the accumulator with the outflow sum and the
/// lock that guards both, fills one cache line of its own (bytes 192 to 255); what the
/// interfaces read lies in two other lines, the state U in the first and zbr, zb, waterLevel and
/// area in the sixth (dqsdh, read by the sediment model, follows in the seventh). So the flux
/// loop touches three lines of a cell, and no line it writes is one that another thread reads,
/// neither of this cell nor of its neighbours in memory. (Hence friction and zMax, which only
/// the cell's own loops read, come after the lock, and area before perimeter.)
class alignas(64) ComputationalCell {
public:
  HydraulicVariableSWE U;
  HydraulicVariableSWE stateAfterFlux;
  HydraulicVariableSWE sourceTerm;
  MeshNode** nodes = nullptr;
  ComputationalCell** neighbours = nullptr;
  GenericInterface** interfaces = nullptr;
  int nNodes = 0;
  int nNeighbours = 0;
  int nInterfaces = 0;
  /// Water volume rate the flux loop of the current step takes out of the cell: the sum of
  /// length x mass flux over the interfaces through which water leaves it (guarded by cellLock
  /// with fluxBalance; cleared by Update).
  double outflow = 0.0;
  HydraulicVariableSWE fluxBalance;
  [[no_unique_address]] Lock cellLock;
  /// The cell's outgoing fluxes of the current step were scaled down to the water it held
  /// (WaterBudget); its update then sets a depth below 0 by rounding to 0. Cleared by Update.
  bool drained = false;
  double friction = 0.0;
  double zMax = 0.0;
  HydraulicVariableSWE maxRecord;
  MeshNode center{0.0, 0.0, 0.0};
  double zbr = 0.0;
  double zb = 0.0;
  double waterLevel = 0.0;
  double area = 0.0;
  double perimeter = 0.0;
  double charLength = 0.0;
  double dqsdh = 0.0;
  int id = 0;
  int isBoundary = 0;

  ComputationalCell() = default;
  ComputationalCell(const ComputationalCell&) = delete;
  ComputationalCell& operator=(const ComputationalCell&) = delete;
  virtual ~ComputationalCell();

  /// Cells are cut from the cell arena in the order they are made (cell order when a model
  /// reads its cells file); a block is given back once all its cells are deleted.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p);

  /// Keeps a copy of the n node pointers (the caller's array is only borrowed) and computes
  /// bed level, centre, area, perimeter and characteristic length 2 area / perimeter.
  virtual void setGeometry(int id_, MeshNode** nodes_, int n);
  /// Advances the cell by one time step; the model cells override it.
  virtual void Update();
  /// Stable time step of the cell: charLength / (|q| / h + sqrt(g h)) when wet, else INFINI.
  virtual double dtMin();
  virtual void printCell(std::ofstream& out);
  virtual void printCell();
  /// Sets the sediment-layer thickness, laid on the bed; only the sediment-model cell has one.
  virtual void set_hs(double hs);

  /// Initial state: depth = level - zb (at least 0); discharges dropped on a dry cell.
  void setHydrodynamicConditions(double level, double qx, double qy);
  void setFriction(double n) { friction = n; }
  /// Fixed bed level; also the current bed level. The cell's relief moves with its bed: the
  /// highest node stays as far above the new bed as it stood above the old one, so a bed cut
  /// below (or raised above) the mean of the nodes keeps the cell's own shape for the rule on
  /// the highest node. A level equal to the old bed leaves zMax as it was, bit for bit.
  void setZbr(double z) {
    zMax = zMax + (z - zbr);
    zbr = z;
    zb = z;
  }
  /// Manning friction source term of the current state, -n^2 |q| q / h^(10/3) (applied by
  /// Update multiplied by g h dt); nothing on a cell that is not wet.
  void computeFriction();
  /// The node position after i around the cell; an i out of range ends the process.
  int NextNode(int i) const;
  void AddCell(ComputationalCell* cell);
  void AddInterface(GenericInterface* face, char side);
  HydraulicVariableSWE& UVal() { return U; }
  MeshNode* nodeVal(int i) const { return nodes[i]; }
  int NumNodes() const { return nNodes; }
  void calculateCenter();
  void calculateArea();
  void calculatePerimeter();
};
