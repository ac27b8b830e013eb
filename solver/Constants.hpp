#pragma once

/// The physical and numerical constants of the solver.
namespace Constants {
inline constexpr double PI = 3.141592;     // this six-decimal literal, as used since the start
inline constexpr double G = 9.81;          // gravity, m/s^2
inline constexpr double INFINI = 1e20;     // stands for "no limit"
inline constexpr double ZERO_DEPTH = 1e-4; // m: a cell is wet strictly above this depth
} // namespace Constants
