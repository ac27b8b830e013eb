// The time-series file of the hydrograph and limnigraph boundaries (TimeSeries), with both knot
// rules; a series that reads is then evaluated before, at and after its knots.

#include "fuzz/FuzzSupport.hpp"
#include "solver/interfaces/TimeSeries.hpp"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzsupport::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzzsupport::writeInput("fuzzed_series.txt", data, size);
  for (auto rule : {TimeSeries::KnotRule::AtKnot, TimeSeries::KnotRule::PastKnot}) {
    fuzzsupport::readsOrStops(path, [&] {
      TimeSeries series(path, rule);
      const int n = static_cast<int>(series.times.size());
      if (n < 2 || series.values.size() != series.times.size()) {
        fuzzsupport::fail("a series of fewer than 2 pairs was accepted");
      }
      const double first = series.times.front();
      const double last = series.times.back();
      for (double t : {first - 1.0, first, 0.5 * first + 0.5 * last, last, last + 1.0,
                       std::nextafter(last, HUGE_VAL)}) {
        const int i = series.advance(t);
        if (i < 0 || i > n - 2) {
          fuzzsupport::fail("the segment index left the series");
        }
        static_cast<void>(series.valueAt(i, t));
      }
    });
  }
  return 0;
}
