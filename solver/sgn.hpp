#pragma once

/// Sign of a value: -1 below zero, 0 at zero (also -0), 1 otherwise (also for NaN).
template <typename T> int sgn(T value) {
  if (value < T(0)) {
    return -1;
  }
  if (value == T(0)) {
    return 0;
  }
  return 1;
}
