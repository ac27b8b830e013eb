/*
 * Writes the small valid case into the scratch folder and builds one Domain from its data.json the
 * first time baseDomain is called. Every later call, and every input, gets that same Domain.
 * ModelSwap puts a model of the caller into the Domain's physicalModel pointer. Its destructor
 * restores the former pointer, even when a stop unwinds as Stopped.
 */
#include "fuzz/SolverFixture.hpp"

#include "fuzz/FuzzSupport.hpp"
#include "solver/Globals.hpp"

#include <filesystem>

namespace fuzzsupport {

const char* const kNodes = "8\n0 0 0\n10 0 0\n20 0 0\n30 0 0\n0 10 0\n10 10 0\n20 10 0\n30 10 0\n";
const char* const kCells = "3\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n";
const char* const kEdges = "10\n"
                           "0 1 1 5 -1\n1 2 2 6 -1\n"
                           "0 -5 0 1 -5\n1 -5 1 2 -5\n2 -5 2 3 -5\n2 -5 3 7 -5\n"
                           "2 -5 7 6 -5\n1 -5 6 5 -5\n0 -5 5 4 -5\n0 -5 4 0 -5\n";
const char* const kInitial = "1 0 0\n1 0 0\n1 0 0\n";
const char* const kWalls = "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 7 -5\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n";
const char* const kSeries = "3\n0 0\n10 1\n20 0.5\n";

Domain& baseDomain() {
  // The lambda runs only on the first call. install comes first, because writeText needs the
  // scratch folder.
  static Domain* domain = [] {
    install();
    writeText("nodes.txt", kNodes);
    writeText("cells.txt", kCells);
    writeText("edges.txt", kEdges);
    writeText("initial.txt", kInitial);
    writeText("walls.txt", kWalls);
    writeText("series.txt", kSeries);
    // Created because data.json names "out/" as its output folder.
    std::filesystem::create_directories(scratch() + "/out");
    const std::string data = writeText("data.json", R"({
      "name": "fuzz base case", "t0": 0, "tend": 10, "CFL": 0.9,
      "mesh": {"nodes": "nodes.txt", "cells": "cells.txt", "edges": "edges.txt"},
      "model": {"name": "Tarnwick", "flux scheme": "LHLLC",
                "conditions": {"initial conditions": "initial.txt"}},
      "output": {"folder": "out/", "time step enveloppe of results": 5}
    })");
    Globals::displayMessage = false;
    Domain* d = nullptr;
    // The Domain is allocated and kept for the whole process. A stop while building the base case
    // is treated as a failed check, not as a fuzzed result.
    if (!readsOrStops(data, [&] { d = new Domain(data); })) {
      fail("the base case does not set up:\n" + errorText());
    }
    return d;
  }();
  return *domain;
}

ModelSwap::ModelSwap(Domain& domain_, PhysicalModel& model)
    : domain(domain_), saved(domain_.physicalModel) {
  domain.physicalModel = &model;
}

ModelSwap::~ModelSwap() { domain.physicalModel = saved; }

} // namespace fuzzsupport
