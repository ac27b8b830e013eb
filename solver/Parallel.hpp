#pragma once

// The one place that knows whether the solver is built with OpenMP.
#ifdef _OPENMP
#include <omp.h>

/// A per-cell lock guarding a flux accumulator during the parallel flux loop.
class Lock {
public:
  Lock() { init(); }
  ~Lock() { omp_destroy_lock(&lock); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void init() { omp_init_lock(&lock); }
  void acquire() { omp_set_lock(&lock); }
  void release() { omp_unset_lock(&lock); }

private:
  omp_lock_t lock;
};

#else

/// The serial build runs every loop on one thread: the lock does nothing.
class Lock {
public:
  void init() {}
  void acquire() {}
  void release() {}
};

#endif
