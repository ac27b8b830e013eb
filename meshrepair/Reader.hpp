#pragma once

#include "meshrepair/Cell.hpp"
#include "meshrepair/Interface.hpp"
#include "meshrepair/Node.hpp"

#include <fstream>
#include <string>
#include <vector>

namespace utils {

/// Reads one mesh file of the repair tool (nodes, cells or interfaces) from start to end, one
/// record per call, in file order. The file is a count followed by that many records, all tokens
/// separated by any white space; tokens after the last counted record are never read.
///
/// Nodes and cells get their position in the file as id (counted from 0). Reading the cells
/// needs the node list already read; reading the interfaces needs the node and cell lists.
///
/// Every malformed input stops the program through utils::stopRun, with a message naming the
/// file and the record (records counted from 0, like the indices in the files), before the
/// faulty record is returned:
///   - an empty file, a first token that is not a whole number, or a negative count;
///   - a token inside a record that does not read whole as an integer or a number;
///   - a file that ends before its count of records is complete, or inside a cell before the
///     cell's node count of node indices ("the node count <n> is more than the file holds: it
///     ends after <k> node indices of the cell");
///   - a node count of a cell below 3 (negative counts have their own message);
///   - a node index outside the nodes read, a first cell index outside the cells read, and for
///     an interior record (code -1) a second cell index outside the cells read;
///   - an interface record whose two nodes do not follow each other (in either order) in the
///     node list of its first cell, and an interior record whose second cell is its first cell.
/// A file that cannot be opened stops the program with utils::open_input_file's message.
class Reader {
public:
  /// Opens `path` and reads its count.
  explicit Reader(const std::string& path);

  int get_number_of_elements() const;

  /// The next node: `dim` numbers (x, y, z when dim is 3), those not read left at 0.
  trellum::Node get_next_node(int dim);

  /// The next cell: its node count n, then n indices into `nodes`. The cell refers to those
  /// entries of `nodes` in file order and has computed its centre and orientation value.
  trellum::Cell get_next_cell(std::vector<trellum::Node>& nodes);

  /// The next interface record: first cell, second cell or code, first node, second node, code,
  /// then a number after codes -3 and -4 and a word after codes -33 and -44.
  /// The second column is taken as the right cell only for code -1 and dropped otherwise.
  /// A -33/-44 word is stored with the directory of this file and "/" in front of it, or alone
  /// when the path of this file has no directory part ('/' or '\').
  trellum::Interface get_next_interface(std::vector<trellum::Node>& nodes,
                                        std::vector<trellum::Cell>& cells);

  /// Closes the file; destroying the reader closes it too.
  void close();

private:
  /// Starts the messages of the record about to be read ("node", "cell", "interface").
  void begin_record(const char* kind);
  [[noreturn]] void stop(const std::string& what) const;
  /// The next token of the current record, stopping when the file has ended.
  const std::string& read_token(const char* field);
  int read_int(const char* field);
  double read_double(const char* field);
  /// Stops unless 0 <= index < size.
  void check_index(const char* field, int index, std::size_t size, const char* list) const;

  int number_of_elements;
  int next_id;
  std::ifstream input;
  std::string file_path;
  /// Record being read, for the messages.
  const char* record_kind;
  int record_index;
  std::string token;
};

} // namespace utils
