#pragma once

// The valid small case that the solver's fuzz targets read around the one fuzzed file: three
// 10 m squares in a row, walled all round, still water 1 m deep.
//
//   4----5----6----7
//   | 0  | 1  | 2  |
//   0----1----2----3

#include "solver/Domain.hpp"
#include "solver/PhysicalModel.hpp"

#include <string>

namespace fuzzsupport {

extern const char* const kNodes;
extern const char* const kCells;
extern const char* const kEdges;
extern const char* const kInitial;
extern const char* const kWalls;  ///< the walls as a boundary-conditions file of lattrix
extern const char* const kSeries; ///< a time series named "series.txt" by interfaces records

/// Writes the case into the scratch folder (nodes.txt, cells.txt, edges.txt, initial.txt,
/// walls.txt, series.txt, data.json, folder out/) and sets the run up from data.json once; the
/// returned run is shared by every input of the process.
Domain& baseDomain();

/// Gives `model` to `domain` for the duration of one input and takes it back afterwards, so that
/// the model (and whatever the readers allocated into it) is freed whether the reading returned
/// or stopped.
class ModelSwap {
public:
  ModelSwap(Domain& domain, PhysicalModel& model);
  ~ModelSwap();
  ModelSwap(const ModelSwap&) = delete;
  ModelSwap& operator=(const ModelSwap&) = delete;

private:
  Domain& domain;
  PhysicalModel* saved;
};

} // namespace fuzzsupport
