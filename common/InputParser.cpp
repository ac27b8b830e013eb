/*
 * Copies the arguments after the program name and finds options by exact comparison, scanning
 * every token on each call.
 */
#include "common/InputParser.hpp"

#include <algorithm>

InputParser::InputParser(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    tokens.emplace_back(argv[i]);
  }
}

const std::string& InputParser::getCmdOption(const std::string& option) const {
  // Static, so the returned reference outlives the call.
  static const std::string empty_string;
  auto it = std::find(tokens.begin(), tokens.end(), option);
  if (it != tokens.end() && ++it != tokens.end()) {
    return *it;
  }
  return empty_string;
}

bool InputParser::cmdOptionExists(const std::string& option) const {
  return std::find(tokens.begin(), tokens.end(), option) != tokens.end();
}
