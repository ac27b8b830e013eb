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
/// Each file is written all or nothing: first in full to a temporary file beside `path`, every
/// write and the close checked, then renamed onto `path`, which it replaces; only then, while
/// Globals::display is true, is its confirmation printed on the standard output. A file that
/// cannot be created or written (missing folder, no permission, full disk) stops the program,
/// with the temporary removed and `path` as it was: "Error: cannot write the <nodes|cells|
/// interfaces> file <path> (<reason>); ..." on the error stream.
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

/// The three files of a repair as one set: all three are written in full to temporary files
/// before any of them is renamed onto its path, so that a failure leaves every path as it was,
/// an input named as an export path included. The confirmations follow, in the order nodes,
/// cells, interfaces, once all three files are in place.
void write_mesh_files(const std::string& nodes_path, const std::vector<trellum::Node>& nodes,
                      const std::string& cells_path, const std::vector<trellum::Cell>& cells,
                      const std::string& interfaces_path,
                      const std::vector<trellum::Interface>& interfaces);

} // namespace writer
