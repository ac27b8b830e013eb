#pragma once

#include "solver/ComputationalCell.hpp"
#include "solver/MeshNode.hpp"
#include "solver/PhysicalModel.hpp"

#include <cstdint>
#include <string>
#include <vector>

/// The checks that make a mesh read by the flow solver one the finite-volume method can compute
/// on: every cell a convex polygon given once, every edge of every cell the edge of exactly one
/// interfaces record whose cells and nodes exist and run along its cells.
///
/// Each check stops the run through utils::stopRun with a message that names the file, the cell
/// or record (counted from 0) and what is wrong. The mesh readers of the Domain apply them in
/// this order:
///   cells file, as each cell is read:   checkDistinctNodes, checkCellArea;
///   cells file, once all are read:      checkConvex (each cell), checkCellsOnce;
///   interfaces file, once it is open:   checkCounterClockwise (each cell);
///   as each record is read:             checkRecordIndices, checkRecordEdge;
///   once all records are read:          checkEdgesOnce, then checkEveryCellEdgeHasRecord.
/// The orientation is checked only once the interfaces file is there, because the interface
/// builder, which runs when it is missing, reverses cells listed clockwise itself; every check
/// before it therefore holds for either orientation.
namespace MeshChecks {

/// An edge of the mesh, its two node indices, and the record or cell it is taken from. Twelve
/// bytes, so that one is kept for every record or cell of a large mesh; sorted by low node, high
/// node, then index.
struct EdgeKey {
  std::uint32_t low;
  std::uint32_t high;
  std::int32_t index;

  bool operator<(const EdgeKey& o) const {
    return low != o.low ? low < o.low : high != o.high ? high < o.high : index < o.index;
  }
  bool sameEdge(const EdgeKey& o) const { return low == o.low && high == o.high; }
};

// ---- Cells file ----------------------------------------------------------------------------

/// Stops the run when cell record `cell` lists one node twice ("node <k> is listed twice");
/// `list` holds the record's node references into `nodes`.
void checkDistinctNodes(const std::vector<MeshNode*>& list, const MeshNode* nodes,
                        const std::string& fileName, int cell);

/// Stops the run when the cell built from record `index` has no area (its nodes on one line):
/// the update of such a cell divides by 0.
void checkCellArea(const ComputationalCell& cell, const std::string& fileName, int index);

/// Stops the run when the cell built from record `index` is not a convex polygon, the shape
/// for which its area and centre are computed: when its sides cross (a self-intersecting
/// "bow-tie", named by the two sides), or when at one of its nodes its boundary turns against
/// the way the cell goes round (a reflex corner, or a turn straight back). The turn at a node is
/// the cross product of the side into it and the side out of it, taken with the sign of the
/// cell's orientation, so a convex cell passes whether it lists its nodes counter-clockwise or
/// clockwise (that is checkCounterClockwise's to judge). A turn counts as against the cell when
/// it is below -1e-10 times the product of the two sides' lengths: three nodes on one line, as
/// a node in the middle of a side, stay valid. The message for a reflex corner suggests
/// splitting the cell into triangles. A triangle has no reflex corner: each of its turns is twice
/// its area, so one judged against it, or straight back, means a sliver whose turns are lost in
/// the rounding; such a triangle, any cell none of whose nodes turns beyond the allowance, and
/// any cell whose nodes all lie off the line through its two nodes farthest apart by at most
/// 1e-10 times their distance (a rectangle of 10 m by 1e-16 m, whose corners are right angles,
/// but whose step would be too small for the run to advance), is reported as a cell whose nodes
/// lie nearly on one line, naming the line through its two nodes farthest apart and the node
/// farthest off it, before any other fault of its shape ("the cell has almost no area: its nodes
/// lie nearly on one line: node <k> is <d> m off the line through nodes <i> and <j>, which are
/// <l> m apart; a cell needs an area").
/// `nodes` is the model's node array, for naming the node.
void checkConvex(const ComputationalCell& cell, const MeshNode* nodes, const std::string& fileName,
                 int index);

/// Stops the run when a cell lists the same nodes in the same order as an earlier cell, up to
/// the node it starts from ("4 1 2 6 5" and "4 6 5 1 2" are one cell), naming both cells: the
/// mesh would hold the same area twice. The cells of `model` come from `fileName`. One sort of
/// a 12-byte key per cell.
void checkCellsOnce(const PhysicalModel& model, const std::string& fileName);

/// Stops the run when the cell built from record `index` lists its nodes clockwise: the sum of
/// its signed fan triangles about the centre (the terms of its area, each with its sign) is
/// negative. Its interfaces then have their normals pointing into it. The message names
/// gridwarden, which repairs such a mesh.
void checkCounterClockwise(const ComputationalCell& cell, const std::string& fileName, int index);

// ---- Interfaces file -----------------------------------------------------------------------

/// Stops the run when interfaces record `record` of `path` names a cell or a node that is not
/// in the mesh of `model`: a first cell outside the cells, a second cell at or beyond the cell
/// count, a node outside the nodes (a mesh file that holds none is said to hold none). A record
/// whose code `code` gives an interior flux (`interiorFlux`: code 1, or -1 with the flux scheme
/// "LHLLC") needs a second cell: with -1 or a boundary code in its place the record gives a
/// boundary edge, which needs a boundary condition; any other negative value names neither a
/// cell nor a boundary code, and is a second cell out of range. A record that names two cells
/// and a boundary code (below -1) stops too: the condition would act on its first cell alone,
/// leaving the second without any flux through that side.
void checkRecordIndices(const PhysicalModel& model, const std::string& path, int record, int left,
                        int rightOrCode, int node1, int node2, int code, bool interiorFlux);

/// Stops the run when interfaces record `record` cannot be a face of the mesh: an interior
/// record with one cell on both sides; an edge from node1 to node2 that does not run along its
/// first cell's node order, or for an interior record not against its second cell's. A record
/// whose two nodes are one is left to the edge length check of the model. The record's edge is
/// added to `edges`, for checkEdgesOnce to find an edge that two records have.
void checkRecordEdge(const PhysicalModel& model, const std::string& path, int record, int left,
                     int rightOrCode, int node1, int node2, std::vector<EdgeKey>& edges);

/// Stops the run when two records have the same edge (the same two nodes, in either order),
/// naming the first record in file order that repeats the edge of an earlier one. `edges` holds
/// the edge of every record, and is sorted here.
void checkEdgesOnce(const std::string& path, std::vector<EdgeKey>& edges);

/// Stops the run, naming the interfaces file `path`, the cell and the two nodes, when an edge of
/// a cell (two consecutive nodes of its list, the last followed by the first) is not the edge of
/// a record that names the cell: an edge without any record (a dropped wall, a file of count 0),
/// or an edge of two cells whose one record names only one of them (an interior edge given from
/// one side only, such as a boundary record on an edge that two cells share). The lowest such
/// cell is named, with its first such edge in its node order.
///
/// Applied once every record has been read and built, after checkEdgesOnce, to a model whose
/// interfaces are all built (the shallow-water model stops for a record of the flux scheme Roe
/// first): the records registered with a cell (ComputationalCell::nInterfaces) are then edges
/// of that cell and no two have one edge, so a cell is complete when it has as many records as
/// nodes. Costs one pass over the cells; `edges`, sorted by checkEdgesOnce, serves only to name
/// the record of an edge given from one side.
void checkEveryCellEdgeHasRecord(const PhysicalModel& model, const std::string& path,
                                 const std::vector<EdgeKey>& edges);

} // namespace MeshChecks
