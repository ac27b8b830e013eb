#include "solver/Domain.hpp"

#include "common/utils.hpp"
#include "solver/Constants.hpp"
#include "solver/Globals.hpp"
#include "solver/Lattrix.hpp"
#include "solver/MeshChecks.hpp"
#include "solver/ModelHelpers.hpp"
#include "solver/PhysicalModel.hpp"
#include "solver/RunLog.hpp"
#include "solver/SWE.hpp"
#include "solver/SWE_Exner.hpp"
#include "solver/SetupChecks.hpp"
#include "solver/outputs/CMonitorSection.hpp"
#include "solver/outputs/CPicture.hpp"
#include "solver/outputs/Gauge.hpp"
#include "solver/reader.hpp"
#include "solver/utils.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::string recordPrefix(const std::string& fileName, int record) {
  return "Error: " + fileName + ", record " + std::to_string(record) + ": ";
}

// The files that a data file which failed its check names all the same (each path given as a
// string), so that the stop does not write the run log over one of them.
std::vector<SetupChecks::RunFile> filesNamedIn(const nlohmann::json& root,
                                               const std::string& dataFileName) {
  static const std::pair<const char*, const char*> kPaths[] = {
      {"nodes file", "/mesh/nodes"},
      {"cells file", "/mesh/cells"},
      {"interfaces file", "/mesh/edges"},
      {"initial-conditions file", "/model/conditions/initial conditions"},
      {"fixed bed level file", "/model/conditions/fixed bed level file"},
      {"friction file", "/model/conditions/friction"},
      {"sediment level file", "/model/conditions/initial sediments level"},
      {"picture times file", "/output/snapshots of flow"},
      {"gauge positions file", "/output/gauges"},
      {"sections file", "/output/discharges"},
  };
  std::vector<SetupChecks::RunFile> files = {{"data file", dataFileName}};
  for (const auto& [role, path] : kPaths) {
    const nlohmann::json::json_pointer pointer(path);
    if (root.contains(pointer) && root.at(pointer).is_string()) {
      files.push_back({role, root.at(pointer).get<std::string>()});
    }
  }
  return files;
}

} // namespace

