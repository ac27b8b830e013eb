#pragma once

// A mesh large enough that writing it takes a while, as the text of its files, and a check that
// a written mesh file is whole.

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace testsupport {

/// An n-by-n grid of unit squares: node (i, j) has index j (n + 1) + i, cell (i, j) index j n + i.
/// The cells list their nodes counter-clockwise, but cell 0 when `firstClockwise` is set.
struct SquareGrid {
  int n = 100;
  bool firstClockwise = true;

  int node(int i, int j) const { return j * (n + 1) + i; }
  int cell(int i, int j) const { return j * n + i; }

  std::string nodes() const {
    std::ostringstream s;
    s << (n + 1) * (n + 1) << "\n";
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        s << i << " " << j << " 0\n";
      }
    }
    return s.str();
  }

  std::string cells() const {
    std::ostringstream s;
    s << n * n << "\n";
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        if (firstClockwise && i == 0 && j == 0) {
          s << "4 " << node(0, 1) << " " << node(1, 1) << " " << node(1, 0) << " " << node(0, 0)
            << "\n";
        } else {
          s << "4 " << node(i, j) << " " << node(i + 1, j) << " " << node(i + 1, j + 1) << " "
            << node(i, j + 1) << "\n";
        }
      }
    }
    return s.str();
  }

  /// One record per edge, along the counter-clockwise order of its first cell; walls all round.
  std::string interfaces() const {
    std::ostringstream s;
    s << 2 * n * (n + 1) << "\n";
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const int c = cell(i, j);
        if (j == 0) {
          s << c << " -5 " << node(i, 0) << " " << node(i + 1, 0) << " -5\n";
        }
        s << c << " " << (i + 1 < n ? cell(i + 1, j) : -5) << " " << node(i + 1, j) << " "
          << node(i + 1, j + 1) << " " << (i + 1 < n ? -1 : -5) << "\n";
        s << c << " " << (j + 1 < n ? cell(i, j + 1) : -5) << " " << node(i + 1, j + 1) << " "
          << node(i, j + 1) << " " << (j + 1 < n ? -1 : -5) << "\n";
        if (i == 0) {
          s << c << " -5 " << node(0, j + 1) << " " << node(0, j) << " -5\n";
        }
      }
    }
    return s.str();
  }

  /// The boundary-conditions file of the interface builder: walls all round.
  std::string walls() const {
    std::ostringstream s;
    s << 4 * n << "\n";
    for (int k = 0; k < n; ++k) {
      s << node(k, 0) << " " << node(k + 1, 0) << " -5\n"
        << node(n, k) << " " << node(n, k + 1) << " -5\n"
        << node(k + 1, n) << " " << node(k, n) << " -5\n"
        << node(0, k + 1) << " " << node(0, k) << " -5\n";
    }
    return s.str();
  }
};

/// Whether `text` is a whole mesh file: a count, then that many lines of at least `fields`
/// numbers each, every line ended.
inline ::testing::AssertionResult wholeMeshFile(const std::string& text, int fields) {
  if (text.empty() || text.back() != '\n') {
    return ::testing::AssertionFailure() << "the file does not end with a line end";
  }
  std::istringstream in(text);
  long count = -1;
  std::string line;
  if (!(in >> count) || !std::getline(in, line) || count < 0) {
    return ::testing::AssertionFailure() << "no count";
  }
  long lines = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    double v = 0.0;
    int n = 0;
    while (row >> v) {
      ++n;
    }
    if (n < fields) {
      return ::testing::AssertionFailure() << "line " << lines + 1 << " \"" << line << "\"";
    }
    ++lines;
  }
  if (lines != count) {
    return ::testing::AssertionFailure() << lines << " lines for the count " << count;
  }
  return ::testing::AssertionSuccess();
}

} // namespace testsupport
