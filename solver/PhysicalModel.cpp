#include "solver/PhysicalModel.hpp"

#include "solver/Constants.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/Parallel.hpp"

#include <cmath>
#include <iostream>
#include <limits>

namespace {
// Records between the flux being computed and the one whose second cell is fetched early.
constexpr int kPrefetchDistance = 16;
} // namespace

PhysicalModel::~PhysicalModel() {
  if (cells != nullptr) {
    for (int j = 0; j < nCells; ++j) {
      delete cells[j];
    }
    delete[] cells;
  }
  delete[] nodes;
  if (interfaces != nullptr) {
    for (int k = 0; k < nInterfaces; ++k) {
      delete interfaces[k];
    }
    delete[] interfaces;
  }
  if (pictureBuffer != nullptr) {
    for (int j = 0; j < nCells; ++j) {
      delete[] pictureBuffer[j];
    }
    delete[] pictureBuffer;
  }
}

void PhysicalModel::buildCells(std::ifstream& /*in*/) {}

void PhysicalModel::setHydrodynamicConditions(std::ifstream& in) {
  for (int j = 0; j < nCells; ++j) {
    const double level = ModelHelpers::readCellValue(in, inputName, j);
    const double qx = ModelHelpers::readCellValue(in, inputName, j);
    const double qy = ModelHelpers::readCellValue(in, inputName, j);
    cells[j]->setHydrodynamicConditions(level, qx, qy);
  }
}

void PhysicalModel::setFriction(std::ifstream& in) {
  for (int j = 0; j < nCells; ++j) {
    const double n = ModelHelpers::readCellValue(in, inputName, j);
    // The friction term squares n, so a negative coefficient would act as a positive one.
    ModelHelpers::checkNotNegative(n, inputName, j, "Manning coefficient");
    cells[j]->setFriction(n);
  }
}

void PhysicalModel::setFixedBedLevel(std::ifstream& in) {
  for (int j = 0; j < nCells; ++j) {
    cells[j]->setZbr(ModelHelpers::readCellValue(in, inputName, j));
  }
}

void PhysicalModel::setSedimentsParam(std::ifstream& /*in*/) {}
void PhysicalModel::setSedimentsLevel(std::ifstream& /*in*/) {}
void PhysicalModel::setBankFailureParam(std::ifstream& /*in*/) {}
void PhysicalModel::setBankFailureFixedBanks(std::ifstream& /*in*/) {}

void PhysicalModel::buildInterface(int /*fluxScheme*/, int /*index*/, int /*left*/,
                                   int /*rightOrCode*/, MeshNode& /*node1*/, MeshNode& /*node2*/,
                                   int /*code*/, std::ifstream& /*in*/) {}

void PhysicalModel::computeFiniteVolumeBalance() {}

double PhysicalModel::computeFlowStep() {
  std::cout << "I am in PhysicalModel::computeFlowStep(), this is not correct!" << std::endl;
  return 0.0;
}

void PhysicalModel::printPicture(std::string /*fileName*/) {}

void PhysicalModel::findH0() {
  h0 = 0.0;
  for (int j = 0; j < nCells; ++j) {
    if (cells[j]->UVal().h > h0) {
      h0 = cells[j]->UVal().h;
    }
  }
}

void PhysicalModel::calculateCharLengthMin() {
  double m = Constants::INFINI;
  for (int j = 0; j < nCells; ++j) {
    if (m > cells[j]->charLength) {
      m = cells[j]->charLength;
    }
  }
  charLengthMin = m;
}

void PhysicalModel::computeFluxes() {
#pragma omp parallel
  {
#pragma omp for schedule(nonmonotonic : guided, 1) nowait
    for (int k = 0; k < nInterfaces; ++k) {
      // The records run in the order of their first cells, a stream the hardware follows;
      // their second cells lie further on (a row of the mesh later) and would be waited for.
      // So the record two distances ahead is asked for, to have its second cell at hand when,
      // one distance ahead, the lines of that cell which the flux reads (state, levels) and
      // writes (accumulator, lock) are asked for. A prefetch changes no value.
      if (k + 2 * kPrefetchDistance < nInterfaces) {
        __builtin_prefetch(interfaces[k + 2 * kPrefetchDistance]);
      }
      if (k + kPrefetchDistance < nInterfaces) {
        const GenericInterface* ahead = interfaces[k + kPrefetchDistance];
        if (ahead != nullptr && ahead->rightCell != nullptr) {
          ComputationalCell* right = ahead->rightCell;
          __builtin_prefetch(&right->U);
          __builtin_prefetch(&right->waterLevel);
          __builtin_prefetch(&right->fluxBalance, 1);
          __builtin_prefetch(&right->cellLock, 1);
        }
      }
      // An empty slot (a record of the "Roe" scheme) has no flux.
      if (interfaces[k] != nullptr) {
        interfaces[k]->Flux();
      }
    }
  }
}

void PhysicalModel::computeSourceTerms() {
#pragma omp parallel
  {
#pragma omp for schedule(nonmonotonic : guided, 1) nowait
    for (int j = 0; j < nCells; ++j) {
      cells[j]->computeFriction();
    }
  }
}

double PhysicalModel::dtMin() {
  // Candidates: the stable step of every wet cell, and the dry-cell bound b for every dry cell
  // once the initial state held water (h0 above ZERO_DEPTH). The result is the smallest
  // candidate, and minDtCell the lowest index of a wet cell giving it (-1 when only the bound
  // does); both are independent of the number of threads and of their order of arrival.
  const double inf = std::numeric_limits<double>::infinity();
  const double s = std::sqrt(h0 * 9.81);
  const double b = charLengthMin / (s + s);
  const bool dryBound = h0 > Constants::ZERO_DEPTH;
  double D = inf;
  int E = -1;
  int F = -1;
  minDtCell = -1;

#pragma omp parallel
  {
    int T = 1;
    int t = 0;
#ifdef _OPENMP
    T = omp_get_num_threads();
    t = omp_get_thread_num();
#endif
    const int q = nCells / T;
    const int r = nCells % T;
    const int begin = t < r ? t * (q + 1) : r + t * q;
    const int end = begin + (t < r ? q + 1 : q);

    double d = inf;
    int e = -1;
    int f = -1; // the block's first cell whose state is not finite
    for (int j = begin; j < end; ++j) {
      ComputationalCell* cell = cells[j];
      const HydraulicVariableSWE& U = cell->UVal();
      // x - x is 0 for a finite x and NaN for an infinite or NaN one.
      if (!((U.h - U.h) + (U.qx - U.qx) + (U.qy - U.qy) + (U.hs - U.hs) == 0.0) && f < 0) {
        f = j;
      }
      if (U.h > Constants::ZERO_DEPTH) {
        const double v = cell->dtMin();
        if (v < d) {
          d = v;
          e = j;
        } else if (v == d && e < 0) {
          e = j;
        }
      } else if (dryBound && b < d) {
        d = b;
        e = -1;
      }
    }

#pragma omp barrier
#pragma omp critical
    {
      if (d < D) {
        D = d;
        E = e;
      } else if (d == D && e >= 0 && (E < 0 || e < E)) {
        E = e;
      }
      if (f >= 0 && (F < 0 || f < F)) {
        F = f;
      }
    }
  }
  nonFiniteCell = F;

  if (D == inf) {
    // No wet cell and no dry-cell bound (dry start, or no cells at all).
    return charLengthMin / 10.0;
  }
  minDtCell = E;
  return D;
}