Domain::Domain(std::string dataFileName) {
  std::ofstream& log = Globals::spyFile;
  // The run log is created once every input is known to be another file.
  RunLog::knowInputs([this, dataFileName] { return inputFiles(dataFileName); });

  utils::Reader validator(dataFileName);
  if (!validator.CheckDataFileValidity()) {
    RunLog::knowInputs([files = filesNamedIn(validator.data(), dataFileName)] { return files; });
    log << "Execution of code has been stopped"
        << "\n " << std::endl;
    utils::stopRun("");
  }
  // The values are read from the copy that was checked: the file is read only once.
  read_data_file_JSON(validator.data());
  RunLog::checkInputs();
  // A run whose results could not be written is refused before it starts.
  SetupChecks::checkOutputFolder(Globals::g_outputPath, dataFileName);

  log << "Name of the simulation:\n";
  utils::WriteAndDisplay(log, simulationName);
  utils::WriteAndDisplay(log, "\n");

  utils::printDelimitator(log);
  log << "Generic parameters of the run: \n";
  log << "  Start time: " << startTime << " s\t"
      << "\n";
  log << "  End time: " << endTime << " s\t"
      << "\n";
  log << "  Courant-Friedrichs-Lewy (CFL) number: " << cflNumber << "\n";

  utils::printDelimitator(log);
  log << "Parameters of the computational method: \n";
  if (modelCode == "Tarnwick") {
    log << "  Shallow-water equations - hydrodynamic\n";
    physicalModel = new SWE();
  } else if (modelCode == "Brennock") {
    log << "  Shallow-water/Exner equations - with sediments\n";
    physicalModel = new SWE_Exner();
  } else {
    utils::WriteAndDisplay(log, "\n    Physical model code " + modelCode +
                                    " does not exist!\n    Fall-back to SWE.\n");
    physicalModel = new SWE();
  }

  utils::printDelimitator(log);
  log << "Reading of input files to set-up the model geometry:\n";
  log << "  Reading nodes in: " << nodesFile << "\n";
  readNodes(nodesFile);
  log << "    Number of nodes created: " << physicalModel->nNodes << std::endl;
  log << "  Reading cells in: " << cellsFile << "\n";
  readCellsGeometry(cellsFile);
  log << "   Number of cells created: " << physicalModel->nCells << std::endl;

  const int nCells = physicalModel->nCells;
  envelopeBuffer = new double[static_cast<std::size_t>(nCells)];
  int pictureColumns = 0;
  if (modelCode == "Tarnwick") {
    pictureColumns = 3;
  } else if (modelCode == "Brennock") {
    pictureColumns = 7;
  } else {
    utils::stopRun("Physical model not recognized\n");
  }
  physicalModel->pictureBuffer = new double*[static_cast<std::size_t>(nCells)];
  for (int i = 0; i < nCells; ++i) {
    physicalModel->pictureBuffer[i] = new double[static_cast<std::size_t>(pictureColumns)];
  }

  log << "  Reading interfaces in: " << interfacesFile << "\n";
  if (readInterfaces(interfacesFile) != 0) {
    log << "    Cell file should be read again because it has changed. \n";
    log << "    Relaunch the simulation\n" << std::endl;
    std::cout << "Cell file has changed: relaunch the simulation" << std::endl;
    utils::stopRun("Cell file has changed: relaunch the simulation\n");
  }
  // The time-series files are known now.
  RunLog::create();
  log << "   Number of interfaces created: " << physicalModel->nInterfaces << std::endl;

  utils::printDelimitator(log);
  log << "Setting initial conditions and model parameters\n";
  if (hasFriction) {
    std::ifstream in = OpenFile(frictionFile);
    physicalModel->inputName = frictionFile;
    physicalModel->setFriction(in);
    in.close();
    log << "  Friction parameters set from: " << frictionFile << std::endl;
  }
  if (hasFixedBedLevel) {
    std::ifstream in = OpenFile(fixedBedLevelFile);
    physicalModel->inputName = fixedBedLevelFile;
    physicalModel->setFixedBedLevel(in);
    in.close();
    log << "  Fixed bed level set from: " << fixedBedLevelFile << std::endl;
  }
  {
    std::ifstream in = OpenFile(initialConditionsFile);
    physicalModel->inputName = initialConditionsFile;
    physicalModel->setHydrodynamicConditions(in);
    in.close();
    log << "  Hydrodynamic initial conditions read from: " << initialConditionsFile << std::endl;
  }
  if (modelCode == "Brennock") {
    log << "Sediment transport parameters: \n";
    log << "  Sediments mean grain diameter: " << Globals_Sed::g_d50 << " m"
        << "\n";
    log << "  Sediments density (relative to water): " << Globals_Sed::g_sedimentsDensity << "\n";
    log << "  Sediments friction coefficient (Manning): " << Globals_Sed::g_sedimentsManning
        << "\n";
    log << "  Sediments porosity: " << Globals_Sed::g_sedimentsPorosity << std::endl;
    if (hasSedimentsLevel) {
      std::ifstream in = OpenFile(sedimentLevelFile);
      physicalModel->inputName = sedimentLevelFile;
      physicalModel->setSedimentsLevel(in);
      in.close();
      log << "  Sediment level set from: " << sedimentLevelFile << std::endl;
    }
  }

  utils::printDelimitator(log);
  log << "Output parameters:\n";
  nextEnvelopeTime = startTime;
  log << "  Maximum values will be recorded every: " << envelopeInterval << " s"
      << "\n";
  log << "  Gauges: ";
  if (hasGauges) {
    log << "positions read in " << gaugePositionsFile << "\n";
    gaugeOutput = new Gauge(gaugePositionsFile, this, startTime, false);
  } else {
    log << "No gauges\n";
  }
  log << "  Pictures of the hydraulic state: ";
  if (hasPictures) {
    log << "times read in " << pictureTimesFile << "\n";
    pictureOutput = new CPicture(pictureTimesFile);
  } else {
    log << "No pictures"
        << "\n";
  }
  log << "  Section where to measure the discharge: ";
  if (hasSections) {
    log << "sections read in " << sectionsFile << "\n";
    sectionOutput = new CMonitorSection(sectionsFile, physicalModel->interfaces,
                                        physicalModel->nInterfaces, startTime, false);
  } else {
    log << "No section to monitor\n";
  }
  checkResultFiles(dataFileName);
  if (hasGauges) {
    gaugeOutput->createResultsFile();
  }
  if (hasSections) {
    sectionOutput->createResultsFile();
  }

  utils::printDelimitator(log);
  log << "Other parameters:\n";
  physicalModel->findH0();
  physicalModel->calculateCharLengthMin();
  log << "  Largest initial water depth (h0): " << physicalModel->h0 << "\n";
  log << "  Minimal characteristic length in a cell (min dx): " << physicalModel->charLengthMin
      << "\n";
  log << "  ZERO depth: " << Constants::ZERO_DEPTH << "\n";
  utils::printDelimitator(log);
}

