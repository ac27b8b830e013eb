#pragma once

// Small meshes for the model tests: a grid of rectangles written as the three mesh files and
// read into a model the way the run's mesh readers do (counts, arrays, buildCells and one
// buildInterface per record).

#include "solver/PhysicalModel.hpp"
#include "tests/support/TestSupport.hpp"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace gridmesh {

/// An nx-by-ny grid of dx-by-dy rectangles from (x0, y0). Cell (i, j) has index j nx + i and
/// lists its nodes counter-clockwise; node (i, j) has index j (nx + 1) + i. The boundary
/// record of each side carries `code` text, which may include its extra token ("-3 -0.5").
struct Grid {
  int nx = 4;
  int ny = 3;
  double dx = 1.0;
  double dy = 1.0;
  double x0 = 0.0;
  double y0 = 0.0;
  std::string left = "-5";
  std::string right = "-5";
  std::string bottom = "-5";
  std::string top = "-5";
  int interiorCode = -1;

  int cell(int i, int j) const { return j * nx + i; }
  int node(int i, int j) const { return j * (nx + 1) + i; }

  std::string nodesText() const {
    std::ostringstream s;
    s.precision(17);
    s << (nx + 1) * (ny + 1) << "\n";
    for (int j = 0; j <= ny; ++j) {
      for (int i = 0; i <= nx; ++i) {
        s << x0 + i * dx << " " << y0 + j * dy << " 0\n";
      }
    }
    return s.str();
  }

  std::string cellsText() const {
    std::ostringstream s;
    s << nx * ny << "\n";
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        s << "4 " << node(i, j) << " " << node(i + 1, j) << " " << node(i + 1, j + 1) << " "
          << node(i, j + 1) << "\n";
      }
    }
    return s.str();
  }

  std::string interfacesText() const {
    std::ostringstream body;
    int count = 0;
    auto record = [&](int a, const std::string& b, int n1, int n2, const std::string& code) {
      body << a << " " << b << " " << n1 << " " << n2 << " " << code << "\n";
      ++count;
    };
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const int c = cell(i, j);
        if (j == 0) {
          record(c, "-1", node(i, 0), node(i + 1, 0), bottom);
        }
        if (i + 1 < nx) {
          record(c, std::to_string(cell(i + 1, j)), node(i + 1, j), node(i + 1, j + 1),
                 std::to_string(interiorCode));
        } else {
          record(c, "-1", node(nx, j), node(nx, j + 1), right);
        }
        if (j + 1 < ny) {
          record(c, std::to_string(cell(i, j + 1)), node(i + 1, j + 1), node(i, j + 1),
                 std::to_string(interiorCode));
        } else {
          record(c, "-1", node(i + 1, ny), node(i, ny), top);
        }
        if (i == 0) {
          record(c, "-1", node(0, j + 1), node(0, j), left);
        }
      }
    }
    return std::to_string(count) + "\n" + body.str();
  }
};

inline void readNodes(PhysicalModel& m, const std::string& path) {
  std::ifstream in(path);
  in >> m.nNodes;
  m.nodes = new MeshNode[m.nNodes];
  for (int i = 0; i < m.nNodes; ++i) {
    in >> m.nodes[i];
    m.nodes[i].zb = m.nodes[i].z;
  }
}

inline void readCells(PhysicalModel& m, const std::string& path) {
  std::ifstream in(path);
  in >> m.nCells;
  m.cells = new ComputationalCell*[m.nCells]();
  m.inputName = path;
  m.buildCells(in);
}

inline void readInterfaces(PhysicalModel& m, const std::string& path, int fluxScheme) {
  std::ifstream in(path);
  in >> m.nInterfaces;
  m.interfaces = new GenericInterface*[m.nInterfaces]();
  m.inputName = path;
  for (int k = 0; k < m.nInterfaces; ++k) {
    int a = 0, b = 0, n1 = 0, n2 = 0, code = 0;
    in >> a >> b >> n1 >> n2 >> code;
    m.buildInterface(fluxScheme, k, a, b, m.nodes[n1], m.nodes[n2], code, in);
  }
}

/// Applies a per-cell file reader (setFriction, setFixedBedLevel, setHydrodynamicConditions)
/// to a file written with `text`.
inline void applyCellFile(PhysicalModel& m, const testsupport::ScratchDir& dir,
                          const std::string& name, const std::string& text,
                          void (PhysicalModel::*reader)(std::ifstream&)) {
  dir.write(name, text);
  std::ifstream in(dir.file(name));
  m.inputName = dir.file(name);
  (m.*reader)(in);
}

/// Writes the grid's three files into `dir` and reads them into `m`; creates the picture rows
/// (3 doubles per cell).
inline void load(PhysicalModel& m, const testsupport::ScratchDir& dir, const Grid& g,
                 int fluxScheme = 1) {
  dir.write("nodes.txt", g.nodesText());
  dir.write("cells.txt", g.cellsText());
  dir.write("interfaces.txt", g.interfacesText());
  readNodes(m, dir.file("nodes.txt"));
  readCells(m, dir.file("cells.txt"));
  readInterfaces(m, dir.file("interfaces.txt"), fluxScheme);
  m.pictureBuffer = new double*[m.nCells];
  for (int j = 0; j < m.nCells; ++j) {
    m.pictureBuffer[j] = new double[3]();
  }
}

/// Initial levels and discharges from a function of the cell centre.
inline void setInitial(PhysicalModel& m, const testsupport::ScratchDir& dir,
                       const std::function<double(double, double)>& level) {
  std::ostringstream s;
  s.precision(17);
  for (int j = 0; j < m.nCells; ++j) {
    s << level(m.cells[j]->center.x, m.cells[j]->center.y) << " 0 0\n";
  }
  applyCellFile(m, dir, "initial.txt", s.str(), &PhysicalModel::setHydrodynamicConditions);
}

/// Total water volume sum(h area).
inline double volume(const PhysicalModel& m) {
  double v = 0.0;
  for (int j = 0; j < m.nCells; ++j) {
    v += m.cells[j]->U.h * m.cells[j]->area;
  }
  return v;
}

} // namespace gridmesh
