/*
 * Builds an empty interface record, which the reader fills field by field.
 */
#include "meshrepair/Interface.hpp"

namespace trellum {

Interface::Interface()
    : code(0), left_cell(nullptr), right_cell(nullptr), node1(nullptr), node2(nullptr),
      boundary_value(0.0), corrected(false) {}

} // namespace trellum
