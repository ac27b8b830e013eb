#pragma once

#include <nlohmann/json.hpp>

// The small mesh most end-to-end tests run on: a channel of three 10 m square cells in a row
// (nodes 0-3 along y = 0, 4-7 along y = 10), walled all round, with still water 1 m deep,
// and its data file.

namespace channelmesh {

inline constexpr const char* kNodes =
    "8\n0 0 0\n10 0 0\n20 0 0\n30 0 0\n0 10 0\n10 10 0\n20 10 0\n30 10 0\n";
inline constexpr const char* kCells = "3\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n";
/// The interfaces file: the two interior edges, then the eight walls.
inline constexpr const char* kEdges = "10\n"
                                      "0 1 1 5 -1\n1 2 2 6 -1\n"
                                      "0 -5 0 1 -5\n1 -5 1 2 -5\n2 -5 2 3 -5\n2 -5 3 7 -5\n"
                                      "2 -5 7 6 -5\n1 -5 6 5 -5\n0 -5 5 4 -5\n0 -5 4 0 -5\n";
/// The boundary-conditions file of the interface builder: walls all round.
inline constexpr const char* kWalls =
    "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 7 -5\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n";
inline constexpr const char* kInitial = "1 0 0\n1 0 0\n1 0 0\n";

/// The data file of the channel: the shallow-water model from 0 to 10 s, results in out/.
inline nlohmann::json channelData() {
  return nlohmann::json::parse(R"({
    "name": "channel", "t0": 0, "tend": 10, "CFL": 0.9,
    "mesh": {"nodes": "nodes.txt", "cells": "cells.txt", "edges": "edges.txt"},
    "model": {"name": "Tarnwick", "flux scheme": "LHLLC",
              "conditions": {"initial conditions": "initial.txt"}},
    "output": {"folder": "out/", "time step enveloppe of results": 5}
  })");
}

} // namespace channelmesh
