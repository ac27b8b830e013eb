#pragma once

// Builds single cells from node coordinates for the cell tests.

#include "solver/ComputationalCell.hpp"
#include "solver/MeshNode.hpp"

#include <memory>
#include <vector>

namespace testsupport {

/// Owns the nodes and a cell of type T whose geometry is set from them.
template <typename T> struct CellOnNodes {
  std::vector<MeshNode> nodes;
  std::unique_ptr<T> cell = std::make_unique<T>();

  explicit CellOnNodes(std::vector<MeshNode> pts) : nodes(std::move(pts)) {
    std::vector<MeshNode*> ptrs;
    for (auto& n : nodes) {
      ptrs.push_back(&n);
    }
    cell->setGeometry(0, ptrs.data(), static_cast<int>(ptrs.size()));
  }
};

/// A flat unit square at elevation z, counter-clockwise.
inline std::vector<MeshNode> unitSquare(double z = 0.0) {
  return {MeshNode(0, 0, z), MeshNode(1, 0, z), MeshNode(1, 1, z), MeshNode(0, 1, z)};
}

} // namespace testsupport
