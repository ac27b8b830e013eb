/*
 * Gives every interface its edge: allocation from one shared block arena, edge length, unit normal
 * and the pointers to its two end nodes. setEdge allocates the node pointers that the destructor
 * frees.
 */
#include "solver/interfaces/GenericInterface.hpp"

namespace {

BlockArena& interfaceArena() {
  // Never destroyed: an interface may outlive the static objects of the program.
  static BlockArena* const arena = new BlockArena(std::size_t{16} << 20);
  return *arena;
}

} // namespace

void* GenericInterface::operator new(std::size_t bytes) {
  // Every interface block is aligned for max_align_t, whatever the derived type needs.
  return interfaceArena().allocate(bytes, alignof(std::max_align_t));
}

void GenericInterface::operator delete(void* p) {
  // A null pointer is ignored, as delete of null must be.
  if (p != nullptr) {
    interfaceArena().release(p);
  }
}

GenericInterface::~GenericInterface() { delete[] nodes; }

double GenericInterface::edgeLength(const MeshNode& node1, const MeshNode& node2) {
  const double dx = node2.x - node1.x;
  const double dy = node2.y - node1.y;
  return std::sqrt(dx * dx + dy * dy);
}

void GenericInterface::setEdge(MeshNode& node1, MeshNode& node2) {
  nodes = new MeshNode*[nodeCount];
  nodes[0] = &node1;
  nodes[1] = &node2;
  const double L = edgeLength(node1, node2);
  // The normal is the edge direction turned clockwise: from node1 (0,0) to node2 (2,0), L = 2 and
  // the normal is (0, -1).
  const double nx = (node2.y - node1.y) / L;
  const double ny = (node1.x - node2.x) / L;
  normal.SetNode(nx, ny, 0.0);
  length = L;
}
