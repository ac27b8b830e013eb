/*
 * Reads the gauge positions file, finds the cell of each point and writes one row of their states
 * per measure on a writer thread. The constructor reads the header and the points and builds
 * gaugeCells. createResultsFile writes the header and allocates stateBuffer, so it must run before
 * the first WriteMeasure, because the writer uses both. WriteMeasure, on the solver thread, joins
 * the previous writer, takes Mutex::gauge and starts WriteOutputThread. That thread copies the
 * states through COutput::Write, which releases the semaphore and writes the row, and it flags a
 * failed write once.
 */
#include "solver/outputs/Gauge.hpp"

#include "common/utils.hpp"
#include "solver/Domain.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/outputs/COutput.hpp"
#include "solver/outputs/MeasureInterval.hpp"
#include "solver/utils.hpp"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

const std::string kCounting = " (gauge points are counted from 0)";

} // namespace

Gauge::Gauge(std::string positionsFile, Domain* domain_, double t0, bool createResults)
    : domain(domain_) {
  std::ifstream in(positionsFile);
  if (!in.is_open() || utils::isDirectory(positionsFile)) {
    utils::stopRun("cannot open file " + positionsFile + " for input\n");
  }

  const std::string head = "header";
  gaugeCount = utils::readNonNegative(in, positionsFile, head, "the gauge count");
  gaugeName = utils::readToken<std::string>(in, positionsFile, head, "the results file name");
  measureInterval = outputs::readMeasureInterval(in, positionsFile, head);

  utils::checkCountFits(in, positionsFile + ", header", "the gauge count", gaugeCount, 3);
  // The cells are kept as the points arrive; the array is made once all are read.
  std::vector<ComputationalCell*> found;
  found.reserve(utils::firstRoom(in, gaugeCount));
  for (int i = 0; i < gaugeCount; ++i) {
    const std::string record = "gauge point " + std::to_string(i);
    const double x =
        utils::readToken<double>(in, positionsFile, record, "the x coordinate", kCounting);
    const double y =
        utils::readToken<double>(in, positionsFile, record, "the y coordinate", kCounting);
    const double z =
        utils::readToken<double>(in, positionsFile, record, "the z coordinate", kCounting);
    // Each pass pushes exactly one cell or stops the run, so found ends with gaugeCount entries.
    found.push_back(domain->CellWithPoint(x, y, z));
    if (found.back() == nullptr) {
      // Every digit of the coordinates as read, so that a point just outside an edge shows so.
      std::ostringstream point;
      point << std::setprecision(17) << "(" << x << ", " << y << ")";
      utils::stopRun("Error: " + positionsFile + ", " + record + " " + point.str() +
                     ": no cell of the mesh holds this point" + kCounting + "\n");
    }
  }
  in.close();
  // Sized from gaugeCount, which equals found.size(), so the copy below fills it exactly.
  gaugeCells = new ComputationalCell*[static_cast<std::size_t>(gaugeCount)];
  std::copy(found.begin(), found.end(), gaugeCells);

  // No separator is added: folder "out/" and name "g.txt" give "out/g.txt", but folder "out" gives
  // "outg.txt".
  resultsPath = Globals::g_outputPath + gaugeName;
  positionsName = positionsFile;
  nextMeasureTime = t0;
  Globals::spyFile << " Gauge results written in " << gaugeName << " \n";
  if (createResults) {
    createResultsFile();
  }
}

void Gauge::createResultsFile() {
  // trunc empties a former file of that name instead of appending to it.
  resultsFile.open(resultsPath, std::ios::out | std::ios::trunc);
  if (!resultsFile.is_open()) {
    utils::stopRun("Error: cannot create the gauge results file " + resultsPath + " (named in " +
                   positionsName + ")\n");
  }
  resultsFile << "time [s]\t";
  // Four tab-ended labels per point, as each row writes four tab-ended fields per point.
  for (int i = 0; i < gaugeCount; ++i) {
    resultsFile << "hs [m]\t"
                << "hw [m]\t"
                << "qx [m^3/s/m]\t"
                << "qy [m^3/s/m]\t";
  }
  resultsFile << "\n";
  resultsFile.flush();
  // Allocated here and not in the constructor: a Gauge built with createResults false has no
  // buffer until this runs. The () sets every state to its value-initialized form.
  stateBuffer = new HydraulicVariableSWE[static_cast<std::size_t>(gaugeCount)]();
}

// Both arrays start as nullptr, so delete[] is harmless when set-up never reached them.
Gauge::~Gauge() {
  resultsFile.close();
  delete[] gaugeCells;
  delete[] stateBuffer;
}

bool Gauge::CheckTime(double t) const { return t >= nextMeasureTime; }

void Gauge::WriteMeasure() {
  // A joinable std::thread that is assigned over calls std::terminate, so the previous writer is
  // joined first.
  if (Thread::state_gauge.load() != -1 && Thread::gauge.joinable()) {
    Thread::gauge.join();
  }
  Thread::state_gauge.store(1);
  // Released by COutput::Write once it has copied the gauge cells.
  Mutex::gauge.acquire();
  const double time = nextMeasureTime;
  // With t0 0 and interval 10, a pass at t 3 records 0 and moves the schedule to 10. A pass at t
  // 27 then records 10 and moves it to 20.
  nextMeasureTime += measureInterval;
  Thread::gauge = std::thread(&Gauge::WriteOutputThread, this, time);
}

void Gauge::WriteOutputThread(double measureTime) {
  Globals::myOutput.Write(resultsFile, gaugeCells, gaugeCount, measureTime, stateBuffer);
  // The stream keeps its failbit once set, so later rows fail as well; writeFailed keeps the
  // message to one.
  if (resultsFile.fail() && !writeFailed) {
    // Reported once; the run goes on and ends with a failed status.
    writeFailed = true;
    ModelHelpers::outputWriteFailed().store(true);
    std::cerr << "Error: cannot write the gauge results file " << resultsPath << std::endl;
  }
}
