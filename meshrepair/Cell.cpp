#include "meshrepair/Cell.hpp"

namespace trellum {

Cell::Cell(const std::vector<Node*>& cell_nodes)
    : number_of_nodes(static_cast<int>(cell_nodes.size())), nodes(cell_nodes), center(),
      orientation(0.0), id(-404) {
  interfaces.reserve(cell_nodes.size());
  compute_center();
  compute_orientation();
}

Cell::Cell(int cell_id, const std::vector<Node*>& cell_nodes) : Cell(cell_nodes) { id = cell_id; }

int Cell::next_node_index(int i) const { return i < number_of_nodes - 1 ? i + 1 : 0; }

Node* Cell::next_node(int i) const { return nodes[next_node_index(i)]; }

double Cell::get_orientation() const { return orientation; }

void Cell::compute_center() {
  center = Node();
  for (const Node* node : nodes) {
    center += *node;
  }
  center /= static_cast<double>(number_of_nodes);
}

void Cell::compute_orientation() {
  const double cx = center.x;
  const double cy = center.y;
  for (int i = 0; i < number_of_nodes; ++i) {
    const double xi = nodes[i]->x;
    const double yi = nodes[i]->y;
    const double xj = next_node(i)->x;
    const double yj = next_node(i)->y;
    // Twice the signed area of the triangle (centre, node i, node i+1), summed term by term in
    // this order so that the value is reproducible to the last bit.
    double v = cy * xj + xi * yj;
    v = v + cx * yi;
    v = v - xj * yi;
    v = v - cy * xi;
    v = v - cx * yj;
    orientation = v;
    if (v < 0.0) {
      break;
    }
  }
}

} // namespace trellum
