/*
 * Reads a sections file, whose header gives the section count, the measure interval and the
 * results file name, followed by each section's interface indices. At each measure time a
 * background thread sums each section's discharge from the left cells' states and writes one
 * tab-separated line of the time and the discharges. Mutex::monitorSection is taken in
 * WriteMeasure and released by that thread once the discharges are read. Thread::monitorSection
 * and its state flag link consecutive measures. A failed write is reported once and marks the run
 * as failed.
 */
#include "solver/outputs/CMonitorSection.hpp"

#include "common/utils.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/outputs/MeasureInterval.hpp"
#include "solver/utils.hpp"

#include <algorithm>
#include <iostream>
#include <thread>

namespace {

const std::string kCounting = " (sections are counted from 0)";

/// Which interfaces of a section are counted against their normal: the first sets the positive
/// direction; each next one is reversed when its normal points against the direction in which
/// the one before it is counted.
std::vector<bool> countedAgainstNormal(const std::vector<GenericInterface*>& list) {
  std::vector<bool> reversed(list.size(), false);
  double dx = 0.0;
  double dy = 0.0;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const MeshNode& n = list[k]->normal;
    // The test compares against the direction in which the previous interface is counted, not the
    // first one, so a bending section follows the chain. For example, normals (1,0), (-1,0),
    // (-1,0) give false, true, true, and all three are counted along +x.
    reversed[k] = k > 0 && (n.x * dx) + (n.y * dy) < 0.0;
    dx = reversed[k] ? -n.x : n.x;
    dy = reversed[k] ? -n.y : n.y;
  }
  return reversed;
}

} // namespace

CMonitorSection::CMonitorSection(std::string sectionsFile, GenericInterface** interfaces,
                                 int nInterfaces, double t0, bool createResults) {
  std::ifstream in(sectionsFile);
  if (!in.is_open() || utils::isDirectory(sectionsFile)) {
    utils::stopRun("The file " + sectionsFile + " couldn't be opened!\n");
  }

  const std::string head = "header";
  sectionCount = utils::readNonNegative(in, sectionsFile, head, "the section count");
  measureInterval = outputs::readMeasureInterval(in, sectionsFile, head);
  resultsName = utils::readToken<std::string>(in, sectionsFile, head, "the results file name");

  utils::checkCountFits(in, sectionsFile + ", header", "the section count", sectionCount, 1);
  // The sections are kept as they arrive.
  sectionInterfaces.reserve(utils::firstRoom(in, sectionCount));
  sectionReversed.reserve(utils::firstRoom(in, sectionCount));
  sectionSizes.reserve(utils::firstRoom(in, sectionCount));

  // The last section that listed each interface, to find one listed twice in a section.
  std::vector<int> listedIn(static_cast<std::size_t>(std::max(nInterfaces, 0)), -1);
  for (int s = 0; s < sectionCount; ++s) {
    const std::string record = "section " + std::to_string(s);
    const int n =
        utils::readNonNegative(in, sectionsFile, record, "the number of interfaces", kCounting);
    utils::checkCountFits(in, sectionsFile + ", " + record, "the number of interfaces", n, 1);
    sectionSizes.push_back(n);
    auto& list = sectionInterfaces.emplace_back();
    list.reserve(utils::firstRoom(in, n));
    for (int k = 0; k < n; ++k) {
      const int index =
          utils::readToken<int>(in, sectionsFile, record, "an interface index", kCounting);
      // The range is checked before the index is used in listedIn or interfaces.
      if (index < 0 || index >= nInterfaces) {
        utils::stopRun(
            "Error: " + sectionsFile + ", " + record + ": interface index " +
            utils::outOfRange(index, nInterfaces, "the interfaces file holds no records") +
            kCounting + "\n");
      }
      if (listedIn[static_cast<std::size_t>(index)] == s) {
        utils::stopRun("Error: " + sectionsFile + ", " + record + ": interface " +
                       std::to_string(index) +
                       " is listed twice; a section counts the discharge through each of its "
                       "interfaces once" +
                       kCounting + "\n");
      }
      listedIn[static_cast<std::size_t>(index)] = s;
      if (interfaces[index] == nullptr) {
        utils::stopRun("Error: " + sectionsFile + ", " + record + ": interface index " +
                       std::to_string(index) +
                       " has no interface (no flux was built for that edge)" + kCounting + "\n");
      }
      list.push_back(interfaces[index]);
    }
    sectionReversed.push_back(countedAgainstNormal(list));
  }
  sectionDischarges.assign(static_cast<std::size_t>(sectionCount), 0.0);
  // The first CheckTime at any t >= t0 triggers a measure.
  nextMeasureTime = t0;
  in.close();
  sectionsName = sectionsFile;
  if (createResults) {
    createResultsFile();
  }
}

void CMonitorSection::createResultsFile() {
  resultsFile.open(resultsName, std::ios::out | std::ios::trunc);
  if (!resultsFile.is_open()) {
    utils::stopRun("Error: cannot create the section results file " + resultsName + " (named in " +
                   sectionsName + ")\n");
  }
}

CMonitorSection::~CMonitorSection() { resultsFile.close(); }

bool CMonitorSection::CheckTime(double t) const { return t >= nextMeasureTime; }

void CMonitorSection::WriteMeasure() {
  // The previous writer is joined before the std::thread object is reassigned, since assigning to
  // a joinable std::thread calls std::terminate.
  if (Thread::state_monitorSection.load() != -1 && Thread::monitorSection.joinable()) {
    Thread::monitorSection.join();
  }
  Thread::state_monitorSection.store(1);
  // The lock is released on the writer thread, not here, once it has read the cell states.
  Mutex::monitorSection.acquire();
  // The time is taken now, so the line carries the measure time even while Globals::t moves on.
  const double time = Globals::t;
  // The measure time moves by one interval per call. With t0 = 0 and an interval of 60, a step
  // that jumps to t = 130 measures once, and the next step, still past 60, measures again.
  nextMeasureTime += measureInterval;
  Thread::monitorSection = std::thread(&CMonitorSection::WriteOutputThread, this, time);
}

void CMonitorSection::WriteOutputThread(double time) {
  for (int s = 0; s < sectionCount; ++s) {
    const auto& list = sectionInterfaces[static_cast<std::size_t>(s)];
    const auto& reversed = sectionReversed[static_cast<std::size_t>(s)];
    double Q = 0.0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const GenericInterface* face = list[k];
      const HydraulicVariableSWE& U = face->leftCell->U;
      const double L = face->length;
      // Reversing the normal only flips the sign of the product.
      const double q = L * ((U.qx * face->normal.x) + (U.qy * face->normal.y));
      Q = (reversed[k] ? -q : q) + Q;
    }
    sectionDischarges[static_cast<std::size_t>(s)] = Q;
  }
  Mutex::monitorSection.release();

  // The file is written after the release, so the solver can go on while the line is written.
  resultsFile << time << "\t";
  for (double Q : sectionDischarges) {
    resultsFile << Q << "\t";
  }
  resultsFile << "\n";
  resultsFile.flush();
  // writeFailed keeps the message to one, and outputWriteFailed makes main return -1 at the end.
  if (resultsFile.fail() && !writeFailed) {
    // Reported once; the run goes on and ends with a failed status.
    writeFailed = true;
    ModelHelpers::outputWriteFailed().store(true);
    std::cerr << "Error: cannot write the section results file " << resultsName << std::endl;
  }
  // 0 marks the writer as finished.
  Thread::state_monitorSection.store(0);
}
