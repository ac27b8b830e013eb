#include "solver/outputs/CMonitorSection.hpp"

#include "common/utils.hpp"
#include "solver/Globals.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/utils.hpp"

#include <iostream>
#include <thread>

namespace {

const std::string kCounting = " (sections are counted from 0)";

} // namespace

CMonitorSection::CMonitorSection(std::string sectionsFile, GenericInterface** interfaces,
                                 int nInterfaces, double t0) {
  std::ifstream in(sectionsFile);
  if (!in.is_open() || utils::isDirectory(sectionsFile)) {
    utils::stopRun("The file " + sectionsFile + " couldn't be opened!\n");
  }

  const std::string head = "header";
  sectionCount = utils::readNonNegative(in, sectionsFile, head, "the section count");
  measureInterval = utils::readToken<double>(in, sectionsFile, head, "the measure interval");
  resultsName = utils::readToken<std::string>(in, sectionsFile, head, "the results file name");

  utils::checkCountFits(in, sectionsFile + ", header", "the section count", sectionCount, 1);
  // The sections are kept as they arrive.
  sectionInterfaces.reserve(utils::firstRoom(in, sectionCount));
  sectionSizes.reserve(utils::firstRoom(in, sectionCount));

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
      if (index < 0 || index >= nInterfaces) {
        utils::stopRun("Error: " + sectionsFile + ", " + record + ": interface index " +
                       std::to_string(index) + " is out of range (0.." +
                       std::to_string(nInterfaces - 1) + ")" + kCounting + "\n");
      }
      if (interfaces[index] == nullptr) {
        utils::stopRun("Error: " + sectionsFile + ", " + record + ": interface index " +
                       std::to_string(index) +
                       " has no interface (no flux was built for that edge)" + kCounting + "\n");
      }
      list.push_back(interfaces[index]);
    }
  }
  sectionDischarges.assign(static_cast<std::size_t>(sectionCount), 0.0);
  nextMeasureTime = t0;
  in.close();

  resultsFile.open(resultsName, std::ios::out | std::ios::trunc);
  if (!resultsFile.is_open()) {
    utils::stopRun("Error: cannot create the section results file " + resultsName + " (named in " +
                   sectionsFile + ")\n");
  }
}

CMonitorSection::~CMonitorSection() { resultsFile.close(); }

bool CMonitorSection::CheckTime(double t) const { return t >= nextMeasureTime; }

void CMonitorSection::WriteMeasure() {
  if (Thread::state_monitorSection.load() != -1 && Thread::monitorSection.joinable()) {
    Thread::monitorSection.join();
  }
  Thread::state_monitorSection.store(1);
  Mutex::monitorSection.acquire();
  const double time = Globals::t;
  nextMeasureTime += measureInterval;
  Thread::monitorSection = std::thread(&CMonitorSection::WriteOutputThread, this, time);
}

void CMonitorSection::WriteOutputThread(double time) {
  for (int s = 0; s < sectionCount; ++s) {
    double Q = 0.0;
    for (GenericInterface* face : sectionInterfaces[static_cast<std::size_t>(s)]) {
      const HydraulicVariableSWE& U = face->leftCell->U;
      const double L = face->length;
      Q = L * ((U.qx * face->normal.x) + (U.qy * face->normal.y)) + Q;
    }
    sectionDischarges[static_cast<std::size_t>(s)] = Q;
  }
  Mutex::monitorSection.release();

  resultsFile << time << "\t";
  for (double Q : sectionDischarges) {
    resultsFile << Q << "\t";
  }
  resultsFile << "\n";
  resultsFile.flush();
  if (resultsFile.fail() && !writeFailed) {
    // Reported once; the run goes on and ends with a failed status.
    writeFailed = true;
    ModelHelpers::outputWriteFailed().store(true);
    std::cerr << "Error: cannot write the section results file " << resultsName << std::endl;
  }
  Thread::state_monitorSection.store(0);
}
