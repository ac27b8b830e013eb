// tarnwick_validate: runs the validation cases at full resolution, side by side on the cores of
// the machine, and writes the report docs/validation.md with its data files and gnuplot scripts
// (scripts/validate.sh then draws the plots into docs/validation/).
//
// usage: tarnwick_validate [--exe PROGRAM] [--docs DIR] [--work DIR] [--jobs N] [--quick]
//                          [--keep]
//   --exe    the solver to run (default: tarnwick_serial of this build)
//   --docs   folder that receives validation.md and validation/*.png (default: docs of the source)
//   --work   folder for the runs, the plot data and the gnuplot scripts (default: ./validation)
//   --jobs   number of runs at a time (default: the number of cores)
//   --quick  the small resolutions of the CI cases only, to try the report quickly
//   --keep   keep the run folders (mesh, input and result files of every run) under --work

#include "tests/validation/DamBreak.hpp"
#include "tests/validation/SteadyBump.hpp"
#include "tests/validation/ThackerPlanar.hpp"
#include "tests/validation/studies.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Settings of one run of the report driver, filled with their defaults here and changed only by
// parse; main copies exe and quick out of it before the jobs start.
struct Options {
  // The default solver path is fixed at build time, so the driver runs the serial program of its
  // own build unless --exe names another.
  std::string exe = TARNWICK_SERIAL_EXE;
  // The report lands in the source tree's docs folder by default, not under the build folder.
  std::string docs = std::string(TARNWICK_SOURCE_DIR) + "/docs";
  // A relative path, made absolute in main against the folder the driver is started from.
  std::string work = "validation";
  // std::thread::hardware_concurrency may return 0 when the count is unknown; the max keeps at
  // least one job at a time, since JobPool::run with zero threads would run nothing and still
  // report success.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  bool quick = false;
  bool keep = false;
};

// ---------------------------------------------------------------------------------------------
// Number formatting for the tables.

std::string sci(double v, int digits = 3) {
  // "%.*e" with precision digits - 1 prints digits significant figures: sci(0.001234567) gives
  // "1.23e-03"; 64 bytes hold any double in this form.
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, v);
  return text;
}

// Fixed-point text with the given number of decimals, for example fix(3.14159, 2) gives "3.14" and
// fix(12.6, 0) gives "13".
std::string fix(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The observed order between two errors, printed with two decimals; all callers here pass the
// ratio 2 because each resolution doubles the one before.
std::string order(double coarse, double fine, double ratio) {
  return fix(studies::observedOrder(coarse, fine, ratio), 2);
}

// ---------------------------------------------------------------------------------------------
// Runs a list of jobs on a few threads; each job starts its own solver process.

class JobPool {
public:
  // Jobs are kept in the order they are added, and run picks them up in that order, so the caller
  // decides what starts first.
  void add(std::string name, std::function<void()> job) {
    jobs.push_back({std::move(name), std::move(job)});
  }

  // Runs every job; returns false when one of them failed (its message is printed).
  bool run(unsigned threads) {
    // Shared cursor into the job list: each worker takes the next index by post-increment, so
    // every job runs exactly once whatever the number of threads.
    std::atomic<std::size_t> next{0};
    // Atomic because several workers may record a failure at the same time; one failed job does
    // not stop the others.
    std::atomic<bool> ok{true};
    // Only serialises the progress lines so that messages of parallel jobs do not interleave; the
    // jobs themselves are not locked and must write to distinct places.
    std::mutex print;
    // Captures the pool's locals by reference; the workers are all joined before run returns, so
    // the references never outlive them.
    const auto worker = [&]() {
      // The cursor keeps rising past jobs.size() by one per worker as each one finds nothing left;
      // that only ends the loop.
      for (std::size_t k = next++; k < jobs.size(); k = next++) {
        // A steady clock, so the per-job time is not affected by changes of the wall clock during
        // long runs.
        const auto start = std::chrono::steady_clock::now();
        try {
          // A job reports failure only by throwing; a job that returns normally counts as done.
          jobs[k].second();
          const double s =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          std::lock_guard<std::mutex> lock(print);
          // std::endl flushes, so each line appears as soon as the job ends even when output goes
          // to a pipe or a log.
          std::cout << "  done  " << jobs[k].first << " (" << fix(s, 1) << " s)" << std::endl;
        } catch (const std::exception& e) {
          // Set outside the lock: the atomic needs none, and the flag only ever goes from true to
          // false.
          ok = false;
          std::lock_guard<std::mutex> lock(print);
          std::cout << "  FAILED " << jobs[k].first << ": " << e.what() << std::endl;
        }
      }
    };
    // One thread per requested job slot; with more threads than jobs the extra ones find the
    // cursor past the end and finish at once.
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
      pool.emplace_back(worker);
    }
    for (auto& th : pool) {
      th.join();
    }
    // Read after every join, so all failures have been recorded.
    return ok;
  }

private:
  // Each entry pairs the name printed in the progress lines with the work to run.
  std::vector<std::pair<std::string, std::function<void()>>> jobs;
};

// ---------------------------------------------------------------------------------------------
// Plot data and gnuplot scripts.

void writeProfile(const std::string& path, const std::vector<studies::ProfilePoint>& profile) {
  // Columns 10 and 11 add the bed to the computed and exact depth to give surface levels, and
  // column 12 is the computed unit discharge h u; the gnuplot scripts below address these by their
  // 1-based numbers (4 depth, 5 velocity, 10 level, 12 discharge).
  std::ofstream out(path);
  // Nine significant digits keep more than the six of the solver's pictures, so writing the
  // profile adds no rounding of its own.
  out.precision(9);
  out << "# x y bed h u v hExact uExact vExact level levelExact q\n";
  for (const auto& p : profile) {
    out << p.x << " " << p.y << " " << p.bed << " " << p.h << " " << p.u << " " << p.v << " "
        << p.hExact << " " << p.uExact << " " << p.vExact << " " << p.bed + p.h << " "
        << p.bed + p.hExact << " " << p.h * p.u << "\n";
  }
}

// Each figure starts with reset so that ranges, log scales and multiplot settings of the previous
// figure in the same script do not leak into it.
std::string gnuplotHeader(const std::string& png, int width, int height) {
  std::ostringstream s;
  s << "reset\n"
    << "set terminal pngcairo size " << width << "," << height << " font 'DejaVu Sans,10'\n"
    << "set output '" << png << "'\n"
    << "set grid lc rgb '#dddddd'\n"
    << "set key box opaque\n";
  return s.str();
}

// Facts about the machine printed in the report's header table.
struct MachineInfo {
  std::string cpu, date, compiler;
  unsigned cores = 0;
};

// Gathers the header facts; any that cannot be read stay empty.
MachineInfo machine() {
  MachineInfo m;
  // Linux only: without /proc/cpuinfo the loop reads nothing and the CPU name stays empty.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      // Skips the colon and the following space of a line such as "model name : X", keeping only
      // the name; only the first processor's line is used.
      m.cpu = line.substr(line.find(':') + 2);
      break;
    }
  }
  m.cores = std::thread::hardware_concurrency();
  const std::time_t now = std::time(nullptr);
  char text[64];
  // Formatted in UTC through gmtime, so the label "UTC" in the format is true whatever the local
  // time zone.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  m.date = text;
  // __VERSION__ is the compiler's predefined version string of GCC and Clang; the report prefixes
  // it with "g++".
  m.compiler = __VERSION__;
  return m;
}

