#pragma once

#include "solver/ComputationalCell.hpp"
#include "solver/MeshNode.hpp"
#include "solver/PhysicalModel.hpp"

#include <cstdint>
#include <string>
#include <vector>

/// The checks that make a mesh read by the flow solver one the finite-volume method can compute
/// on: cells with distinct nodes and an area, listed counter-clockwise, and interfaces records
/// whose cells and nodes exist and run along their cells, one record per edge.
///
/// Each check stops the run through utils::stopRun with a message that names the file, the cell
/// or record (counted from 0) and what is wrong. The mesh readers of the Domain apply them in
/// this order:
///   cells file, as each cell is read:   checkDistinctNodes, checkCellArea;
///   interfaces file, once it is open:   checkCounterClockwise (each cell);
///   as each record is read:             checkRecordIndices, checkRecordEdge;
///   once all records are read:          checkEdgesOnce.
/// The orientation is checked only once the interfaces file is there, because the interface
/// builder, which runs when it is missing, reverses cells listed clockwise itself.
namespace MeshChecks {

/// An edge of the mesh, its two node indices, and the record it is taken from. Twelve bytes,
/// kept for every record until the last one is read; sorted by low node, high node, then index.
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

/// Stops the run when the cell built from record `index` lists its nodes clockwise: the sum of
/// its signed fan triangles about the centre (the terms of its area, each with its sign) is
/// negative. Its interfaces then have their normals pointing into it. The message names
/// gridwarden, which repairs such a mesh.
void checkCounterClockwise(const ComputationalCell& cell, const std::string& fileName, int index);

// ---- Interfaces file -----------------------------------------------------------------------

/// Stops the run when interfaces record `record` of `path` names a cell or a node that is not
/// in the mesh of `model`: a first cell outside the cells, a second cell at or beyond the cell
/// count, a node outside the nodes; and when its code `code` gives an interior flux
/// (`interiorFlux`: code 1, or -1 with the flux scheme "LHLLC") but the record has no second
/// cell (a boundary edge that got no boundary condition).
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

} // namespace MeshChecks
