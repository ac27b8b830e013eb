#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace ModelHelpers {
struct ModelCodes;
}

/// A cell as the interface builder sees it: its node indices in file order (reversed in place
/// when the cell is found clockwise) and one flag per edge, flag k standing for the edge from
/// position k to position NextNode(k): 0 while no interface record covers it, 1 once one does.
class Cell {
public:
  int nodeCount = 0;
  std::vector<int> nodeIds;
  std::vector<int> edgeDone;

  /// a + 1, or 0 after the last position. The argument is not checked.
  int NextNode(int a) const { return a < nodeCount - 1 ? a + 1 : 0; }
  /// a - 1, or the last position before 0. The argument is not checked.
  int PrevNode(int a) const { return a > 0 ? a - 1 : nodeCount - 1; }
};

/// One record of the interfaces file being built. `rightOrCode` is the cell on the other side
/// of the edge, -1 when there is none, or the boundary code once a condition is attached
/// (boundary codes are all -2 or below).
struct InterfaceRecord {
  int left = 0;
  int rightOrCode = -1;
  int node1 = 0;
  int node2 = 0;
  double boundaryValue = 0.0; ///< the number of a -3 or -4 condition
  std::string boundaryFile;   ///< the time-series file of a -33 or -44 condition
};

/// The builder's copy of the mesh, filled by lattrix and kept until the process ends.
extern std::vector<Cell> myCells;
extern std::vector<std::array<double, 3>> myNodes; ///< x, y, z per node
extern std::vector<InterfaceRecord> myInterfaces;
/// The files typed at the builder's prompts, as (role, name), in the order they were asked for
/// (cells, nodes, boundary conditions): inputs of the run, which the run log must not replace.
extern std::vector<std::pair<std::string, std::string>> myInputFiles;

/// The interface builder, for a run of the model whose codes are `codes` (SWE::codes or
/// SWE_Exner::codes). Asks on the console for a cells file, a nodes file and a
/// boundary-conditions file (one word each, read whole), reverses every cell that has a
/// clockwise fan triangle about its centroid, builds one record per mesh edge (an interior edge
/// once, from the lower-indexed of its two cells; a boundary edge with -1 as second cell),
/// attaches the boundary conditions to the boundary edges and writes the interfaces file at
/// `path`. When it reversed cells, it renames the cells file to <name>_old.<ext> and writes
/// the corrected cells under the former name. Returns 1 when cells were reversed, else 0.
///
/// The outputs are written all or nothing: each first in full to a temporary file beside its
/// target, every write and the close checked; only when all are complete is the cells file
/// renamed and are the new files renamed into place, and only then are "Wrote interfaces
/// description in file: ..." and "Cell file updated ..." printed. An output that cannot be
/// written (missing folder, no permission, full disk) or a cells file that cannot be renamed
/// stops the run naming the file, with the temporaries removed, the input files as they were and
/// nothing under the target names.
///
/// Boundary-conditions file: a count, then per record two node indices (in either order), a code
/// (-1 no condition, which only an interior edge may have, -2, -3 with a number, -4 with a number,
/// -5, -33 with a file name, -44 with a file name, or another negative code, which has no extra
/// token).
/// The node indices may be written as decimal numbers (3.0 names node 3). A file name is stored
/// with the directory of the boundary-conditions file in front ("dir/name"), or alone when that
/// path has no directory part. A condition for an interior edge cannot act there: it is ignored,
/// with "Warning: <file>, record <k>: nodes <a> and <b> are an interior edge, between cells <l> and
/// <r>, which takes no boundary condition; code <c> is ignored (records are counted from 0)" on the
/// error stream (a record of code -1 there asks for nothing and passes without a word).
///
/// Every input error stops the run through utils::stopRun naming the file and the record, before
/// anything is written: a file that cannot be opened, a token that does not read, a file shorter
/// than its count, a negative count, a cell of fewer than 3 nodes, a node index outside the nodes
/// file; in the boundary-conditions file a code of 0 or above, a node number that is not a whole
/// number or names no node of the nodes file, two nodes that are not the ends of an edge of the
/// mesh ("Error: <file>, record <k>: nodes <a> and <b> are not the two ends of an edge of the
/// mesh (records are counted from 0)"), and an edge given by two records ("nodes <a> and <b> name
/// the same edge as record <j>; an edge is given once"). So does a boundary edge left without a
/// condition, which the run would refuse: one that no record gives ("Error: <file>: the edge from
/// node <a> to node <b> of cell <c> is on the boundary of the mesh but has no record; each
/// boundary edge needs a boundary condition (-2, -3, -4, -5, -33 or -44)", the codes of the
/// run's model, with the number of
/// further such edges), or one that a record of code -1 gives ("Error: <file>, record <k>: code
/// -1 gives no condition to the edge ..."); and two cells that run along one boundary edge the
/// same way, on the same side of it, named in the cells file. A boundary code that the run's model
/// does not build stops the builder too, where it would be attached to a boundary edge ("Error:
/// <file>, record <k>: code <c> is not a code of the <codes.model>, which accepts on a boundary
/// edge the codes <codes.listBoundary()> (records are counted from 0)"), since the run would refuse
/// the interfaces file; on an interior edge it is ignored like any other code. So does an edge that
/// three or more cells hold, found before any condition is attached and named in the cells file
/// with every cell that holds it ("Error: <cells file>: cells <c1>, <c2> and <c3> all hold the edge
/// between nodes <a> and <b>; an edge has one cell on each side, so at most two cells hold it
/// (cells are counted from 0)", the nodes in the order of the edge's first record).
int lattrix(std::string path, const ModelHelpers::ModelCodes& codes);

/// The first cell among 0 .. cellCount - 1 that holds the edge from node b to node a in its own
/// node order (position j holds a and PrevNode(j) holds b, positions tried from 0 up); marks
/// that edge (flag PrevNode(j)) and returns the cell, or returns -1 and marks nothing.
int FindCell(int a, int b, int cellCount);

/// The interface search over myCells: for each cell in index order and each unmarked edge k
/// (nodes a at k, b at NextNode(k)), the cell on the other side is found as FindCell(a, b, M)
/// would find it, that edge is marked, edge k is marked and the record (cell, other, a, b) is
/// appended to myInterfaces. Uses a hash map of the directed edges, so the search takes time in
/// proportion to the number of edges. Writes the progress count every 1000 cells.
void BuildInterfaceRecords();