// ---------------------------------------------------------------------------------------------

struct DamBreakSeries {
  // key names the run folders, data files and PNG files, title heads the report section and plot,
  // label is the legend entry of the convergence plot.
  std::string key, title, label;
  studies::DamBreakSetup setup;
  // results is sized to match resolutions before any job starts, so each job writes only its own
  // slot.
  std::vector<int> resolutions;
  std::vector<studies::DamBreakResult> results;
};

// Reads the command line into o, leaving defaults for anything not given; returns false, after
// printing the usage, on an unknown word or on an option that needs a value but is last.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Checked before the value is consumed, so "--exe" as the last argument falls through to the
    // usage message instead of reading past argv.
    const bool hasValue = i + 1 < argc;
    if (a == "--exe" && hasValue) {
      o.exe = argv[++i];
    } else if (a == "--docs" && hasValue) {
      o.docs = argv[++i];
    } else if (a == "--work" && hasValue) {
      o.work = argv[++i];
    } else if (a == "--jobs" && hasValue) {
      // atoi gives 0 for a word that is not a number, and the max turns that or any negative count
      // into one job at a time.
      o.jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (a == "--quick") {
      o.quick = true;
    } else if (a == "--keep") {
      o.keep = true;
    } else {
      std::cerr << "usage: tarnwick_validate [--exe PROGRAM] [--docs DIR] [--work DIR] "
                   "[--jobs N] [--quick] [--keep]\n";
      return false;
    }
  }
  return true;
}

} // namespace

