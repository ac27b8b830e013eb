#include "solver/reader.hpp"

#include "common/utils.hpp"
#include "solver/Globals.hpp"

#include <iostream>
#include <sstream>
#include <utility>

namespace utils {

namespace {

using json = nlohmann::json;

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string parseDetail(const json::exception& e) {
  std::string text = e.what();
  const auto tagEnd = text.find("] ");
  if (text.rfind("[json.exception.", 0) == 0 && tagEnd != std::string::npos) {
    text.erase(0, tagEnd + 2);
  }
  return text;
}

std::string asText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

ReaderException outOfRange(const std::string& key, double value, const std::string& expected) {
  return ReaderException("Error: The key '" + key + "' in data file must be " + expected +
                             ", not " + asText(value) + ".\n",
                         3, key);
}

} // namespace

Reader::Reader(std::string path) : fileName(std::move(path)) {
  inputFile = utils::open_input_file(fileName);
}

Reader::~Reader() { close(inputFile); }

void Reader::close(std::ifstream& stream) {
  if (stream.is_open()) {
    stream.close();
  }
}

bool Reader::CheckDataFileValidity() {
  json root;
  try {
    inputFile >> root;
  } catch (const json::exception& e) {
    const std::string message =
        "Error: the data file " + fileName + " is not valid JSON: " + parseDetail(e) + "\n";
    Globals::spyFile << message;
    utils::stopRun(message);
  }

  try {
    validateKey<std::string>(root, "name");
    validateKey<double>(root, "t0");
    validateKey<double>(root, "tend");
    validateKey<double>(root, "CFL");

    validateKey<json>(root, "mesh");
    const json& mesh = root.at("mesh");
    validateKey<std::string>(mesh, "nodes");
    validateKey<std::string>(mesh, "cells");
    validateKey<std::string>(mesh, "edges");

    validateKey<json>(root, "model");
    const json& model = root.at("model");
    validateKey<std::string>(model, "name");
    validateKey<std::string>(model, "flux scheme");
    validateKey<json>(model, "conditions");
    const json& conditions = model.at("conditions");
    validateKey<std::string>(conditions, "initial conditions");
    for (const char* optional : {"fixed bed level file", "friction", "initial sediments level"}) {
      if (conditions.contains(optional)) {
        validateKey<std::string>(conditions, optional);
      }
    }

    if (model.at("name").get<std::string>() == "Brennock") {
      validateKey<json>(model, "parameters");
      const json& parameters = model.at("parameters");
      const std::string d50Key = "sediments mean grain diameter";
      validateKey<double>(parameters, d50Key);
      const double d50 = parameters.at(d50Key).get<double>();
      if (!(d50 > 0.0)) {
        throw outOfRange(d50Key, d50, "a grain diameter greater than 0 (m)");
      }
      const std::string densityKey = "sediments density";
      validateKey<double>(parameters, densityKey);
      const double density = parameters.at(densityKey).get<double>();
      if (!(density > 1.0)) {
        throw outOfRange(densityKey, density, "greater than 1 (density relative to water)");
      }
      validateKey<double>(parameters, "sediments friction coefficient");
      const std::string porosityKey = "sediments porosity";
      validateKey<double>(parameters, porosityKey);
      const double porosity = parameters.at(porosityKey).get<double>();
      if (!(porosity >= 0.0 && porosity < 1.0)) {
        throw outOfRange(porosityKey, porosity, "at least 0 and below 1");
      }
    }

    if (root.contains("extensions")) {
      validateKey<json>(root, "extensions");
    }

    validateKey<json>(root, "output");
    const json& output = root.at("output");
    validateKey<std::string>(output, "folder");
    validateKey<double>(output, "time step enveloppe of results");
    for (const char* optional : {"snapshots of flow", "gauges", "discharges"}) {
      if (output.contains(optional)) {
        validateKey<std::string>(output, optional);
      }
    }
  } catch (const ReaderException& e) {
    if (Globals::displayMessage) {
      std::cerr << e.message << std::endl;
    }
    Globals::spyFile << e.message << "\n";
    return false;
  }
  return true;
}

} // namespace utils