std::vector<SetupChecks::RunFile> Domain::inputFiles(const std::string& dataFileName) const {
  std::vector<SetupChecks::RunFile> inputs = {
      {"data file", dataFileName},
      {"nodes file", nodesFile},
      {"cells file", cellsFile},
      {"interfaces file", interfacesFile},
      {"initial-conditions file", initialConditionsFile},
  };
  if (hasFriction) {
    inputs.push_back({"friction file", frictionFile});
  }
  if (hasFixedBedLevel) {
    inputs.push_back({"fixed bed level file", fixedBedLevelFile});
  }
  if (hasSedimentsLevel) {
    inputs.push_back({"sediment level file", sedimentLevelFile});
  }
  if (hasGauges) {
    inputs.push_back({"gauge positions file", gaugePositionsFile});
  }
  if (hasPictures) {
    inputs.push_back({"picture times file", pictureTimesFile});
  }
  if (hasSections) {
    inputs.push_back({"sections file", sectionsFile});
  }
  // What was typed at the interface builder's prompts, when it ran.
  for (const auto& [role, name] : myInputFiles) {
    inputs.push_back({role, name});
  }
  if (physicalModel != nullptr) {
    std::set<std::string> seriesNamed;
    for (const std::string& series : physicalModel->seriesFiles) {
      if (seriesNamed.insert(series).second) {
        inputs.push_back({"time-series file", series, "(named in " + interfacesFile + ")"});
      }
    }
  }
  return inputs;
}

void Domain::checkResultFiles(const std::string& dataFileName) const {
  using SetupChecks::RunFile;
  std::vector<RunFile> inputs = inputFiles(dataFileName);
  inputs.insert(inputs.begin() + 1, RunFile{"run log", RunLog::kName});

  std::vector<RunFile> results;
  if (hasGauges) {
    results.push_back(
        {"gauge results file", gaugeOutput->resultsPath, "(named in " + gaugePositionsFile + ")"});
  }
  if (hasSections) {
    results.push_back(
        {"section results file", sectionOutput->resultsName, "(named in " + sectionsFile + ")"});
  }
  results.push_back({"envelope file", Globals::g_outputPath + "enveloppe.txt"});
  if (hasPictures) {
    for (std::size_t i = 0; i < pictureOutput->pictureNames.size(); ++i) {
      std::ostringstream note;
      note << "of time " << std::setprecision(12) << pictureOutput->pictureTimes[i] << " (named in "
           << pictureTimesFile << ")";
      results.push_back({"picture file", pictureOutput->pictureNames[i], note.str()});
    }
  }
  SetupChecks::checkResultFiles(inputs, results);
}

Domain::~Domain() {
  delete physicalModel;
  if (hasPictures) {
    delete pictureOutput;
  }
  if (hasGauges) {
    delete gaugeOutput;
  }
  if (hasSections) {
    delete sectionOutput;
  }
  delete[] envelopeBuffer;
}

void Domain::read_data_file_JSON(std::ifstream& stream) {
  nlohmann::json root;
  stream >> root;
  read_data_file_JSON(root);
}