// Exit codes: 2 for a bad command line, 1 when any case failed (no report written), 0 after
// writing the report.
int main(int argc, char** argv) {
  Options opt;
  if (!parse(argc, argv, opt)) {
    return 2;
  }
  // Made absolute so that run folders handed to the jobs and data paths written into plots.gp stay
  // valid whichever folder gnuplot is later started from.
  const fs::path work = fs::absolute(opt.work);
  const fs::path docs = fs::absolute(opt.docs);
  const fs::path figures = docs / "validation";
  // Old run folders are cleared so that files of an earlier study cannot mix with this one's; the
  // data folder is only overwritten file by file.
  fs::remove_all(work / "runs");
  fs::create_directories(work / "runs");
  fs::create_directories(work / "data");
  fs::create_directories(figures);
  // Each job gets its own folder named after its case and resolution, so parallel solver runs
  // never share files.
  const auto runDir = [&](const std::string& name) {
    const fs::path d = work / "runs" / name;
    fs::create_directories(d);
    return d.string();
  };
  // Plot data and figure paths: data files go under the work folder, PNG files into
  // docs/validation, where the report's image links point.
  const auto data = [&](const std::string& name) { return (work / "data" / name).string(); };
  const auto png = [&](const std::string& name) { return (figures / name).string(); };
  const bool quick = opt.quick;
  const std::string exe = opt.exe;

  // ----- the cases -----
  const int lakeN = quick ? 20 : 40;
  // The quick sizes are those of the CI test (20 grid squares, 10 s), so --quick reproduces the CI
  // runs.
  const double lakeTime = quick ? 10.0 : 20.0;
  // Results are declared before the pool is filled because the jobs assign into them by reference.
  studies::LakeResult lakeBump, lakeIsland;

  // Four series: dry and wet downstream bed, each on quadrilaterals and on four triangles per
  // square, all compared at 6 s; indices 0 (Ritter, quadrilaterals), 2 (Stoker, quadrilaterals)
  // and 3 (Stoker, triangles) are used by position in the report.
  std::vector<DamBreakSeries> dam = {
      {"ritter_quad",
       "Ritter (dry bed), quadrilaterals",
       "Ritter, quadrilaterals",
       {0.0, false, 6.0},
       {},
       {}},
      {"ritter_tri",
       "Ritter (dry bed), four triangles per square",
       "Ritter, triangles",
       {0.0, true, 6.0},
       {},
       {}},
      {"stoker_quad",
       "Stoker (wet bed, 0.1 m), quadrilaterals",
       "Stoker, quadrilaterals",
       {0.1, false, 6.0},
       {},
       {}},
      {"stoker_tri",
       "Stoker (wet bed, 0.1 m), four triangles per square",
       "Stoker, triangles",
       {0.1, true, 6.0},
       {},
       {}},
  };
  for (auto& s : dam) {
    const bool quad = !s.setup.triangles;
    // Triangle series stop one doubling earlier since four triangles per square give four times
    // the cells of the quadrilateral mesh at the same nx; every series has at least two
    // resolutions, which the order columns and the coarse and fine plots need.
    s.resolutions = quick ? std::vector<int>{100, 200}
                          : (quad ? std::vector<int>{100, 200, 400, 800, 1600}
                                  : std::vector<int>{100, 200, 400, 800});
    // Sized now, before any thread starts, so the vector never reallocates while jobs write into
    // it.
    s.results.resize(s.resolutions.size());
  }
  const std::vector<int> thackerN =
      quick ? std::vector<int>{16, 32} : std::vector<int>{16, 32, 64, 128};
  // Thacker resolutions double from one to the next, so the report's orders use the ratio 2.
  std::vector<studies::ThackerResult> thacker(thackerN.size());
  const std::vector<int> bumpN =
      quick ? std::vector<int>{25, 50} : std::vector<int>{25, 50, 100, 200};
  const double bumpTime = 200.0;
  // One result slot per resolution; jobs write to distinct elements, which needs no lock.
  std::vector<studies::SteadyBumpResult> bump(bumpN.size());
  const int basinN = quick ? 20 : 40;
  // Longer in full mode (30 s against 20 s); the report's text prints this time.
  const double basinTime = quick ? 20.0 : 30.0;
  studies::VolumeResult basinWater, basinThreads, basinSediment;
  const int hydroN = quick ? 10 : 20;
  studies::HydrographResult hydro;

  JobPool pool;
  // The longest runs first, so that the pool ends evenly.
  for (std::size_t k = thackerN.size(); k-- > 0;) {
    // k is captured by value because the loop variable changes; the result vectors are captured by
    // reference and outlive pool.run.
    pool.add("Thacker n = " + std::to_string(thackerN[k]), [&, k]() {
      thacker[k] =
          studies::thacker(exe, runDir("thacker_" + std::to_string(thackerN[k])), thackerN[k]);
    });
  }
  for (std::size_t k = bumpN.size(); k-- > 0;) {
    pool.add("steady bump nx = " + std::to_string(bumpN[k]), [&, k]() {
      bump[k] =
          studies::steadyBump(exe, runDir("bump_" + std::to_string(bumpN[k])), bumpN[k], bumpTime);
    });
  }
  // Each dam-break series is queued finest first, but after all Thacker and bump runs.
  for (auto& s : dam) {
    for (std::size_t k = s.resolutions.size(); k-- > 0;) {
      // s refers to an element of dam, which is not resized after this point, so the captured
      // reference stays valid while the jobs run.
      pool.add(s.title + ", nx = " + std::to_string(s.resolutions[k]), [&, k]() {
        s.results[k] = studies::damBreak(
            exe, runDir(s.key + "_" + std::to_string(s.resolutions[k])), s.setup, s.resolutions[k]);
      });
    }
  }
  // Pictures every 2.5 s instead of the default 10 s, for a finer curve in the hydrograph plot.
  pool.add("hydrograph balance", [&]() {
    hydro = studies::hydrographBalance(exe, runDir("hydrograph"), hydroN, 80.0, 2.5);
  });
  pool.add("lake at rest, bump", [&]() {
    lakeBump = studies::lakeAtRest(exe, runDir("lake_bump"), studies::LakeBed::SubmergedBump, lakeN,
                                   lakeTime);
  });
  pool.add("lake at rest, island", [&]() {
    lakeIsland = studies::lakeAtRest(exe, runDir("lake_island"), studies::LakeBed::EmergedIsland,
                                     lakeN, lakeTime);
  });
  pool.add("closed basin", [&]() {
    basinWater = studies::closedBasin(exe, runDir("basin"), false, basinN, basinTime);
  });
  // Always runs the threaded program of this build, whatever --exe says, so the report can compare
  // it with the serial run cell by cell.
  pool.add("closed basin, tarnwick on 2 threads", [&]() {
    basinThreads = studies::closedBasin(TARNWICK_EXE, runDir("basin_omp"), false, basinN, basinTime,
                                        "OMP_NUM_THREADS=2");
  });
  pool.add("closed basin, sediment model", [&]() {
    basinSediment = studies::closedBasin(exe, runDir("basin_sediment"), true, basinN, basinTime);
  });

  std::cout << "Running the validation cases with " << exe << " (" << opt.jobs << " at a time)"
            << std::endl;
  const auto start = std::chrono::steady_clock::now();
  // Any failed job ends the driver here before plots or report are written; the run folders are
  // left in place to inspect.
  if (!pool.run(opt.jobs)) {
    std::cerr << "tarnwick_validate: some cases failed; no report written\n";
    return 1;
  }
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // ----- plot data and scripts -----
  std::ofstream gp((work / "plots.gp").string());
  gp << "# Drawn by scripts/validate.sh: gnuplot " << (work / "plots.gp").string() << "\n";

  // Dam breaks: profiles of the coarsest and finest mesh against the exact solution.
  for (const auto& s : dam) {
    // Built with the same upstream depth, downstream depth and dam position as the runs, so it
    // gives the exact profile to draw beside them.
    const DamBreak exact(1.0, s.setup.hDown, 50.0);
    // The exact curve is drawn at the simulated time of the finest run's compared state, which may
    // lie slightly after 6 s.
    const double t = s.results.back().time;
    {
      std::ofstream out(data(s.key + "_exact.dat"));
      out.precision(9);
      // 4001 samples at 2.5 cm cover the whole 100 m channel, from 0 to 100 m inclusive.
      for (int i = 0; i <= 4000; ++i) {
        const double x = 0.025 * i;
        const FlowState e = exact.at(x, t);
        out << x << " " << e.h << " " << e.u << "\n";
      }
    }
    // Only the coarsest and finest profiles are written, the two the plot shows.
    for (std::size_t k : {std::size_t{0}, s.results.size() - 1}) {
      writeProfile(data(s.key + "_" + std::to_string(s.resolutions[k]) + ".dat"),
                   s.results[k].profile);
    }
    const std::string coarse = data(s.key + "_" + std::to_string(s.resolutions.front()) + ".dat");
    const std::string fine = data(s.key + "_" + std::to_string(s.resolutions.back()) + ".dat");
    // In the velocity panel, the expression 1/0 is undefined to gnuplot and drops a point, so the
    // exact velocity shows only where its depth is positive and the computed one only where the
    // depth exceeds 1 cm.
    gp << gnuplotHeader(png(s.key + ".png"), 1000, 760) << "set multiplot layout 2,1 title '"
       << s.title << ", t = 6 s'\n"
       << "set xrange [20:100]\nset xlabel 'x (m)'\nset ylabel 'depth (m)'\n"
       << "plot '" << data(s.key + "_exact.dat") << "' u 1:2 w l lw 2 lc rgb 'black' t 'exact', '"
       << coarse << "' u 1:4 w p pt 6 ps 0.6 lc rgb '#d62728' t 'nx = " << s.resolutions.front()
       << "', '" << fine
       << "' u 1:4 w p pt 7 ps 0.3 lc rgb '#1f77b4' t 'nx = " << s.resolutions.back() << "'\n"
       << "set ylabel 'velocity (m/s)'\n"
       << "plot '" << data(s.key + "_exact.dat")
       << "' u 1:(($2) > 0 ? $3 : 1/0) w l lw 2 lc rgb 'black' t 'exact', '" << coarse
       << "' u 1:(($4) > 0.01 ? $5 : 1/0) w p pt 6 ps 0.6 lc rgb '#d62728' t 'nx = "
       << s.resolutions.front() << "', '" << fine
       << "' u 1:(($4) > 0.01 ? $5 : 1/0) w p pt 7 ps 0.3 lc rgb '#1f77b4' t 'nx = "
       << s.resolutions.back() << "'\nunset multiplot\n\n";
  }
  {
    // Each series is one block followed by two blank lines, which gnuplot counts as a data set, so
    // "index i" below picks series i of dam.
    std::ofstream out(data("dambreak_convergence.dat"));
    out.precision(9);
    for (const auto& s : dam) {
      out << "# " << s.title << "\n";
      for (const auto& r : s.results) {
        out << r.dx << " " << r.l1Depth << " " << r.l1Velocity << " " << r.l1Discharge << "\n";
      }
      out << "\n\n";
    }
    gp << gnuplotHeader(png("dambreak_convergence.png"), 1000, 440)
       << "set multiplot layout 1,2 title 'Dam breaks: L1 errors at t = 6 s'\n"
       << "set logscale xy\nset xlabel 'grid step dx (m)'\nset key left top\n"
       << "set format y '%.0e'\n";
    // Column 2 of the convergence file is the depth error, column 3 the velocity error.
    for (int col : {2, 3}) {
      gp << "set ylabel '" << (col == 2 ? "mean |h - h_{exact}| (m)" : "mean |u - u_{exact}| (m/s)")
         << "'\nplot ";
      for (std::size_t i = 0; i < dam.size(); ++i) {
        // Point types 5, 7, 9 and 11 tell the four series apart.
        gp << "'" << data("dambreak_convergence.dat") << "' index " << i << " u 1:" << col
           << " w lp pt " << 5 + 2 * static_cast<int>(i) << " t '" << dam[i].label << "', ";
      }
      // Both guide lines pass through the first Ritter quadrilateral error at dx = 1 m, which nx =
      // 100 on the 100 m channel gives, so the measured points can be read against slopes 1 and
      // 1/2.
      const double ref = col == 2 ? dam[0].results[0].l1Depth : dam[0].results[0].l1Velocity;
      gp << ref << "*(x/1.0) w l dt 2 lc rgb 'gray' t 'order 1', " << ref
         << "*sqrt(x/1.0) w l dt 3 lc rgb 'gray' t 'order 1/2'\n";
    }
    gp << "unset multiplot\nunset logscale\nset format y '%g'\n\n";
  }

  // Thacker: the free surface along the line through the bowl centre, and the path of the
  // water body's centre.
  {
    // Built with the bowl centre at the origin so that the exact bed and level match the plot's x
    // range of -2 m to 2 m along y = 0.
    const ThackerPlanar exact(1.0, 0.1, 0.5, 0.0, 0.0);
    const auto& fine = thacker.back();
    // With the full four resolutions the coarse curve is n = 32, with the quick two it is n = 16;
    // the fine curve is always the last resolution.
    const std::size_t coarseIndex = thacker.size() > 2 ? 1 : 0;
    const auto& coarse = thacker[coarseIndex];
    // Snapshots are every sixteenth of a period, so indices 3, 7, 11 and 15 are T/4, T/2, 3T/4 and
    // T; tag is 4, 8, 12 or 16 and (k + 1) / 4 gives the quarter count 1 to 4 in the title.
    const int quarters[] = {3, 7, 11, 15};
    gp << gnuplotHeader(png("thacker_profiles.png"), 1000, 760)
       << "set multiplot layout 2,2 title 'Thacker planar oscillation: free surface along y = 0'\n"
       << "set xrange [-2:2]\nset yrange [-0.12:0.12]\nset xlabel 'x (m)'\nset ylabel 'level (m)'\n"
       << "set key left top font ',8'\n";
    for (int k : quarters) {
      const std::string tag = std::to_string(k + 1);
      const auto& sf = fine.snapshots[static_cast<std::size_t>(k)];
      // The coarse snapshot of the same index is used, so both curves are taken at the same
      // quarter of the period.
      const auto& sc = coarse.snapshots[static_cast<std::size_t>(k)];
      writeProfile(data("thacker_fine_" + tag + ".dat"), sf.profile);
      writeProfile(data("thacker_coarse_" + tag + ".dat"), sc.profile);
      std::ofstream out(data("thacker_exact_" + tag + ".dat"));
      out.precision(9);
      for (int i = 0; i <= 800; ++i) {
        const double x = -2.0 + 0.005 * i;
        const double bed = exact.bed(x, 0.0);
        // The exact level is taken at the fine run's snapshot time, not the requested time.
        const double level = exact.level(x, 0.0, sf.time);
        // Where the planar surface lies below the bed the point is dry, so the exact surface is
        // drawn along the bed there.
        out << x << " " << bed << " " << (level > bed ? level : bed) << "\n";
      }
      gp << "set title 't = " << fix(sf.time, 3) << " s (" << (k + 1) / 4 << "/4 period)'\n"
         << "plot '" << data("thacker_exact_" + tag + ".dat")
         << "' u 1:2 w l lw 2 lc rgb '#8c564b' t 'bed', '' u 1:3 w l lw 2 lc rgb 'black' t 'exact "
            "surface', '"
         << data("thacker_coarse_" + tag + ".dat")
         << "' u 1:(($4) > 1e-3 ? $10 : 1/0) w p pt 6 ps 0.6 lc rgb '#d62728' t 'n = "
         << thackerN[coarseIndex] << "', '" << data("thacker_fine_" + tag + ".dat")
         << "' u 1:(($4) > 1e-3 ? $10 : 1/0) w p pt 7 ps 0.3 lc rgb '#1f77b4' t 'n = "
         << thackerN.back() << "'\n";
    }
    gp << "unset multiplot\nunset title\nset autoscale\n\n";

    // One block per resolution, separated for gnuplot's index like the convergence file.
    std::ofstream out(data("thacker_centre.dat"));
    out.precision(9);
    out << "# time x y (exact: x y)\n";
    for (std::size_t i = 0; i < thacker.size(); ++i) {
      // Each block starts from (0.5, 0) at time 0, the exact centre at the start, since the first
      // snapshot comes only at T/16.
      out << "# n = " << thackerN[i] << "\n0 0.5 0 0.5 0\n";
      for (const auto& s : thacker[i].snapshots) {
        out << s.time << " " << s.centreX << " " << s.centreY << " " << s.exactCentreX << " "
            << s.exactCentreY << "\n";
      }
      out << "\n\n";
    }
    // The exact path is the circle of radius 0.5 m (eta) drawn parametrically; size ratio -1 keeps
    // it round so a shrinking radius shows as it is.
    gp << gnuplotHeader(png("thacker_centre.png"), 640, 600)
       << "set title 'Thacker: path of the centre of the water body over one period'\n"
       << "set size ratio -1\nset xrange [-0.6:0.6]\nset yrange [-0.6:0.6]\n"
       << "set xlabel 'x (m)'\nset ylabel 'y (m)'\nset key bottom right font ',8'\nset parametric\n"
       << "plot [0:2*pi] 0.5*cos(t), 0.5*sin(t) w l lw 2 lc rgb 'black' t 'exact'";
    for (std::size_t i = 0; i < thacker.size(); ++i) {
      gp << ", '" << data("thacker_centre.dat") << "' index " << i << " u 2:3 w lp pt "
         << 5 + 2 * static_cast<int>(i) << " ps 0.6 t 'n = " << thackerN[i] << "'";
    }
    gp << "\nunset parametric\nset size noratio\nunset title\nset autoscale\n\n";
  }

  // Steady bump: free surface and discharge along the channel.
  {
    // Coarsest and finest steady-bump profiles, at indices 0 and size - 1.
    for (std::size_t k : {std::size_t{0}, bump.size() - 1}) {
      writeProfile(data("bump_" + std::to_string(bumpN[k]) + ".dat"), bump[k].profile);
    }
    // The same discharge and downstream level as the runs, so depth(z) is the exact subcritical
    // depth over any bed level z.
    const SteadyBump exact(4.42, 2.0);
    std::ofstream out(data("bump_exact.dat"));
    out.precision(9);
    // 2501 samples at 1 cm span the 25 m channel, each giving the bed and the exact level z +
    // depth(z).
    for (int i = 0; i <= 2500; ++i) {
      const double x = 0.01 * i;
      const double z = SteadyBump::classicBed(x);
      out << x << " " << z << " " << z + exact.depth(z) << "\n";
    }
    const std::string coarse = data("bump_" + std::to_string(bumpN.front()) + ".dat");
    const std::string fine = data("bump_" + std::to_string(bumpN.back()) + ".dat");
    // The lower panel plots column 12, the cell unit discharge h u, against the constant 4.42 m2/s
    // of the exact solution.
    gp << gnuplotHeader(png("bump.png"), 1000, 760)
       << "set multiplot layout 2,1 title 'Steady subcritical flow over a bump, q = 4.42 m2/s, "
          "level 2 m downstream'\n"
       << "set xlabel 'x (m)'\nset ylabel 'level (m)'\nset key right center\nset yrange [1.8:2.1]\n"
       << "plot '" << data("bump_exact.dat")
       << "' u 1:3 w l lw 2 lc rgb 'black' t 'exact surface', '" << coarse
       << "' u 1:10 w p pt 6 ps 0.7 lc rgb '#d62728' t 'nx = " << bumpN.front() << "', '" << fine
       << "' u 1:10 w p pt 7 ps 0.3 lc rgb '#1f77b4' t 'nx = " << bumpN.back() << "'\n"
       << "set ylabel 'unit discharge (m2/s)'\nset yrange [4.3:4.5]\n"
       << "plot 4.42 w l lw 2 lc rgb 'black' t 'exact', '" << coarse
       << "' u 1:12 w p pt 6 ps 0.7 lc rgb '#d62728' t 'nx = " << bumpN.front() << "', '" << fine
       << "' u 1:12 w p pt 7 ps 0.3 lc rgb '#1f77b4' t 'nx = " << bumpN.back()
       << "'\nunset multiplot\nset autoscale\n\n";
  }

  // Hydrograph: stored volume against the volume let in.
  {
    // Columns: picture time, stored volume above the initial one, volume let in step by step, and
    // the time integral of the hydrograph.
    std::ofstream out(data("hydrograph.dat"));
    out.precision(9);
    out << "# time stored inflow exact\n";
    for (std::size_t k = 0; k < hydro.times.size(); ++k) {
      out << hydro.times[k] << " " << hydro.stored[k] << " " << hydro.inflow[k] << " "
          << hydro.exact[k] << "\n";
    }
    // The lower panel shows two differences: column 2 less column 3 (stored against let in) and
    // column 3 less column 4 (let in against the exact integral).
    gp << gnuplotHeader(png("hydrograph.png"), 1000, 760)
       << "set multiplot layout 2,1 title 'Hydrograph inflow: volume stored in the basin and "
          "volume let in'\n"
       << "set xlabel 'time (s)'\nset ylabel 'volume (m3)'\nset key left top\n"
       << "plot '" << data("hydrograph.dat")
       << "' u 1:4 w l lw 2 lc rgb 'black' t 'time integral of the hydrograph', '' u 1:3 w l lw 1 "
          "lc rgb '#1f77b4' t 'let in by the boundary (pass by pass)', '' u 1:2 w p pt 7 ps 0.7 "
          "lc rgb '#d62728' t 'stored in the cells'\n"
       << "set ylabel 'difference (m3)'\nset key right center\n"
       << "plot '" << data("hydrograph.dat")
       << "' u 1:($2 - $3) w lp pt 7 ps 0.6 lc rgb '#d62728' t 'stored - let in', '' u "
          "1:($3 - $4) w l lw 2 lc rgb '#1f77b4' t 'let in - time integral (explicit sampling of "
          "the series)'\nunset multiplot\n\n";
  }
  // Closed before the report is built so the script is complete on disk even if the report step
  // throws.
  gp.close();

  // ----- the report -----
  const MachineInfo m = machine();
  // The whole report is built in memory and written in one piece at the end, so the old page stays
  // intact until every section is ready.
  std::ostringstream md;
  md << "# Validation against exact solutions\n\n"
     << "This report compares the flow solver with closed-form solutions of the shallow-water "
        "equations and with the conservation laws it must keep. Every figure below comes from "
        "runs of the real program on this machine; `bash scripts/validate.sh` builds the "
        "programs, runs the cases again, rewrites this page and redraws the plots.\n\n"
     << "| | |\n|---|---|\n"
     << "| program | `" << fs::path(exe).filename().string() << "` (the closed basin is also run "
     << "with `tarnwick` on two threads) |\n"
     << "| machine | " << m.cpu << ", " << m.cores << " cores |\n"
     << "| compiler | g++ " << m.compiler << " |\n"
     << "| date | " << m.date << " |\n"
     << "| wall-clock time of the study | " << fix(total, 0) << " s, " << opt.jobs
     << " runs at a time |\n\n";
  md << "Each case writes its own mesh (nodes, cells and interfaces files), initial conditions "
        "and data file, runs the solver in a scratch folder and reads back the picture files. "
        "A picture is written at the first time step that reaches its requested time. To know "
        "that time exactly, every case that compares with a time-dependent solution also asks "
        "for a row of monitored-section discharges at every step (a section row carries the "
        "simulated time of its step), and the exact solution is evaluated at that time. The "
        "picture files carry six significant digits, which bounds what a volume summed from "
        "them can show: about 1e-7 of the volume.\n\n"
     << "Errors are mean absolute errors over the area, sum |e| A / sum A, in the unit of the "
        "quantity. The observed order between two meshes whose steps differ by the ratio r is "
        "log(e_coarse / e_fine) / log(r). The scheme is first order in space and time (one "
        "state per cell, no reconstruction): the order tends to 1 where the solution is "
        "smooth and is lower across fronts, bores and the corners of rarefaction fans.\n\n";

  // Summary
  const auto& rq = dam[0].results;
  // dam[3] is the Stoker series on four triangles per square.
  const auto& st = dam[3].results;
  // The last snapshot of the finest Thacker run, at one full period.
  const auto& tT = thacker.back().snapshots.back();
  md << "## Summary\n\n"
     << "| case | checks | result on the finest mesh |\n|---|---|---|\n"
     << "| lake at rest over a submerged bump (mixed mesh) | discharges stay at rounding, surface "
        "does not move | max abs(q) = "
     << sci(lakeBump.maxUnitDischarge) << " m2/s after " << lakeBump.passes << " steps |\n"
     << "| lake at rest over an emerged island with bed steps | the same, with dry cells, an "
        "imposed level and a zero discharge | max abs(q) = "
     << sci(lakeIsland.maxUnitDischarge) << " m2/s after " << lakeIsland.passes << " steps |\n"
     << "| Ritter dam break (dry bed), quadrilaterals | L1 errors and observed order | depth "
     << sci(rq.back().l1Depth) << " m, order "
     << order(rq[rq.size() - 2].l1Depth, rq.back().l1Depth, 2) << "; velocity "
     << sci(rq.back().l1Velocity) << " m/s, order "
     << order(rq[rq.size() - 2].l1Velocity, rq.back().l1Velocity, 2) << " |\n"
     << "| Stoker dam break (wet bed), triangles | L1 errors and observed order | depth "
     << sci(st.back().l1Depth) << " m, order "
     << order(st[st.size() - 2].l1Depth, st.back().l1Depth, 2) << "; velocity "
     << sci(st.back().l1Velocity) << " m/s, order "
     << order(st[st.size() - 2].l1Velocity, st.back().l1Velocity, 2) << " |\n"
     << "| Thacker planar oscillation (moving shoreline) | depth error and position of the water "
        "body after one period | "
     << fix(100 * tT.l1DepthRelative, 1) << " % of the depth; centre "
     << fix(100 * tT.centreError, 1) << " cm off |\n"
     << "| steady flow over a bump, imposed discharge and level | depth and discharge of the "
        "steady state | depth "
     << sci(bump.back().l1Depth) << " m; discharge within "
     << fix(100 * bump.back().maxDischargeError, 2) << " % |\n"
     << "| closed basin, shallow-water and sediment models | water and sediment volumes | "
        "water "
     << sci(std::max(basinWater.maxWaterChange, basinThreads.maxWaterChange), 2) << ", sediment "
     << sci(basinSediment.maxSedimentChange, 2) << " (relative) |\n"
     << "| hydrograph inflow | stored volume against the volume let in | "
     << sci(hydro.maxBalanceError, 2) << " of the stored volume |\n\n";

  // 1 Lake at rest
  md << "## 1. Lake at rest\n\n"
     << "A basin of 20 m by 10 m holds still water at the level 1 m. Its mesh mixes the three "
        "kinds of cells: quadrilaterals for x < 7 m, four triangles around a centre node per "
        "grid square for 7 m <= x < 13 m and two triangles per square beyond. In the first case "
        "the node elevations draw a smooth bump 0.8 m high (Gaussian, width 1.5 m) that stays "
        "0.2 m under water; walls close the basin. In the second the cells take their bed "
        "levels from a fixed bed level file: an island 1.6 m high (Gaussian, width 1.2 m) that "
        "stands out of the water, raised by a 0.3 m bed step north of y = 5 m and lowered by a "
        "0.2 m step west of x = 4 m, so that steps cross wet cells, the shoreline and the dry "
        "island; the left end is a zero imposed discharge (code -3), the right end an imposed "
        "level of 1 m (code -4). The interface fluxes balance the bed steps by their "
        "hydrostatic corrections, so nothing may move.\n\n"
     << "| bed | cells (quadrilaterals / triangles) | wet / dry cells | steps | simulated time (s) "
        "| max abs(q) (m2/s) | max depth change (m) | volume change |\n"
     << "|---|---|---|---|---|---|---|---|\n";
  // Pointers let the loop tell the two lakes apart by address for the row label.
  for (const auto* r : {&lakeBump, &lakeIsland}) {
    md << "| " << (r == &lakeBump ? "submerged bump" : "emerged island, bed steps") << " | "
       << r->cells << " (" << r->quads << " / " << r->triangles << ") | " << r->wetCells << " / "
       << r->dryCells << " | " << r->passes << " | " << fix(r->time, 2) << " | "
       << sci(r->maxUnitDischarge) << " | " << sci(r->maxDepthChange) << " | "
       << sci(r->volumeChange) << " |\n";
  }
  md << "\nThe discharges stay at the level of rounding errors, and every depth prints, to the "
        "six digits of the pictures, as it started.\n\n";

  // 2 Dam breaks
  const DamBreak stoker(1.0, 0.1, 50.0);
  // Sentinels replaced on the first pair; every series has at least two resolutions, so at least
  // one pair exists and the printed range is always real.
  double depthOrderMin = 1e9, depthOrderMax = -1e9, velocityOrderMin = 1e9, velocityOrderMax = -1e9;
  for (const auto& s : dam) {
    // Orders between each resolution and the next, over all four series, with the ratio 2 of
    // doubling nx.
    for (std::size_t k = 1; k < s.results.size(); ++k) {
      const double od = studies::observedOrder(s.results[k - 1].l1Depth, s.results[k].l1Depth, 2);
      const double ov =
          studies::observedOrder(s.results[k - 1].l1Velocity, s.results[k].l1Velocity, 2);
      depthOrderMin = std::min(depthOrderMin, od);
      depthOrderMax = std::max(depthOrderMax, od);
      velocityOrderMin = std::min(velocityOrderMin, ov);
      velocityOrderMax = std::max(velocityOrderMax, ov);
    }
  }
  md << "## 2. Dam breaks in a walled channel\n\n"
     << "A channel 100 m long and 1 m wide, closed by walls, flat and frictionless, holds 1 m "
        "of still water upstream of a dam at x = 50 m, and downstream either a dry bed "
        "(Ritter's solution) or 0.1 m of still water (Stoker's solution: a rarefaction, the "
        "middle state h = "
     << fix(stoker.middleDepth(), 4) << " m, u = " << fix(stoker.middleVelocity(), 4)
     << " m/s and a bore running at " << fix(stoker.boreSpeed(), 4)
     << " m/s). The dam vanishes at t = 0; the profiles are compared at t = 6 s, before any "
        "wave reaches an end wall. The grid has nx squares along the channel and nx / 100 "
        "across, as quadrilaterals or as four triangles each. The velocity error is taken "
        "where both the computed and the exact depth exceed 1 cm (the thin tip of the Ritter "
        "front carries no meaningful velocity), the discharge error everywhere. The front is "
        "the last cell centre whose depth reaches 1 mm (dry bed) or half way between the "
        "middle depth and 0.1 m (bore).\n\n";
  for (const auto& s : dam) {
    md << "### " << s.title << "\n\n"
       << "| nx | dx (m) | cells | steps | t (s) | L1 depth (m) | order | L1 velocity (m/s) | "
          "order | L1 discharge (m2/s) | order | front, exact (m) | volume change |\n"
       << "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (std::size_t k = 0; k < s.results.size(); ++k) {
      const auto& r = s.results[k];
      const bool first = k == 0;
      // For the first row p is the row itself but its orders are not printed; the order columns
      // stay blank.
      const auto& p = s.results[first ? 0 : k - 1];
      md << "| " << s.resolutions[k] << " | " << r.dx << " | " << r.cells << " | " << r.passes
         << " | " << fix(r.time, 4) << " | " << sci(r.l1Depth) << " | "
         << (first ? "" : order(p.l1Depth, r.l1Depth, 2)) << " | " << sci(r.l1Velocity) << " | "
         << (first ? "" : order(p.l1Velocity, r.l1Velocity, 2)) << " | " << sci(r.l1Discharge)
         << " | " << (first ? "" : order(p.l1Discharge, r.l1Discharge, 2)) << " | "
         << fix(r.front, 2) << ", " << fix(r.frontExact, 2) << " | " << sci(r.volumeChange, 2)
         << " |\n";
    }
    // The link is relative to the report's folder and matches the PNG written under
    // docs/validation.
    md << "\n![" << s.title << "](validation/" << s.key << ".png)\n\n";
  }
  // dam[0] is Ritter on quadrilaterals and dam[2] Stoker on quadrilaterals, matching the text's
  // "finest quadrilateral mesh".
  const auto& ritterFine = dam[0].results.back();
  const auto& stokerFine = dam[2].results.back();
  md << "![Convergence of the dam breaks](validation/dambreak_convergence.png)\n\n"
     << "Between successive meshes the depth error falls at orders from " << fix(depthOrderMin, 2)
     << " to " << fix(depthOrderMax, 2) << ", the velocity error at orders from "
     << fix(velocityOrderMin, 2) << " to " << fix(velocityOrderMax, 2)
     << ": what a first-order scheme gives on solutions with kinks (the ends of the fan) and "
        "a bore. The bore is sharp and in its place (on the finest quadrilateral mesh "
     << fix(stokerFine.front, 2) << " m against " << fix(stokerFine.frontExact, 2)
     << " m). The thin tip of the dry-bed front lags behind the exact one: its 1 mm depth lies "
        "at "
     << fix(dam[0].results.front().front, 2) << " m on the coarsest quadrilateral mesh and at "
     << fix(ritterFine.front, 2) << " m on the finest, against " << fix(ritterFine.frontExact, 2)
     << " m. The tip carries little water, so the depth error of the whole channel still falls "
        "with the mesh step. Triangles give smaller errors than quadrilaterals of the same grid, "
        "having four times as many cells.\n\n";

  // 3 Thacker
  const auto& tf = thacker.back();
  md << "## 3. Thacker's planar oscillation in a paraboloid bowl\n\n"
     << "The bed is the paraboloid z = -h0 (1 - r^2 / a^2) with a = 1 m and h0 = 0.1 m, "
        "centred in a walled square of 4 m by 4 m cut into n x n grid squares of four triangles "
        "each (node elevations on the paraboloid; each cell takes the mean of its nodes). The "
        "water starts as the exact solution with eta = 0.5 m: a cap whose planar free surface "
        "is tilted along x and whose velocity is uniform, (0, eta omega) with "
        "omega = sqrt(2 g h0) / a; the period is "
     << fix(tf.period, 4)
     << " s. In the exact solution the cap circles the bowl without changing shape and its "
        "shoreline sweeps the dry bowl all the time. The depth error is relative, "
        "sum |h - h_exact| A / sum h_exact A, with the exact depth taken over each cell's own "
        "bed level. The centre is the centre of volume of the water body, which in the exact "
        "solution runs on a circle of radius eta = 0.5 m; radius and phase below are those of "
        "the computed centre after one period.\n\n"
     << "| n | dx (m) | cells | steps | depth error at T/4 | T/2 | 3T/4 | T | order at T | centre "
        "off "
        "at T (m) | radius at T (m) | phase at T (degrees) | volume change |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  // One row per resolution: relative depth errors at the four quarter periods (snapshots 3, 7, 11,
  // 15), the order at T against the previous resolution, and the centre after one period.
  for (std::size_t i = 0; i < thacker.size(); ++i) {
    const auto& r = thacker[i];
    // Largest absolute volume change over all sixteen snapshots of the run, not only the four
    // printed ones.
    double worstVolume = 0.0;
    for (const auto& s : r.snapshots) {
      worstVolume = std::max(worstVolume, std::abs(s.volumeChange));
    }
    // The phase in radians is converted to degrees by 180 / pi.
    md << "| " << thackerN[i] << " | " << r.dx << " | " << r.cells << " | " << r.passes << " | "
       << fix(100 * r.snapshots[3].l1DepthRelative, 1) << " % | "
       << fix(100 * r.snapshots[7].l1DepthRelative, 1) << " % | "
       << fix(100 * r.snapshots[11].l1DepthRelative, 1) << " % | "
       << fix(100 * r.snapshots[15].l1DepthRelative, 1) << " % | "
       << (i == 0 ? ""
                  : order(thacker[i - 1].snapshots[15].l1DepthRelative,
                          r.snapshots[15].l1DepthRelative, 2))
       << " | " << fix(r.snapshots[15].centreError, 3) << " | " << fix(r.snapshots[15].radius, 3)
       << " | " << fix(r.snapshots[15].phaseError * 180.0 / 3.141592653589793, 1) << " | "
       << sci(worstVolume, 2) << " |\n";
  }
  // tT is the finest mesh's state after one period, the same snapshot the summary table used.
  md << "\n![Thacker free surface](validation/thacker_profiles.png)\n\n"
     << "![Thacker centre path](validation/thacker_centre.png)\n\n"
     << "The volume is kept and the cap circles at the right frequency (the phase after one "
        "period is within "
     << fix(std::abs(tT.phaseError) * 180.0 / 3.141592653589793, 1)
     << " degrees on the finest mesh), but the motion is damped: the circle of the centre "
        "shrinks to a radius of "
     << fix(tT.radius, 3) << " m after one period on the finest mesh ("
     << fix(thacker.front().snapshots.back().radius, 3)
     << " m on the coarsest), and some water stays behind on the slopes that the cap has left. "
        "Two things act at the shoreline: the numerical diffusion of a first-order scheme, and "
        "the rule of the cell update that sets the discharge of a cell to zero when its free "
        "surface lies below its highest node, which is the case of the partly wet cells along "
        "the shoreline of the sloping bowl. The error falls with the mesh step at the orders "
        "shown.\n\n";

  // 4 Steady bump
  const SteadyBump exactBump(4.42, 2.0);
  // exactBump.head() gives the constant head printed in the text, the same head the per-cell exact
  // depths were computed from.
  md << "## 4. Steady subcritical flow over a bump\n\n"
     << "A frictionless channel 25 m long and 1 m wide has the bump z = 0.2 - 0.05 (x - 10)^2 "
        "for 8 m < x < 12 m (node elevations). The left end imposes the unit discharge "
        "4.42 m2/s into the channel (code -3 with Q = -4.42, counted along the outward normal), "
        "the right end the level 2 m (code -4); the sides are walls. From a uniform start "
        "(level 2 m, q = 4.42 m2/s) the run goes on for "
     << bumpTime
     << " s, long past the steady state. The exact depth follows from the constant discharge "
        "and the constant head h + q^2 / (2 g h^2) + z = "
     << fix(exactBump.head(), 4)
     << " m (subcritical root, taken over each cell's bed level). Three monitored sections "
        "(x = 5, 10 and 20 m) measure the discharge.\n\n"
     << "| nx | dx (m) | cells | L1 depth (m) | order | max depth error (m) | at x (m) | mean "
        "depth error upstream, x < 7 m (m) | max discharge error | section discharge error | "
        "depth change over the last 50 s (m) |\n"
     << "|---|---|---|---|---|---|---|---|---|---|---|\n";
  // Orders again use the ratio 2 between consecutive nx of 25, 50, 100 and 200.
  for (std::size_t i = 0; i < bump.size(); ++i) {
    const auto& r = bump[i];
    md << "| " << bumpN[i] << " | " << r.dx << " | " << r.cells << " | " << sci(r.l1Depth) << " | "
       << (i == 0 ? "" : order(bump[i - 1].l1Depth, r.l1Depth, 2)) << " | " << sci(r.maxDepthError)
       << " | " << fix(r.maxErrorX, 2) << " | " << sci(r.upstreamRise) << " | "
       << fix(100 * r.maxDischargeError, 3) << " % | " << fix(100 * r.sectionError, 3) << " % | "
       << sci(r.lastChange, 2) << " |\n";
  }
  md << "\n![Steady flow over a bump](validation/bump.png)\n\n"
     << "The steady state is reached: over the last 50 s no depth changes in its six printed "
        "digits. Depth and discharge converge towards first order. The largest depth error "
        "sits on the upstream face of the bump, and the level upstream of it stands a little "
        "above the exact one: the first-order scheme loses a little head over the bump. The "
        "unit discharge of the cells deviates most over the bump; the discharge through the "
        "monitored sections converges faster.\n\n";

  // 5 Conservation
  md << "## 5. Conservation\n\n"
     << "### Closed basin\n\n"
     << "The basin of the lake at rest (mixed mesh, walls all round) holds a dam break: in the "
        "shallow-water model 1.2 m of water for x < 6 m and 0.3 m elsewhere over a Gaussian "
        "island 1 m high, with Manning n = 0.02, so that the flood wets and dries the island; "
        "in the sediment model (\"Brennock\") 1.5 m and 0.4 m of water over a flat bed covered "
        "by 0.3 m of erodible sediment (d50 = 2 mm, relative density 2.65, porosity 0.4, "
        "Manning n = 0.05). Volumes are summed from nine pictures over "
     << basinTime << " s.\n\n"
     << "| run | cells | largest speed (m/s) | largest change of the sediment layer (m) | water "
        "volume change | sediment volume change |\n|---|---|---|---|---|---|\n";
  // Shallow-water runs carry no sediment layer, so their sediment columns print "-".
  const auto basinRow = [&md](const char* what, const studies::VolumeResult& r, bool sediment) {
    md << "| " << what << " | " << r.cells << " | " << fix(r.maxSpeed, 2) << " | "
       << (sediment ? fix(r.maxBedChange, 4) : std::string("-")) << " | "
       << sci(r.maxWaterChange, 2) << " | "
       << (sediment ? sci(r.maxSedimentChange, 2) : std::string("-")) << " |\n";
  };
  basinRow("shallow-water model, `tarnwick_serial`", basinWater, false);
  basinRow("shallow-water model, `tarnwick` on 2 threads", basinThreads, false);
  basinRow("sediment model, `tarnwick_serial`", basinSediment, true);
  // Compares the serial and two-thread runs cell by cell; both use the same mesh size, so the
  // depth lists have the same length and order.
  double largestDepthGap = 0.0;
  // Indexes both lists with the serial list's length, which relies on the two runs having the same
  // number of cells.
  for (std::size_t c = 0; c < basinWater.finalDepths.size(); ++c) {
    largestDepthGap = std::max(largestDepthGap,
                               std::abs(basinWater.finalDepths[c] - basinThreads.finalDepths[c]));
  }
  // An exact zero gap means the two runs printed identical depths, and the text says so instead of
  // quoting 0 m.
  md << "\nThe changes are those of the six-digit pictures: every interface gives the same mass "
        "(and sediment-layer) flux to both its cells and the walls pass none. The run on two "
        "threads adds the fluxes into the cells in another order; "
     << (largestDepthGap == 0.0
             ? std::string("its last depths agree with the serial ones to the six printed digits")
             : "its last depths differ from the serial ones by at most " + sci(largestDepthGap, 2) +
                   " m")
     << ".\n\n"
     << "### Mass balance of a hydrograph inflow\n\n"
     << "A walled basin of 30 m by 10 m (mixed mesh, bed sloping down from 0.4 m to -0.2 m "
        "with a hump) holds a small lake at the level 0.05 m. Four metres of its left wall are "
        "a hydrograph boundary (code -33) whose unit discharge along the outward normal rises "
        "from 0 to -0.5 m2/s in 20 s, holds for 20 s and falls back to 0 at 60 s, where it "
        "stays until the end at 80 s. The volume let in is summed step by step as the solver "
        "applies it (the discharge at the start of each step times the step) and compared "
        "with the volume stored in the cells, every 2.5 s.\n\n"
     << "| cells | steps | largest imbalance (m3) | relative to the stored volume | imbalance at "
        "the end (m3) | volume let in at the end (m3) | time integral of the hydrograph (m3) |\n"
     << "|---|---|---|---|---|---|---|\n"
     << "| " << hydro.cells << " | " << hydro.passes << " | " << sci(hydro.maxImbalance, 2) << " | "
     << sci(hydro.maxBalanceError, 2) << " | " << sci(hydro.finalImbalance, 2) << " | "
     << fix(hydro.inflow.back(), 4) << " | " << fix(hydro.exact.back(), 4) << " |\n\n"
     << "![Hydrograph mass balance](validation/hydrograph.png)\n\n"
     << "The volume that the boundary lets in is found in the cells. While water flows in, "
        "the imbalance is what the six-digit time stamps of the steps allow: a stamp near "
        "t = 30 s is rounded to 1e-4 s, and 5e-5 s of an inflow of 2 m3/s is 1e-4 m3. Once the "
        "hydrograph is back at 0 the imbalance falls to the rounding of the depths in the "
        "pictures. It differs from the time integral of the hydrograph by the explicit sampling "
        "of the series: each step takes the discharge at its start, so the volume let in lags "
        "by about half a step's worth of the change of discharge while the hydrograph rises "
        "and catches up while it falls; the difference vanishes with the time step. After the "
        "hydrograph has fallen back to 0 the boundary holds the water like a wall and the run "
        "goes on to its end.\n\n";

  // 6 CI
  md << "## 6. The cases in CI\n\n"
     << "`ctest` runs the same cases on small meshes (`tests/validation/test_validation.cpp`, "
        "labels `e2e` and `validation`, under half a minute of processor time in all): the two "
        "lakes at rest on 1800 cells for 10 s, both dam breaks at nx = 100 and 200, Thacker at "
        "n = 32, the bump at nx = 50, the closed basins and the hydrograph. Their limits sit "
        "about a quarter above what the scheme reaches there, the observed orders about 0.15 "
        "below, so that rounding on another machine passes while a broken scheme fails. "
        "`validation.exact` checks the exact solutions themselves against the equations they "
        "solve (jump conditions, invariants, volumes, residuals).\n\n"
     << "Each of these one-line faults of the interior flux (`HydroFluxLHLLC::Flux`) was tried "
        "in turn; every one fails CI:\n\n"
     << "| fault | groups that fail |\n|---|---|\n"
     << "| bed-step correction of the left side with the wrong sign (well-balance lost) | "
        "LakeAtRest, Thacker, SteadyBump |\n"
     << "| free-surface jump of the mass flux with the wrong sign | all five |\n"
     << "| mass flux without the right side's discharge | DamBreak, Thacker, SteadyBump |\n"
     << "| right cell given 0.99 of the mass flux (a leak) | DamBreak, Thacker, SteadyBump, "
        "Conservation |\n"
     << "| no dry-bank test (a dry cell above the other surface exchanges water) | LakeAtRest, "
        "Thacker |\n"
     << "| hydrostatic part of the momentum flux with the wrong sign | all five |\n"
     << "| tangential momentum taken downwind | DamBreak, Thacker, SteadyBump, Conservation |\n"
     << "| right side's wave speed left out of the upper bound | Thacker |\n";

  // The temporary stream writes the report and is closed at the end of the statement, replacing
  // any earlier validation.md.
  std::ofstream((docs / "validation.md").string()) << md.str();
  // Without --keep only the run folders go; the data files and plots.gp stay for the script to
  // draw from.
  if (!opt.keep) {
    fs::remove_all(work / "runs");
  }
  // Prints the two outputs the script needs next: the report page and the gnuplot script.
  std::cout << "Wrote " << (docs / "validation.md").string() << " and "
            << (work / "plots.gp").string() << " (" << fix(total, 0) << " s)" << std::endl;
  return 0;
}
