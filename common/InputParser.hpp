#pragma once

#include <string>
#include <vector>

/// Command-line tokens after the program name, each copied whole and kept in order.
/// Options are compared exactly (case-sensitive, no prefix matching).
class InputParser {
public:
  InputParser(int& argc, char** argv);

  /// The token that follows the first token equal to `option`, whatever it is (even another
  /// option); an empty string when the option is absent or is the last token.
  const std::string& getCmdOption(const std::string& option) const;

  /// Whether any token equals `option`.
  bool cmdOptionExists(const std::string& option) const;

private:
  std::vector<std::string> tokens;
};
