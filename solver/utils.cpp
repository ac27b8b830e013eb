#include "solver/utils.hpp"

#include "solver/Globals.hpp"

#include <charconv>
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

std::string whatWasRead(std::istream& in) {
  if (in.eof()) {
    return "the file ends";
  }
  in.clear();
  std::string token;
  in >> token;
  return "read \"" + token + "\"";
}

bool readInteger(std::istream& in, int& value, std::string& seen) {
  std::string token;
  if (!(in >> token)) {
    seen = "the file ends";
    return false;
  }
  const char* first = token.data();
  const char* last = first + token.size();
  if (token.size() > 1 && token[0] == '+' && token[1] != '-') {
    ++first;
  }
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) {
    seen = "read \"" + token + "\"";
    return false;
  }
  return true;
}

int readCount(std::istream& in, const std::string& fileName, const std::string& what, int tokens) {
  int count = 0;
  std::string seen;
  if (!readInteger(in, count, seen)) {
    stopRun("Error: " + fileName + ": expected the number of " + what + " first, " + seen + "\n");
  }
  if (count < 0) {
    stopRun("Error: " + fileName + ": the number of " + what + " is " + std::to_string(count) +
            "; a count cannot be negative\n");
  }
  checkCountFits(in, fileName, "the number of " + what, count, tokens);
  return count;
}

int readNonNegative(std::istream& in, const std::string& file, const std::string& record,
                    const std::string& what, const std::string& note) {
  const int n = readToken<int>(in, file, record, what, note);
  if (n < 0) {
    stopRun("Error: " + file + ", " + record + ": " + what + " " + std::to_string(n) +
            " is negative" + note + "\n");
  }
  return n;
}

} // namespace utils
