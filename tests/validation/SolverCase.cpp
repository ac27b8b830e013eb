/*
 * Writes a whole solver case into one folder, runs the program there and reads its results back.
 * `run` writes the mesh, the per-cell value files, the picture times, the sections file, any extra
 * files and a JSON data file `run.json` that names them. It then starts the executable through
 * `testsupport::runProgram` and, only on a zero exit status, parses `passes.txt` and each picture
 * file. The case keeps a reference to its `ValidationMesh`, so the mesh must outlive it. The
 * public fields must be set before `run`, which only reads them.
 */
#include "tests/validation/SolverCase.hpp"

#include "tests/support/TestSupport.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Seventeen significant digits, so every double written into the JSON text reads back as the same
// value.
std::string number(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

// One line per cell, with the columns side by side. The row count comes from the first column, so
// every column must be at least that long.
void writeValues(const std::string& path, const std::vector<std::vector<double>>& columns) {
  std::ofstream out(path);
  out.precision(17);
  const std::size_t n = columns.front().size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      out << (c ? " " : "") << columns[c][i];
    }
    out << "\n";
  }
}

// Escapes only the quote and the backslash. Other control characters pass through as they are.
std::string jsonText(const std::string& text) {
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
    }
    quoted += ch;
  }
  return quoted + "\"";
}

} // namespace

const Picture& SolverResult::picture(double requested) const {
  for (const Picture& p : pictures) {
    // Exact comparison: this only matches a value copied from `pictureTimes`, as `run` stores it,
    // not one recomputed by arithmetic.
    if (p.requested == requested) {
      return p;
    }
  }
  throw std::runtime_error("no picture for t = " + number(requested));
}

SolverCase::SolverCase(const ValidationMesh& m) : mesh(m) {}

void SolverCase::setRest(double lakeLevel) {
  const auto n = static_cast<std::size_t>(mesh.cellCount());
  level.assign(n, lakeLevel);
  qx.assign(n, 0.0);
  qy.assign(n, 0.0);
}

// Keeps two decimals of the six printed, so 2.5 gives "2.500000" and the file "pic_2_50.txt", and
// 0.125 gives "pic_0_12.txt".
std::string SolverCase::pictureFileName(double t) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", t);
  std::string s = text;
  const std::size_t dot = s.find('.');
  s = s.substr(0, dot) + "_" + s.substr(dot + 1, 2);
  return "pic_" + s + ".txt";
}

SolverResult SolverCase::run(const std::string& exe, const std::string& dir) const {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(dir) / "out");
  mesh.write(dir);
  writeValues(dir + "/initial.txt", {level, qx, qy});
  if (!manning.empty()) {
    writeValues(dir + "/friction.txt", {manning});
  }
  if (!sediment.empty()) {
    writeValues(dir + "/sediment.txt", {sediment});
  }
  {
    std::ofstream pics(dir + "/pictures.txt");
    pics.precision(17);
    pics << pictureTimes.size() << "\n";
    for (double t : pictureTimes) {
      pics << t << "\n";
    }
    std::ofstream sec(dir + "/sections.txt");
    sec.precision(17);
    // An interval of 1e-9 s is shorter than any step, so with `timePasses` every pass writes a
    // row.
    sec << sections.size() << "\n" << (timePasses ? 1e-9 : sectionInterval) << "\npasses.txt\n";
    for (const auto& list : sections) {
      sec << list.size();
      for (int k : list) {
        sec << " " << k;
      }
      sec << "\n";
    }
  }
  for (const auto& [fileName, content] : extraFiles) {
    std::ofstream(dir + "/" + fileName) << content;
  }

  std::ostringstream json;
  json << "{\n  \"name\": " << jsonText(name) << ",\n  \"t0\": 0,\n  \"tend\": " << number(tend)
       << ",\n  \"CFL\": " << number(cfl) << ",\n"
       << "  \"mesh\": {\"nodes\": \"nodes.txt\", \"cells\": \"cells.txt\", \"edges\": "
          "\"interfaces.txt\"},\n"
       << "  \"model\": {\n    \"name\": " << jsonText(model)
       << ",\n    \"flux scheme\": \"LHLLC\",\n    \"conditions\": {\"initial conditions\": "
          "\"initial.txt\"";
  // The bed file is named only when the mesh has a fixed bed.
  if (mesh.hasFixedBed()) {
    json << ", \"fixed bed level file\": \"bed.txt\"";
  }
  if (!manning.empty()) {
    json << ", \"friction\": \"friction.txt\"";
  }
  if (!sediment.empty()) {
    json << ", \"initial sediments level\": \"sediment.txt\"";
  }
  json << "}";
  // Only the sediment model gets the grain, density, friction and porosity parameters.
  if (model == "Brennock") {
    json << ",\n    \"parameters\": {\"sediments mean grain diameter\": " << number(d50)
         << ", \"sediments density\": " << number(density)
         << ", \"sediments friction coefficient\": " << number(sedimentManning)
         << ", \"sediments porosity\": " << number(porosity) << "}";
  }
  json << "\n  },\n  \"output\": {\"folder\": \"out/\", \"time step enveloppe of results\": 1e9, "
          "\"snapshots of flow\": \"pictures.txt\", \"discharges\": \"sections.txt\"}\n}\n";
  std::ofstream(dir + "/run.json") << json.str();

  SolverResult result;
  const auto start = std::chrono::steady_clock::now();
  const auto r =
      testsupport::runProgram(exe, {"-f", "run.json", "-nodisplay"}, dir, "", environment);
  result.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.status = r.status;
  result.err = r.err;
  // A failed run returns only its status, error text and wall time: no pass times and no pictures.
  if (r.status != 0) {
    return result;
  }

  std::ifstream rows(dir + "/passes.txt");
  std::string line;
  while (std::getline(rows, line)) {
    std::istringstream fields(line);
    double t = 0.0;
    // Lines that do not start with a number are skipped. The first number is the pass time and the
    // rest are the section discharges.
    if (!(fields >> t)) {
      continue;
    }
    result.passTimes.push_back(t);
    std::vector<double> q;
    double v = 0.0;
    while (fields >> v) {
      q.push_back(v);
    }
    result.sectionDischarges.push_back(q);
  }

  for (double requested : pictureTimes) {
    Picture p;
    p.requested = requested;
    // The picture is written in the first pass whose time has reached the requested one (less
    // the loop's tolerance of 1e-8 s); the pass times are read back with six digits.
    for (std::size_t k = 0; timePasses && k < result.passTimes.size(); ++k) {
      if (result.passTimes[k] >= requested - 1e-8) {
        p.pass = static_cast<int>(k);
        p.time = result.passTimes[k];
        break;
      }
    }
    // Without pass timing, `pass` stays -1 and the picture is taken to show its requested time.
    if (!timePasses) {
      p.time = requested;
    }
    std::ifstream in(dir + "/out/" + pictureFileName(requested));
    std::getline(in, line); // header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      PictureRow row;
      fields >> row.x >> row.y >> row.zb >> row.h >> row.qx >> row.qy;
      if (model == "Brennock") {
        fields >> row.hs >> row.qsx >> row.qsy;
      }
      // A row that could not be read in full is dropped.
      if (fields) {
        p.rows.push_back(row);
      }
    }
    // A picture is kept only when it has one row per cell and, with pass timing, a matching pass.
    // Otherwise `picture()` later throws for that time.
    if ((p.pass >= 0 || !timePasses) && static_cast<int>(p.rows.size()) == mesh.cellCount()) {
      result.pictures.push_back(p);
    }
  }
  return result;
}
