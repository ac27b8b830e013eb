#pragma once

#include <string>
#include <vector>

/// A time series of (time, value) pairs read from a hydrograph or limnigraph file and
/// interpolated linearly in time; shared by HydroBCHydrograph and HydroBCLimnigraph.
///
/// File: whitespace-separated tokens; first the number of pairs N, then N pairs "time value".
/// Nothing after the N-th pair is read. The file is read whole at construction, and the run stops
/// (utils::stopRun) when it cannot be opened ("cannot open file <name> for input"), when N is
/// missing, negative or below 2, when a token of a pair is missing or not a number, or when the
/// times do not increase strictly; each message names the file (and the pair, counted from 0).
///
/// The current segment i (between times[i] and times[i + 1]) only moves forward and never past
/// the last segment: before the first time the first segment's line is extended backward; after
/// the last time the series holds the value of its last pair.
class TimeSeries {
public:
  /// When the segment search moves onto the segment that starts at a knot.
  enum class KnotRule {
    AtKnot,   ///< once t reaches the knot (hydrograph: a knot time gives the knot value exactly)
    PastKnot, ///< only once t has passed the knot (limnigraph)
  };

  std::vector<double> times;
  std::vector<double> values;
  int currentIndex = 0;

  TimeSeries(const std::string& fileName, KnotRule rule);

  /// Advances currentIndex to the segment of time t and returns it.
  int advance(double t);
  /// Value of segment i's straight line at time t; the last pair's value once t is past the
  /// last time.
  double valueAt(int i, double t) const {
    if (t > times.back()) {
      return values.back();
    }
    return (values[i + 1] - values[i]) * ((t - times[i]) / (times[i + 1] - times[i])) + values[i];
  }

private:
  KnotRule knotRule;
};