void Domain::read_data_file_JSON(const nlohmann::json& root) {
  simulationName = root.at("name").get<std::string>();
  startTime = root.at("t0").get<double>();
  endTime = root.at("tend").get<double>();
  cflNumber = root.at("CFL").get<double>();

  const nlohmann::json& mesh = root.at("mesh");
  nodesFile = mesh.at("nodes").get<std::string>();
  cellsFile = mesh.at("cells").get<std::string>();
  interfacesFile = mesh.at("edges").get<std::string>();

  const nlohmann::json& model = root.at("model");
  modelCode = model.at("name").get<std::string>();
  const std::string scheme = model.at("flux scheme").get<std::string>();
  if (scheme == "LHLLC") {
    fluxScheme = 1;
  } else if (scheme == "Roe") {
    fluxScheme = 2;
  }

  const nlohmann::json& conditions = model.at("conditions");
  initialConditionsFile = conditions.at("initial conditions").get<std::string>();
  if (conditions.contains("fixed bed level file")) {
    hasFixedBedLevel = true;
    fixedBedLevelFile = conditions.at("fixed bed level file").get<std::string>();
  }
  if (conditions.contains("friction")) {
    hasFriction = true;
    frictionFile = conditions.at("friction").get<std::string>();
  }
  if (modelCode == "Brennock" && conditions.contains("initial sediments level")) {
    hasSedimentsLevel = true;
    sedimentLevelFile = conditions.at("initial sediments level").get<std::string>();
  }
  if (modelCode == "Brennock") {
    const nlohmann::json& parameters = model.at("parameters");
    Globals_Sed::g_d50 = parameters.at("sediments mean grain diameter").get<double>();
    Globals_Sed::g_sedimentsDensity = parameters.at("sediments density").get<double>();
    Globals_Sed::g_sedimentsManning = parameters.at("sediments friction coefficient").get<double>();
    Globals_Sed::g_sedimentsPorosity = parameters.at("sediments porosity").get<double>();
  }

  const nlohmann::json& output = root.at("output");
  Globals::g_outputPath = output.at("folder").get<std::string>();
  envelopeInterval = output.at("time step enveloppe of results").get<double>();
  if (output.contains("snapshots of flow")) {
    hasPictures = true;
    pictureTimesFile = output.at("snapshots of flow").get<std::string>();
  }
  if (output.contains("gauges")) {
    hasGauges = true;
    gaugePositionsFile = output.at("gauges").get<std::string>();
  }
  if (output.contains("discharges")) {
    hasSections = true;
    sectionsFile = output.at("discharges").get<std::string>();
  }
}

std::ifstream Domain::OpenFile(std::string path) {
  Globals::spyFile << "   Opening File " << path << std::endl;
  std::ifstream in(path);
  if (in.fail() || utils::isDirectory(path)) {
    utils::stopRun("   The file " + path + " couldn't be opened!\n");
  }
  return in;
}

void Domain::readNodes(std::string path) {
  std::ifstream in = OpenFile(path);
  const int count = utils::readCount(in, path, "nodes", 3);
  // The coordinates, each read whole, are kept as they arrive (an input of unknown size cannot
  // tell in advance how many there are); the node array is made once all of them are read.
  std::vector<std::array<double, 3>> read;
  read.reserve(utils::firstRoom(in, count));
  for (int i = 0; i < count; ++i) {
    std::array<double, 3> xyz{};
    for (double& v : xyz) {
      std::string seen;
      if (!utils::readDouble(in, v, seen)) {
        utils::stopRun("Error: " + path + ", node " + std::to_string(i) +
                       ": expected three coordinates x y z, " + seen +
                       " (nodes are counted from 0)\n");
      }
    }
    read.push_back(xyz);
  }
  physicalModel->nNodes = count;
  physicalModel->nodes = new MeshNode[static_cast<std::size_t>(count)];
  for (int i = 0; i < count; ++i) {
    // zb stays as the node was built
    const auto& p = read[static_cast<std::size_t>(i)];
    physicalModel->nodes[i].SetNode(p[0], p[1], p[2]);
  }
  in.close();
}

void Domain::readCellsGeometry(std::string path) {
  std::ifstream in = OpenFile(path);
  const int count = utils::readCount(in, path, "cells", 4);
  physicalModel->nCells = count;
  // Left null for an input of unknown size: buildCells then grows the array as cells arrive.
  physicalModel->cells = utils::roomKnown(in, count)
                             ? new ComputationalCell*[static_cast<std::size_t>(count)]()
                             : nullptr;
  physicalModel->inputName = path;
  physicalModel->buildCells(in);
  in.close();
  for (int j = 0; j < physicalModel->nCells; ++j) {
    MeshChecks::checkConvex(*physicalModel->cells[j], physicalModel->nodes, path, j);
  }
  MeshChecks::checkCellsOnce(*physicalModel, path);
}

