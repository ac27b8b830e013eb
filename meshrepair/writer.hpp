#pragma once

#include "meshrepair/Cell.hpp"
#include "meshrepair/Interface.hpp"
#include "meshrepair/Node.hpp"

#include <string>
#include <vector>

/// Writers of the three mesh files of the repair tool.
///
/// Layout: the number of elements on the first line, then one line per element in list order,
/// every value (the last one included) followed by one blank. Integers are plain decimal;
/// boundary values use the default notation with six significant digits. A node line is written
/// in fixed notation with three decimals when the integer part of log10 |x| exceeds 2 (only x
/// is tested; x = 0 stays in the default notation), otherwise in the default notation with six
/// significant digits.
///
/// Each writer replaces the file at `path`, closes it and, while Globals::display is true, prints
/// its confirmation on the standard output. A file that cannot be created or written stops the
/// program: "Error: cannot write the <nodes|cells|interfaces> file <path>." on the error stream.
namespace writer {

/// Lines "x y z ".
void write_nodes_file(const std::string& path, const std::vector<trellum::Node>& nodes);

/// Lines "n id0 id1 ... ", the node ids in the cell's current node order.
void write_cells_file(const std::string& path, const std::vector<trellum::Cell>& cells);

/// Lines "left second node1 node2 code [extra] ": second is the right cell's id when the record
/// has one, its code otherwise; extra is the file name after codes -33 and -44, the boundary
/// value after codes -3 and -4.
void write_interfaces_file(const std::string& path,
                           const std::vector<trellum::Interface>& interfaces);

} // namespace writer
