/*
 * Tests the start-up steps. parseInputs takes the data file name from the argument after -f, or
 * prompts on standard output and reads a line from standard input, and sets
 * Globals::displayMessage from -nodisplay. writeBanner writes the full banner to the spy log and
 * only the welcome line to the console. wholeSeconds and timingLine format the closing timing
 * message. The tests swap the buffers of std::cin and std::cout for string streams and put them
 * back, along with the global flag, before checking.
 */
#include "solver/Globals.hpp"
#include "solver/StartUp.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds argc and argv as main would receive them, with the program name first. program is static,
// so its pointer stays valid after the call.
InputParser parserOf(std::vector<std::string> args) {
  std::vector<char*> argv;
  static std::string program = "tarnwick";
  argv.push_back(program.data());
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  int argc = static_cast<int>(argv.size());
  return InputParser(argc, argv.data());
}

struct ParseCase {
  const char* description;
  std::vector<std::string> args;
  std::string typed;
  std::string dataFile;
  bool display;
  bool prompted;
};

TEST(StartUp, ParseInputs) {
  const std::string longName(80, 'x');
  // When -f is the last argument, the program prompts. When -f is followed by -nodisplay, that
  // word becomes the file name and also turns display off. A typed name is read whole, with or
  // without its newline. Input that ends at the prompt leaves the name empty.
  const ParseCase cases[] = {
      {"-f given", {"-f", "run.json"}, "", "run.json", true, false},
      {"-f last: prompt", {"-f"}, "typed.json\n", "typed.json", true, true},
      {"no -f: prompt", {"-nodisplay"}, "typed.json", "typed.json", false, true},
      {"-f followed by -nodisplay", {"-f", "-nodisplay"}, "", "-nodisplay", false, false},
      {"long typed name read whole", {}, longName + "\n", longName, true, true},
      {"input ended at the prompt", {}, "", "", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    std::istringstream input(c.typed);
    std::ostringstream console;
    auto* oldIn = std::cin.rdbuf(input.rdbuf());
    auto* oldOut = std::cout.rdbuf(console.rdbuf());
    parseInputs(parserOf(c.args));
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    // Reading past the end of the typed text sets the end and fail flags on std::cin, and they
    // would carry into the next case.
    std::cin.clear();
    EXPECT_EQ(dataFile, c.dataFile);
    EXPECT_EQ(Globals::displayMessage, c.display);
    EXPECT_EQ(console.str(), c.prompted ? "Please provide the input data file name: \n" : "");
  }
  // Puts the global back to its default for later tests.
  Globals::displayMessage = true;
}

TEST(StartUp, BannerGoesToTheLogAndOnlyTheWelcomeLineToTheConsole) {
  testsupport::ScratchDir dir;
  Globals::displayMessage = true;
  std::ostringstream console;
  auto* old = std::cout.rdbuf(console.rdbuf());
  Globals::spyFile.open(dir.file("log.txt"));
  writeBanner();
  Globals::spyFile.close();
  std::cout.rdbuf(old);
  // With display on, the console receives only the welcome line and the log receives the whole
  // banner between delimiters.
  EXPECT_EQ(console.str(), "Welcome to Tarnwick Sed! This will be the new sediment version\n");
  const std::string delimiter = "=================================================\n";
  const std::string expected =
      delimiter + "Welcome to Tarnwick Sed! This will be the new sediment version\n" + delimiter +
      "Originally created by:\n    The Tarnwick team (2026)\n" +
      "Contributors:\n    Contributor A (2026)\n    Contributor B (2026)\n" +
      "    Contributor C (2026)\n    Contributor D (2026)\n" +
      "    Contributor E (2026)\n    Contributor F (2026)\n" + "    Contributor G (2026)\n" +
      delimiter;
  EXPECT_EQ(dir.read("log.txt"), expected);
}

TEST(StartUp, TimingLineWritesTheWholeSimulatedSeconds) {
  struct Case {
    double seconds;
    const char* whole;
  };
  // Whole seconds are truncated toward zero: -0.5 gives "0" with no minus sign and -19.9 gives
  // "-19". The expected strings require values past 2147483647, including -3e9 and 1e20 with its
  // 21 digits, to be written in full.
  const Case cases[] = {
      {40.0, "40"},
      {100.4, "100"},
      {0.0, "0"},
      {0.99, "0"},
      {-0.5, "0"}, // truncated toward zero, without a sign
      {-19.9, "-19"},
      {2147483647.9, "2147483647"},
      {2147483648.0, "2147483648"}, // beyond a 32-bit integer
      {3033116569.75, "3033116569"},
      {-3e9, "-3000000000"},
      {1e17, "100000000000000000"},
      {1e20, "100000000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole);
    EXPECT_EQ(wholeSeconds(c.seconds), c.whole);
    // The first argument is the wall-clock seconds, written as given, and the second is the
    // simulated time through wholeSeconds.
    EXPECT_EQ(timingLine(7, c.seconds), std::string("Total execution time: 7 sec. for ") + c.whole +
                                            " sec. of simulation.\n");
  }
}

} // namespace