int Domain::readInterfaces(std::string path) {
  std::ifstream in(path);
  if (in.fail() || utils::isDirectory(path)) {
    std::cout << "  No file " << path << " available for input.\n";
    std::cout << "  Do you want to create it? [y/n] ";
    std::string answer;
    std::cin >> answer;
    if (answer == "n") {
      utils::stopRun("Cannot read " + path + " for input.\n");
    }
    std::cout << "Launching Lattrix...\n";
    // The builder attaches only the boundary codes that the run's model builds.
    const int changed = lattrix(path, modelCode == "Brennock" ? SWE_Exner::codes() : SWE::codes());
    std::cout << "Lattrix correctly executed!\n";
    if (changed != 0) {
      return 1;
    }
    in.clear();
    in.open(path);
    if (in.fail() || utils::isDirectory(path)) {
      utils::stopRun("Error: the interfaces file " + path +
                     " cannot be opened, also after it was built\n");
    }
  }

  // Cells listed clockwise are checked only now that the interfaces file is there: when the
  // interface builder runs, it reverses them itself and the run stops for a relaunch.
  for (int j = 0; j < physicalModel->nCells; ++j) {
    MeshChecks::checkCounterClockwise(*physicalModel->cells[j], cellsFile, j);
  }

  const int count = utils::readCount(in, path, "interface records", 5);
  // Room for every record, or for an input of unknown size a first part of them: the array then
  // grows as records arrive, `nInterfaces` being its length meanwhile.
  const std::size_t room = utils::firstRoom(in, count);
  physicalModel->nInterfaces = static_cast<int>(room);
  physicalModel->interfaces = new GenericInterface*[room]();
  physicalModel->inputName = path;
  std::vector<MeshChecks::EdgeKey> edges;
  edges.reserve(room);
  int roeRecords = 0;
  for (int k = 0; k < count; ++k) {
    if (k == physicalModel->nInterfaces) {
      ModelHelpers::growSlots(physicalModel->interfaces, physicalModel->nInterfaces, count);
    }
    int left = 0;
    int rightOrCode = 0;
    int node1 = 0;
    int node2 = 0;
    int code = 0;
    std::string seen;
    if (!utils::readInteger(in, left, seen) || !utils::readInteger(in, rightOrCode, seen) ||
        !utils::readInteger(in, node1, seen) || !utils::readInteger(in, node2, seen) ||
        !utils::readInteger(in, code, seen)) {
      utils::stopRun(recordPrefix(path, k) +
                     "expected five integers (first cell, second cell or boundary code, first "
                     "node, second node, code), " +
                     seen + " (records are counted from 0)\n");
    }
    const bool interiorFlux = code == 1 || (code == -1 && fluxScheme == 1);
    MeshChecks::checkRecordIndices(*physicalModel, path, k, left, rightOrCode, node1, node2, code,
                                   interiorFlux);
    MeshChecks::checkRecordEdge(*physicalModel, path, k, left, rightOrCode, node1, node2, edges);
    if (code == 2 || (code == -1 && fluxScheme == 2)) {
      ++roeRecords;
    }
    physicalModel->buildInterface(fluxScheme, k, left, rightOrCode, physicalModel->nodes[node1],
                                  physicalModel->nodes[node2], code, in);
  }
  in.close();
  MeshChecks::checkEdgesOnce(path, edges);

  if (modelCode == "Tarnwick" && (fluxScheme == 2 || roeRecords > 0)) {
    std::string lost;
    if (roeRecords == 1) {
      lost = ", so 1 interior record has no flux";
    } else if (roeRecords > 1) {
      lost = ", so " + std::to_string(roeRecords) + " interior records have no flux";
    }
    utils::stopRun("Error: " + path +
                   ": the flux scheme Roe (scheme 2) is not available in the shallow-water "
                   "model" +
                   lost +
                   "; choose \"LHLLC\" as flux scheme in the data file (or code 1 in the "
                   "interfaces file)\n");
  }
  MeshChecks::checkEveryCellEdgeHasRecord(*physicalModel, path, edges);
  return 0;
}

