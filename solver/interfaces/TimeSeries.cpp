/*
 * Reads a series file whole into times and values, and stops the run with a message naming the
 * file and pair on any bad token. advance then moves the segment index forward for a time,
 * following the knot rule given at construction; valueAt in the header reads that segment.
 */
#include "solver/interfaces/TimeSeries.hpp"

#include "solver/utils.hpp"

#include <fstream>
#include <sstream>

namespace {

// Reads one number of pair `pair`; `what` is "time" or "value".
double readPairNumber(std::ifstream& in, const std::string& fileName, int pair, const char* what) {
  double v = 0.0;
  std::string found;
  // The message adds the text readDouble put in `found` after the item that was expected.
  if (!utils::readDouble(in, v, found)) {
    utils::stopRun("Error: " + fileName + ", pair " + std::to_string(pair) + ": expected the " +
                   what + " as a number, " + found + " (pairs are counted from 0)\n");
  }
  return v;
}

std::string numberText(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

} // namespace

TimeSeries::TimeSeries(const std::string& fileName, KnotRule rule) : knotRule(rule) {
  std::ifstream in(fileName);
  if (!in.is_open() || utils::isDirectory(fileName)) {
    utils::stopRun("cannot open file " + fileName + " for input\n");
  }
  int n = 0;
  std::string seen;
  if (!utils::readInteger(in, n, seen)) {
    utils::stopRun("Error: " + fileName +
                   ": expected the number of pairs (an integer) as the first token, " + seen +
                   "\n");
  }
  // The negative count is tested before the minimum, so that, for example, -3 gets its own message
  // rather than "needs at least 2 pairs".
  if (n < 0) {
    utils::stopRun("Error: " + fileName + ": the number of pairs " + std::to_string(n) +
                   " is negative\n");
  }
  if (n < 2) {
    utils::stopRun("Error: " + fileName +
                   ": a time series needs at least 2 pairs, the file gives " + std::to_string(n) +
                   "\n");
  }
  utils::checkCountFits(in, fileName, "the number of pairs", n, 2);
  // The pairs are kept as they arrive: room for all of them at once only when the size of the
  // file vouches for the count.
  times.reserve(utils::firstRoom(in, n));
  values.reserve(utils::firstRoom(in, n));
  for (int i = 0; i < n; ++i) {
    times.push_back(readPairNumber(in, fileName, i, "time"));
    values.push_back(readPairNumber(in, fileName, i, "value"));
    // The negated test also stops on a NaN time. Equal times stop the run too: with times 0, 10,
    // 10 it stops at pair 2.
    if (i > 0 && !(times[i] > times[i - 1])) {
      utils::stopRun("Error: " + fileName + ", pair " + std::to_string(i) + ": time " +
                     numberText(times[i]) + " does not come after the time " +
                     numberText(times[i - 1]) +
                     " of the pair before (times must increase strictly; pairs are counted "
                     "from 0)\n");
    }
  }
  currentIndex = 0;
}

int TimeSeries::advance(double t) {
  // For example, with 5 pairs the segments are 0 to 3, so the index stops at 3 and
  // times[currentIndex + 1] stays in range.
  const int lastSegment = static_cast<int>(times.size()) - 2;
  if (knotRule == KnotRule::AtKnot) {
    // With times 0, 10, 20 and t = 10, AtKnot moves to segment 1 while PastKnot stays in segment
    // 0. Both give the knot value, since segment 0's line ends there. The index never moves back
    // for an earlier t.
    while (currentIndex < lastSegment && times[currentIndex + 1] <= t) {
      ++currentIndex;
    }
  } else {
    while (currentIndex < lastSegment && times[currentIndex + 1] < t) {
      ++currentIndex;
    }
  }
  return currentIndex;
}
