#include "solver/interfaces/GenericInterface.hpp"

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
  const double nx = (node2.y - node1.y) / L;
  const double ny = (node1.x - node2.x) / L;
  normal.SetNode(nx, ny, 0.0);
  length = L;
}

void GenericInterface::readLeftDischarges() {
  leftU = &leftCell->UVal();
  hL = leftU->h;
  qxL = leftU->qx;
  qyL = leftU->qy;
  qnL = qxL * normal.x + qyL * normal.y;
  qtL = normal.x * qyL - normal.y * qxL;
}