namespace {

// "cell 12 (centre 35, 5)": a cell's index and the x and y of its centre.
std::string cellText(const PhysicalModel& model, int cell) {
  const MeshNode& c = model.cells[cell]->center;
  std::ostringstream s;
  s << "cell " << cell << " (centre " << c.x << ", " << c.y << ")";
  return s.str();
}

// Stops the run when the last time-step search met a cell whose state is NaN or infinite: the
// lowest such cell is named, whatever the number of threads. `steps` flow steps were made.
void stopOnNonFiniteState(PhysicalModel& model, long long steps, bool sediment) {
  const int cell = model.nonFiniteCell;
  if (cell < 0) {
    return;
  }
  const HydraulicVariableSWE& U = model.cells[cell]->UVal();
  std::ostringstream s;
  s << "Error: the flow state is not finite at t = " << Globals::t << " s ";
  if (steps > 0) {
    s << "after step " << steps;
  } else {
    s << "(initial state)";
  }
  s << ": " << cellText(model, cell) << " has h = " << U.h << ", qx = " << U.qx
    << ", qy = " << U.qy;
  if (sediment) {
    s << ", hs = " << U.hs;
  }
  s << "\n";
  Globals::spyFile << "Simulation stopped at t = " << Globals::t << " s\n" << s.str();
  utils::stopRun(s.str());
}

// Warns, on the error stream and in the run log, when the run ended before some picture times
// of `timesFile`: those pictures are not written. The times are used in file order, so the
// first not reached and every one after it are missing.
void warnPicturesNotTaken(const CPicture& pictures, const std::string& timesFile) {
  const int missing = pictures.pictureCount - pictures.nextPicture;
  if (missing <= 0) {
    return;
  }
  std::ostringstream s;
  s << std::setprecision(12) << "Warning: " << missing << " picture time"
    << (missing == 1 ? "" : "s") << " of " << timesFile << (missing == 1 ? " was" : " were")
    << " not reached: the run ended at " << Globals::t << " s; "
    << (missing == 1 ? "it" : "the first") << " is "
    << pictures.pictureTimes[static_cast<std::size_t>(pictures.nextPicture)] << " s\n";
  std::cerr << s.str() << std::flush;
  Globals::spyFile << s.str();
}

} // namespace

void Domain::Update() {
  int pass = 0;
  long long steps = 0; // flow steps made
  const bool sediment = dynamic_cast<SWE_Exner*>(physicalModel) != nullptr;
  Globals::t = startTime;
  printTime(Globals::t, 8, 3);
  Globals::dt = physicalModel->dtMin() * cflNumber;
  stopOnNonFiniteState(*physicalModel, steps, sediment);

  // The launches of one pass, in the order gauges, pictures, sections; the envelope follows.
  const auto launchDueMeasures = [this]() {
    if (hasGauges && gaugeOutput->CheckTime(Globals::t)) {
      gaugeOutput->WriteMeasure();
    }
    // Every picture whose time has come is written, in file order: when the picture times are
    // closer together than the step, several files of one pass hold its state.
    while (hasPictures && pictureOutput->CheckTime(Globals::t, timeTolerance)) {
      pictureOutput->WriteMeasure(physicalModel);
    }
    if (hasSections && sectionOutput->CheckTime(Globals::t)) {
      sectionOutput->WriteMeasure();
    }
  };
  const auto launchEnvelope = [this]() {
    if (Thread::state_Umax.load() >= 0 && Thread::Umax.joinable()) {
      Thread::Umax.join();
    }
    nextEnvelopeTime = nextEnvelopeTime + envelopeInterval;
    Thread::state_Umax.store(1);
    Mutex::Umax.acquire();
    Thread::Umax = std::thread(&Domain::Write_Umax, this);
  };

  while (endTime > Globals::t) {
    launchDueMeasures();
    if (Globals::t > nextEnvelopeTime) {
      launchEnvelope();
    }

    ++pass;
    if (pass > 10) {
      pass = 0;
      eraseTime(8);
      printTime(Globals::t, 8, 3);
    }

    // A step at or below the tolerance (or NaN), or one too small to change the time at its
    // magnitude, would never bring the run to its end.
    if (!(Globals::dt > timeTolerance) || Globals::t + Globals::dt == Globals::t) {
      const int cell = physicalModel->minDtCell;
      std::ostringstream why;
      why << "Simulation stopped at t = " << Globals::t << " s in step " << steps + 1 << "\n";
      why << "Too small dt! dt = " << Globals::dt << " s";
      if (Globals::dt > timeTolerance) {
        why << ", which no longer advances the time";
      }
      why << ", set by " << (cell >= 0 ? cellText(*physicalModel, cell) : "no wet cell") << "\n";
      Globals::spyFile << why.str();
      utils::stopRun("dt too small!\n" + why.str());
    }

    // The cells advance by the current step; the time follows them by that same step.
    const double step = Globals::dt;
    const double stable = physicalModel->computeFlowStep();
    ++steps;
    Globals::t = Globals::t + step;
    Globals::dt = stable * cflNumber;
    stopOnNonFiniteState(*physicalModel, steps, sediment);
  }

  // The final state: what is due at the end time is launched as in one more pass (every picture
  // still due among them), and the envelope is rewritten once any step was made, so that it
  // holds the largest depths of the whole run and not only those up to its last launch.
  launchDueMeasures();
  if (steps > 0) {
    launchEnvelope();
  }

  std::pair<std::atomic<int>*, std::thread*> writers[] = {
      {&Thread::state_gauge, &Thread::gauge},
      {&Thread::state_picture, &Thread::picture},
      {&Thread::state_monitorSection, &Thread::monitorSection},
      {&Thread::state_Umax, &Thread::Umax},
      {&Thread::state_conservation, &Thread::conservation},
  };
  for (auto& [state, writer] : writers) {
    if (state->load() >= 0 && writer->joinable()) {
      writer->join();
    }
  }
  eraseTime(8);
  if (hasPictures) {
    warnPicturesNotTaken(*pictureOutput, pictureTimesFile);
  }
}

