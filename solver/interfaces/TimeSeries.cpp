#include "solver/interfaces/TimeSeries.hpp"

#include "solver/utils.hpp"

#include <fstream>
#include <sstream>

namespace {

// Reads one number of pair `pair`; `what` is "time" or "value".
double readPairNumber(std::ifstream& in, const std::string& fileName, int pair, const char* what) {
  double v = 0.0;
  if (!(in >> v)) {
    const std::string found = utils::whatWasRead(in);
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
  if (!(in >> n)) {
    utils::stopRun("Error: " + fileName +
                   ": expected the number of pairs (an integer) as the first token\n");
  }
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
  times.resize(static_cast<std::size_t>(n));
  values.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    times[i] = readPairNumber(in, fileName, i, "time");
    values[i] = readPairNumber(in, fileName, i, "value");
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
  const int lastSegment = static_cast<int>(times.size()) - 2;
  if (knotRule == KnotRule::AtKnot) {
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
