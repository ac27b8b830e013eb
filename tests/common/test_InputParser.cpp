/*
 * Tests that InputParser finds command-line options only by exact token. The helper parse builds
 * an argv of a fixed program name followed by the given tokens. Each table row is checked with
 * both getCmdOption and cmdOptionExists.
 */
#include "common/InputParser.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The argv pointers point into `program`, which is static, and into `args`, a by-value parameter;
// both live while the parser is built.
InputParser parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  static std::string program = "tarnwick";
  argv.push_back(program.data());
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  int argc = static_cast<int>(argv.size());
  return InputParser(argc, argv.data());
}

// One table row: the option looked up, the value getCmdOption must return ("" when there is none),
// and whether cmdOptionExists must report the option.
struct OptionCase {
  const char* description;
  std::vector<std::string> args;
  std::string option;
  std::string value;
  bool exists;
};

TEST(InputParser, OptionsAreMatchedExactly) {
  const OptionCase cases[] = {
      {"value after the option", {"-f", "run.json"}, "-f", "run.json", true},
      {"option as last token", {"-nodisplay", "-f"}, "-f", "", true},
      {"no option at all", {"run.json"}, "-f", "", false},
      {"another option follows", {"-f", "-nodisplay"}, "-f", "-nodisplay", true},
      {"upper-case F is not -f", {"-F", "run.json"}, "-f", "", false},
      {"doubled dash is not -f", {"--f", "run.json"}, "-f", "", false},
      {"first occurrence wins", {"-f", "a.json", "-f", "b.json"}, "-f", "a.json", true},
      {"switch without value", {"-nodisplay"}, "-nodisplay", "", true},
      {"no arguments", {}, "-nodisplay", "", false},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the row's description to any failure inside this iteration.
    SCOPED_TRACE(c.description);
    const InputParser parser = parse(c.args);
    EXPECT_EQ(parser.getCmdOption(c.option), c.value);
    EXPECT_EQ(parser.cmdOptionExists(c.option), c.exists);
  }
}

TEST(InputParser, TokensAreCopiedWhole) {
  const InputParser parser = parse({"-f", "a path with blanks/run.json"});
  EXPECT_EQ(parser.getCmdOption("-f"), "a path with blanks/run.json");
}

} // namespace
