#pragma once

#include <functional>
#include <string>
#include <vector>

/// A rectangle cut into grid rectangles, each of which becomes one quadrilateral, four
/// triangles around a node at its centre, or two triangles split along the diagonal from its
/// lower left to its upper right corner. The three kinds share the edges of the grid, so they
/// can be mixed freely in one conforming mesh.
///
/// Cells list their nodes counter-clockwise. Every interior edge is written once, its first
/// cell chosen so that the normal points towards +x (or towards +y on an edge parallel to x);
/// every boundary edge is written with its cell's node order, so its normal points out of the
/// domain. The node elevations come from a bed function; a cell's bed level is the mean of its
/// node elevations, as the solver computes it, unless a fixed bed level is set for the cell.
class ValidationMesh {
public:
  enum class Kind { Quad, Tri4, Tri2 };

  /// Boundary code of the interfaces file and its extra token (empty when the code has none).
  struct Boundary {
    int code = -5;
    std::string extra;
  };

  struct Interface {
    int left = 0;
    int rightOrCode = -1; ///< second cell, or the boundary code
    int node1 = 0;
    int node2 = 0;
    int code = -1; ///< -1 interior
    std::string extra;
    double nx = 0.0, ny = 0.0, length = 0.0;
    double xm = 0.0, ym = 0.0; ///< mid-point of the edge
  };

  using KindRule = std::function<Kind(double xc, double yc)>;
  using BedRule = std::function<double(double x, double y)>;
  /// Chooses the condition of a boundary edge from its mid-point and outward unit normal.
  using BoundaryRule = std::function<Boundary(double xm, double ym, double nx, double ny)>;

  ValidationMesh(double x0, double y0, double lx, double ly, int nx, int ny, const KindRule& kind,
                 const BedRule& bed, const BoundaryRule& boundary);

  int cellCount() const { return static_cast<int>(cellNodes.size()); }
  int nodeCount() const { return static_cast<int>(nodeX.size()); }
  double centreX(int c) const { return cx[static_cast<std::size_t>(c)]; }
  double centreY(int c) const { return cy[static_cast<std::size_t>(c)]; }
  double area(int c) const { return cellArea[static_cast<std::size_t>(c)]; }
  /// Bed level of the cell: its fixed bed level when one is set, else the mean node elevation.
  double bed(int c) const;
  /// Highest node elevation of the cell.
  double highestNode(int c) const { return zMax[static_cast<std::size_t>(c)]; }
  double gridStep() const { return dx; }
  const std::vector<Interface>& interfaces() const { return records; }
  /// Total plan area of the mesh.
  double totalArea() const;
  /// Number of cells of each kind: quadrilaterals and triangles.
  int quadCount() const;
  int triangleCount() const { return cellCount() - quadCount(); }

  /// Gives every cell a fixed bed level (written by writeFixedBed).
  void setFixedBed(const std::vector<double>& levels) { fixedBed = levels; }
  bool hasFixedBed() const { return !fixedBed.empty(); }

  /// Indices of the interior interfaces lying on the grid line x = xLine (normals towards +x).
  std::vector<int> interfacesOnLineX(double xLine) const;

  /// Writes nodes.txt, cells.txt and interfaces.txt (and bed.txt with a fixed bed) into dir.
  void write(const std::string& dir) const;

private:
  void addNode(double x, double y, double z);
  void buildInterfaces(const BoundaryRule& boundary);

  std::vector<double> nodeX, nodeY, nodeZ;
  std::vector<std::vector<int>> cellNodes;
  std::vector<double> cx, cy, cellArea, meanZ, zMax;
  std::vector<double> fixedBed;
  std::vector<Interface> records;
  double dx = 0.0;
};
