#include "solver/utils.hpp"

#include "solver/Globals.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <locale.h>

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
  return "read " + utils::quoted(token);
}

namespace {

// White space as the "C" locale classifies it: blank, tab, line feed, vertical tab, form feed,
// carriage return.
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads the next whitespace-delimited token into `token`, as `in >> token` does in the "C"
// locale and with the same stream states (eofbit when the token ends the input; failbit and
// eofbit when no token is left), but straight from the stream buffer: the string extractor looks
// its character classes up anew at every call, which costs more than the reading on a mesh file.
bool readWord(std::istream& in, std::string& token) {
  token.clear();
  const std::istream::sentry ready(in, true);
  if (!ready) {
    in.setstate(std::ios::failbit);
    return false;
  }
  std::streambuf* buffer = in.rdbuf();
  using Traits = std::streambuf::traits_type;
  int c = buffer->sgetc();
  while (c != Traits::eof() && isSpace(c)) {
    c = buffer->snextc();
  }
  while (c != Traits::eof() && !isSpace(c)) {
    token.push_back(Traits::to_char_type(c));
    c = buffer->snextc();
  }
  if (c == Traits::eof()) {
    in.setstate(token.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
  }
  return !token.empty();
}

} // namespace

bool readInteger(std::istream& in, int& value, std::string& seen) {
  thread_local std::string token;
  if (!readWord(in, token)) {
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
    seen = "read " + utils::quoted(token);
    return false;
  }
  return true;
}

namespace {

// The "C" numeric conventions (a point before the decimals), whatever the process's locale.
locale_t classicLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Whether `token` spells a decimal number in the characters stream input of a double takes:
// digits, a point, a sign and an exponent mark. Hexadecimal digits, "inf" and "nan", which
// strtod also reads, and a decimal comma fall outside.
bool decimalCharacters(const std::string& token) {
  return std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
  });
}

} // namespace

bool readDouble(std::istream& in, double& value, std::string& seen) {
  thread_local std::string token;
  if (!readWord(in, token)) {
    seen = "the file ends";
    return false;
  }
  if (decimalCharacters(token)) {
    // Stream input of a double gathers these same characters and converts them with strtod in
    // the "C" locale, so a token read whole has the same value.
    const char* first = token.c_str();
    char* end = nullptr;
    const double v = strtod_l(first, &end, classicLocale());
    if (end == first + token.size()) {
      if (std::isfinite(v)) {
        value = v;
        return true;
      }
      seen = "read " + utils::quoted(token) + ", which is too large to be held as a number";
      return false;
    }
  }
  seen = "read " + utils::quoted(token);
  return false;
}

bool roomKnown(std::istream& in, long long count) {
  if (count <= kCountReadFirst || in.eof()) {
    return true;
  }
  const bool seekable = in.tellg() != std::istream::pos_type(-1);
  in.clear(in.rdstate() & ~std::ios::failbit);
  return seekable;
}

std::size_t firstRoom(std::istream& in, long long count) {
  if (count <= 0) {
    return 0;
  }
  if (roomKnown(in, count)) {
    return static_cast<std::size_t>(count);
  }
  return static_cast<std::size_t>(std::min<long long>(count, kFirstRoom));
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

std::string outOfRange(int index, int count, const std::string& none) {
  if (count <= 0) {
    return std::to_string(index) + " does not exist: " + none;
  }
  return std::to_string(index) + " is out of range (0.." + std::to_string(count - 1) + ")";
}

} // namespace utils