void Domain::printTime(double seconds, int width, int precision) {
  std::cout << std::setw(width) << std::fixed << std::setprecision(precision) << seconds
            << std::flush;
}

void Domain::eraseTime(int /*width*/) { std::cout << "\r"; }

ComputationalCell* Domain::CellWithPoint(double x, double y, double /*z*/) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    return nullptr;
  }
  for (int i = 0; i < physicalModel->nCells; ++i) {
    ComputationalCell* cell = physicalModel->cells[i];
    const int n = cell->nNodes;
    const MeshNode& centre = cell->center;
    for (int j = 0; j < n; ++j) {
      const MeshNode& node = *cell->nodes[j];
      const MeshNode& next = *cell->nodes[j + 1 < n ? j + 1 : 0];
      // A flat triangle (centre on the line of the edge) holds no point.
      if ((node.x - centre.x) * (next.y - centre.y) == (next.x - centre.x) * (node.y - centre.y)) {
        continue;
      }
      const double ax = centre.x - x;
      const double ay = centre.y - y;
      const double bx = node.x - x;
      const double by = node.y - y;
      const double dx = next.x - x;
      const double dy = next.y - y;
      // Side by side of the point: each pair of products compares as in a cross product, and
      // a side shared by two triangles compares the same two products the other way round, so
      // a point on it is never lost to rounding by both.
      const double l1 = ax * by;
      const double r1 = bx * ay;
      const double l2 = bx * dy;
      const double r2 = dx * by;
      const double l3 = dx * ay;
      const double r3 = ax * dy;
      const bool left = l1 > r1 || l2 > r2 || l3 > r3;
      const bool right = l1 < r1 || l2 < r2 || l3 < r3;
      if (!(left && right)) {
        return cell;
      }
    }
  }
  return nullptr;
}

void Domain::Write_Umax() {
  const int nCells = physicalModel->nCells;
  for (int i = 0; i < nCells; ++i) {
    envelopeBuffer[i] = physicalModel->cells[i]->maxRecord.h;
  }
  Mutex::Umax.release();

  // Replaced whole: a run stopped while the file is rewritten keeps the previous envelope. The
  // third column is the cell's fixed bed level, which does not change during the run.
  const std::string name = Globals::g_outputPath + "enveloppe.txt";
  const bool written = ModelHelpers::writeWholeFile(name, [this, nCells](std::ostream& out) {
    for (int i = 0; i < nCells; ++i) {
      const ComputationalCell* cell = physicalModel->cells[i];
      ModelHelpers::writeCoordinatesAndBed(out, cell->center, cell->zbr);
      out << envelopeBuffer[i] << "\n";
    }
  });
  // Envelope writers run one after the other (each launch joins the previous one).
  if (!written && !envelopeFailureReported) {
    envelopeFailureReported = true;
    std::cerr << "Error: cannot write envelope file " << name << std::endl;
    ModelHelpers::outputWriteFailed().store(true);
  }
  Thread::state_Umax.store(0);
}
