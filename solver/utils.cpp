#include "solver/utils.hpp"

#include "solver/Globals.hpp"

#include <cstdio>
#include <iostream>

namespace utils {

std::string removeExtension(const std::string& path) {
  const auto pos = path.find_last_of('.');
  if (pos == std::string::npos) {
    return path;
  }
  return path.substr(0, pos);
}

std::string getExtension(const std::string& path) {
  const auto pos = path.find_last_of('.');
  if (pos == std::string::npos) {
    return "";
  }
  return path.substr(pos + 1);
}

bool renameOldFile(const std::string& path) {
  const std::string target = removeExtension(path) + "_old." + getExtension(path);
  return std::rename(path.c_str(), target.c_str()) == 0;
}

void WriteAndDisplay(std::ofstream& log, const std::string& text) {
  if (Globals::displayMessage) {
    std::cout << text;
    std::cout.flush();
  }
  log << text;
}

void printDelimitator(std::ofstream& log) {
  log << "=================================================" << std::endl;
}

} // namespace utils
