/*
 * End-to-end runs of the solver programs in scratch folders, driving them through their command
 * line, their prompts and their data, mesh and condition files, and checking exit status, standard
 * output, error stream, log and result files. Nearly every case starts from the same three-square
 * walled channel (writeChannel with shallowWaterData or sedimentData) and then changes one key or
 * one file, so that a single message or behaviour is isolated. runProgram launches the program
 * with the given arguments and typed input. The cases that need a standard input kept open at a
 * prompt, or a console that has gone, fork the program themselves. expectLog compares the log line
 * by line after the fixed banner.
 */
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using json = nlohmann::json;
using testsupport::RunResult;
using testsupport::ScratchDir;

// Three 10 m squares in a row on a flat bed, walled all round:
//   4----5----6----7
//   | 0  | 1  | 2  |
//   0----1----2----3
const char* kNodes = "8\n0 0 0\n10 0 0\n20 0 0\n30 0 0\n0 10 0\n10 10 0\n20 10 0\n30 10 0\n";
// One record per cell: its node count, then its node indices, counterclockwise as seen from above;
// cell 0 is nodes 0, 1, 5, 4.
const char* kCells = "3\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n";
// Records are first cell, second cell or boundary code, first node, second node, code. The two
// interior edges have cells 0|1 and 1|2 with code -1, and the eight outer sides repeat -5 as
// second cell and as code, so that, as the error case of test
// ABoundaryEdgeWithoutConditionStopsTheRun shows, none is an interior edge without a second cell.
const char* kEdges = "10\n"
                     "0 1 1 5 -1\n1 2 2 6 -1\n"
                     "0 -5 0 1 -5\n1 -5 1 2 -5\n2 -5 2 3 -5\n2 -5 3 7 -5\n"
                     "2 -5 7 6 -5\n1 -5 6 5 -5\n0 -5 5 4 -5\n0 -5 4 0 -5\n";
// The walls as a boundary-conditions file of the interface builder.
const char* kWalls = "8\n0 1 -5\n1 2 -5\n2 3 -5\n3 7 -5\n7 6 -5\n6 5 -5\n5 4 -5\n4 0 -5\n";
// Each cell starts at 1 0 0: the first value (level or depth, which agree on this flat bed at 0)
// and zero unit discharges, so each cell is 1 m deep and still.
const char* kStill = "1 0 0\n1 0 0\n1 0 0\n";

// The folder key is empty, so result files land in the scratch folder itself, and an envelope is
// written every 5 s. With the CFL of 0.9 the run to 40 s takes 28 passes (see stillStep).
json shallowWaterData() {
  return json::parse(R"({
    "name": "channel",
    "t0": 0,
    "tend": 40,
    "CFL": 0.9,
    "mesh": {"nodes": "nodes.txt", "cells": "cells.txt", "edges": "edges.txt"},
    "model": {"name": "Tarnwick", "flux scheme": "LHLLC",
              "conditions": {"initial conditions": "initial.txt"}},
    "output": {"folder": "", "time step enveloppe of results": 5}
  })");
}

// The four sediment parameters are chosen inside the ranges that the data-file check demands: a
// relative density above 1, a porosity in [0, 1) and a grain diameter above 0.
json sedimentData() {
  json j = shallowWaterData();
  j["model"]["name"] = "Brennock";
  j["model"]["conditions"]["initial sediments level"] = "hs.txt";
  j["model"]["parameters"] = {{"sediments mean grain diameter", 0.002},
                              {"sediments density", 2.65},
                              {"sediments friction coefficient", 0.03},
                              {"sediments porosity", 0.4}};
  return j;
}

// Writes the channel's files and `data` as data.json.
void writeChannel(const ScratchDir& dir, const json& data) {
  // The mesh and initial files are rewritten in each fresh folder; cases that need a different
  // file overwrite it after this call, which is why writeChannel comes first in them.
  dir.write("nodes.txt", kNodes);
  dir.write("cells.txt", kCells);
  dir.write("edges.txt", kEdges);
  dir.write("initial.txt", kStill);
  dir.write("data.json", data.dump(2));
}

// The serial program is the default executable, so only the cases that name another one run the
// parallel build.
RunResult run(const ScratchDir& dir, std::vector<std::string> args, const std::string& input = "",
              const char* exe = TARNWICK_SERIAL_EXE) {
  return testsupport::runProgram(exe, args, dir.path().string(), input);
}

// Splitting on '\n' drops nothing but the final newline, so a text ending in "\n\n" yields a last
// empty line; several log checks rely on that empty entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    out.push_back(line);
  }
  return out;
}

// The separator line of the log is 49 '=' characters; the report lists and the banner both use
// this same string.
const std::string kDelimiter(49, '=');
const std::vector<std::string> kBanner = {
    kDelimiter,
    "Welcome to Tarnwick Sed! This will be the new sediment version",
    kDelimiter,
    "Originally created by:",
    "    The Tarnwick team (2026)",
    "Contributors:",
    "    Contributor A (2026)",
    "    Contributor B (2026)",
    "    Contributor C (2026)",
    "    Contributor D (2026)",
    "    Contributor E (2026)",
    "    Contributor F (2026)",
    "    Contributor G (2026)",
    kDelimiter,
};

// The banner is copied first, so every expected log passed to expectLog must account for all 14
// banner lines before its own.
std::vector<std::string> withBanner(const std::vector<std::string>& rest) {
  std::vector<std::string> all = kBanner;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// Compares the run log line by line; a line given as "~<regex>" is matched as a pattern.
void expectLog(const std::string& log, const std::vector<std::string>& expected) {
  const std::vector<std::string> got = lines(log);
  for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
    SCOPED_TRACE("log line " + std::to_string(i + 1));
    const std::string g = i < got.size() ? got[i] : "<missing>";
    const std::string e = i < expected.size() ? expected[i] : "<none>";
    // rfind with position 0 only tests whether the expected line starts with '~'; the rest is then
    // a regex that must match the whole log line, not just a part of it.
    if (e.rfind("~", 0) == 0) {
      EXPECT_TRUE(std::regex_match(g, std::regex(e.substr(1)))) << g;
    } else {
      EXPECT_EQ(g, e);
    }
  }
}

// Stable step of still water 1 m deep in the channel's squares: characteristic length
// 2 A / P = 5 m over the celerity sqrt(g h), times the CFL number.
double stillStep(double cfl) { return 5.0 / (0.0 + std::sqrt(1.0 * 9.81)) * cfl; }

std::string fixed3(double t) {
  std::ostringstream s;
  s << std::setw(8) << std::fixed << std::setprecision(3) << t;
  return s.str();
}

// ---------------------------------------------------------------------------------------------
// Command line and prompt

TEST(Run, CommandLineAndPrompt) {
  // Each case runs in a fresh folder on the same valid channel, so only the command line and the
  // typed input differ; outStart is compared as a prefix of the standard output.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string outStart; // expected start of the standard output
    std::string err;
  };
  const std::string prompt = "Please provide the input data file name: \n";
  const std::string welcome = "Welcome to Tarnwick Sed! This will be the new sediment version\n";
  const std::string noName = "Error: no data file name: the standard input ended before one was "
                             "typed at the prompt (give it with -f <data file>)\n";
  // The cases show that only a lower-case -f takes the next token as the name, whatever that token
  // is, that a second -f is ignored, and that status 255 with the noName message follows when the
  // input ends at the prompt.
  const Case cases[] = {
      {"-f gives the data file", {"-f", "data.json"}, "", 0, welcome + "channel\n", ""},
      {"no -f: the name is asked for", {}, "data.json\n", 0, prompt + welcome, ""},
      {"-f as the last token: asked for", {"-f"}, "data.json\n", 0, prompt + welcome, ""},
      {"an upper-case F is not the option",
       {"-F", "x.json"},
       "data.json\n",
       0,
       prompt + welcome,
       ""},
      {"the token after the first -f wins",
       {"-f", "data.json", "-f", "x.json"},
       "",
       0,
       welcome,
       ""},
      {"-f followed by -nodisplay: that is the name, and the display is off",
       {"-f", "-nodisplay"},
       "",
       255,
       "",
       "Fatal error. Impossible to open file -nodisplay.\n"},
      {"-nodisplay: the prompt still shows",
       {"-nodisplay"},
       "data.json\n",
       0,
       prompt + "   0.000",
       ""},
      {"the input ends before a name is typed", {}, "", 255, prompt + welcome, noName},
      {"-f without a name, and the input ends before one is typed",
       {"-f"},
       "",
       255,
       prompt + welcome,
       noName},
  };
  // Under -nodisplay the prompt is still written, but the welcome line and the simulation name are
  // not, so the output goes straight from the prompt to the first time display.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeChannel(dir, shallowWaterData());
    const RunResult r = run(dir, c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
}

// The typed name is 75 characters long (70 letters and ".json"), and the run must open that copy
// of the data file.
TEST(Run, ALongTypedNameIsReadWhole) {
  ScratchDir dir;
  // The name has 70 'd' characters plus ".json"; only its full text opens the copy written below.
  const std::string name = std::string(70, 'd') + ".json";
  writeChannel(dir, shallowWaterData());
  dir.write(name, dir.read("data.json"));
  const RunResult r = run(dir, {"-nodisplay"}, name + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

// ---------------------------------------------------------------------------------------------
// Data-file check

TEST(Run, DataFileCheckStopsAtTheFirstBadKey) {
  // Each case makes one change to a valid data file, and the program must stop on it with exactly
  // one message, so each message string is the single expected error.
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::string message;
  };
  // The two lambdas build the exact texts of the two message families, for a key that is absent
  // and for a key whose JSON type is wrong.
  const auto missing = [](const std::string& key) {
    return "Error: The key '" + key + "' is missing from the data file or incorrectly spelled.\n";
  };
  const auto wrongType = [](const std::string& key, const std::string& expected,
                            const std::string& read) {
    return "Error: The key '" + key + "' in data file data.json must be " + expected + ", not " +
           read + ".\n";
  };
  // In the third case both tend and folder are wrong, yet only the missing tend is reported, since
  // the check stops at the first bad key it meets in its own order.
  const Case cases[] = {
      {"missing key", [](json& j) { j["mesh"].erase("cells"); }, missing("cells")},
      {"wrong type", [](json& j) { j["CFL"] = "0.9"; },
       wrongType("CFL", "a number", "the string \"0.9\"")},
      {"first in key order: tend before folder",
       [](json& j) {
         // The folder is set to a number, a type fault that must not be the one reported.
         j["output"]["folder"] = 1;
         j.erase("tend");
       },
       missing("tend")},
      {"an optional key of the wrong type", [](json& j) { j["output"]["gauges"] = 2; },
       wrongType("gauges", "a string", "the number 2")},
      {"sediment parameters are required for Brennock",
       [](json& j) { j["model"]["name"] = "Brennock"; }, missing("parameters")},
      {"a relative density of 1",
       [](json& j) {
         // The Brennock parameters are absent from shallowWaterData, so the density, porosity and
         // diameter cases start from sedimentData and change one value each.
         j = sedimentData();
         j["model"]["parameters"]["sediments density"] = 1;
       },
       "Error: The key 'sediments density' in data file data.json must be greater than 1 (density "
       "relative to water), not 1.\n"},
      {"a porosity of 1",
       [](json& j) {
         j = sedimentData();
         j["model"]["parameters"]["sediments porosity"] = 1;
       },
       "Error: The key 'sediments porosity' in data file data.json must be at least 0 and below 1, "
       "not "
       "1.\n"},
      {"a grain diameter of 0",
       [](json& j) {
         j = sedimentData();
         j["model"]["parameters"]["sediments mean grain diameter"] = 0;
       },
       "Error: The key 'sediments mean grain diameter' in data file data.json must be a grain "
       "diameter "
       "greater than 0 (m), not 0.\n"},
  };
  // Each case runs with and without -nodisplay, because the stop must reach the error stream
  // either way.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool display : {true, false}) {
      SCOPED_TRACE(display ? "display" : "-nodisplay");
      ScratchDir dir;
      json data = shallowWaterData();
      c.change(data);
      writeChannel(dir, data);
      std::vector<std::string> args = {"-f", "data.json"};
      if (!display) {
        args.push_back("-nodisplay");
      }
      // r.err ends with the message and one more newline, and the log holds the message without
      // its newline, an empty line, the stop notice and a single space.
      const RunResult r = run(dir, args);
      EXPECT_EQ(r.status, 255);
      // A stop reaches the error stream also under -nodisplay.
      EXPECT_EQ(r.err, c.message + "\n");
      // substr drops the final '\n' of the message, since lines() stores log lines without their
      // newlines.
      expectLog(dir.read("log.txt"), withBanner({c.message.substr(0, c.message.size() - 1), "",
                                                 "Execution of code has been stopped", " "}));
    }
  }
}

// These changes must pass the check: the shallow-water model ignores sediment keys entirely, even
// a level file that does not exist, the extensions key takes any value and an integer CFL counts
// as a number.
TEST(Run, DataFileOptionalKeysAndModelRules) {
  // Each of these passes the check; the run goes on to its end.
  struct Case {
    const char* what;
    std::function<void(json&)> change;
  };
  const Case cases[] = {
      {"Tarnwick without parameters", [](json&) {}},
      {"Tarnwick with bad parameters that it does not look at",
       [](json& j) {
         j["model"]["parameters"] = {{"sediments density", 0}};
       }},
      {"a sediment level file under Tarnwick is not applied",
       [](json& j) { j["model"]["conditions"]["initial sediments level"] = "no_such_file.txt"; }},
      {"extensions of any kind",
       [](json& j) {
         j["extensions"] = json::array({1, "a"});
       }},
      {"the integer 1 as CFL", [](json& j) { j["CFL"] = 1; }},
      {"unknown keys under extensions",
       [](json& j) {
         j["extensions"] = {{"comment", nullptr}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    json data = shallowWaterData();
    c.change(data);
    writeChannel(dir, data);
    // A clean run under -nodisplay writes nothing to the error stream, so any warning raised by an
    // ignored key would fail the empty-err check.
    const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// The text of a JSON syntax error comes from the parser, so only its stable parts are matched,
// with regexes on the error stream and on the log line after the banner.
TEST(Run, DataFileThatIsNotValidJsonOrCannotBeOpened) {
  struct Case {
    const char* what;
    const char* text; // null: no data file at all
    std::string err;  // regex
    std::vector<std::string> logAfterBanner;
  };
  const Case cases[] = {
      {"a syntax error",
       "{\"name\": \"a\",, }",
       "^Error: the data file data\\.json is not valid JSON: .*syntax error.*\n$",
       {"~Error: the data file data\\.json is not valid JSON: .*syntax error.*"}},
      {"an empty file",
       "",
       "^Error: the data file data\\.json is not valid JSON: .*\n$",
       {"~Error: the data file data\\.json is not valid JSON: .*unexpected end of input.*"}},
      {"a comment",
       "// run\n{}",
       "^Error: the data file data\\.json is not valid JSON: .*\n$",
       {"~Error: the data file data\\.json is not valid JSON: .*"}},
      {"no data file", nullptr, "^Fatal error\\. Impossible to open file data\\.json\\.\n$", {}},
  };
  // A null text writes no data file at all; then the log holds the banner alone, since the open
  // failure is reported only on the error stream.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.text != nullptr) {
      dir.write("data.json", c.text);
    }
    const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
    EXPECT_EQ(r.status, 255);
    // regex_search with explicit ^ and $ behaves like a full match here, while still allowing the
    // parser's detail in the middle.
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << r.err;
    expectLog(dir.read("log.txt"), withBanner(c.logAfterBanner));
  }
}

// ---------------------------------------------------------------------------------------------
// Set-up report

std::vector<std::string> reportHead(const std::string& model, const std::string& tend = "40") {
  // The common part of every set-up report, from the simulation name to the heading of the initial
  // conditions; tend is a string so that it is compared as the log prints it ("40", not
  // "40.000000").
  return {"Name of the simulation:",
          "channel",
          kDelimiter,
          "Generic parameters of the run: ",
          "  Start time: 0 s\t",
          "  End time: " + tend + " s\t",
          "  Courant-Friedrichs-Lewy (CFL) number: 0.9",
          kDelimiter,
          "Parameters of the computational method: ",
          model,
          kDelimiter,
          "Reading of input files to set-up the model geometry:",
          "  Reading nodes in: nodes.txt",
          "   Opening File nodes.txt",
          "    Number of nodes created: 8",
          "  Reading cells in: cells.txt",
          "   Opening File cells.txt",
          "   Number of cells created: 3",
          "  Reading interfaces in: edges.txt",
          "   Number of interfaces created: 10",
          kDelimiter,
          "Setting initial conditions and model parameters"};
}

// Joins the pieces in order; the report tests pass the banner, then reportHead, then the lines of
// their case.
std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) {
    all.insert(all.end(), p.begin(), p.end());
  }
  return all;
}

// The simulated seconds of a still-water run: the time at the end of the loop, truncated.
long long simulatedSeconds(double t0, double tend, double dt) {
  // Adding dt one step at a time, and not multiplying, reproduces the program's rounding of the
  // time. With t0 = 0, tend = 40 and dt of about 1.4367, 28 steps end at about 40.23, which the
  // cast truncates to 40.
  double t = t0;
  while (tend > t) {
    t = t + dt;
  }
  return static_cast<long long>(t - t0);
}

// For still water the characteristic length is 2 A / P = 2 * 100 / 40 = 5 m, which is the min dx
// expected in the log, and h0 is the 1 m of initial.txt.
TEST(Run, SetUpReportOfAShallowWaterRunWithoutOptionalFiles) {
  const std::vector<std::string> expected = concat({
      withBanner(reportHead("  Shallow-water equations - hydrodynamic")),
      {"   Opening File initial.txt", "  Hydrodynamic initial conditions read from: initial.txt",
       kDelimiter, "Output parameters:", "  Maximum values will be recorded every: 5 s",
       "  Gauges: No gauges", "  Pictures of the hydraulic state: No pictures",
       "  Section where to measure the discharge: No section to monitor", kDelimiter,
       "Other parameters:", "  Largest initial water depth (h0): 1",
       "  Minimal characteristic length in a cell (min dx): 5", "  ZERO depth: 0.0001", kDelimiter,
       "~Total execution time: [0-9]+ sec\\. for " +
           std::to_string(simulatedSeconds(0.0, 40.0, stillStep(0.9))) +
           " sec\\. of simulation\\."},
  });
  // Both builds must write the same log; only the time display in the console output differs in
  // its number of updates, which the regex allows.
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    writeChannel(dir, shallowWaterData());
    const RunResult r = run(dir, {"-f", "data.json"}, "", exe);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expectLog(dir.read("log.txt"), expected);
    // On the console: the welcome line, the name, the time display and the timing line.
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex("Welcome to Tarnwick Sed! This will be the new sediment version\n"
                          "channel\n   0\\.000\r[ 0-9.\r]*\rTotal execution time: [0-9]+ sec\\. "
                          "for [0-9]+ sec\\. of simulation\\.\n")))
        << r.out;
  }
}

// Every optional input and output key is set at once. The largest initial depth becomes 0.75, the
// initial 1 less the 0.25 bed of bed.txt, and out/ must receive the envelope.
TEST(Run, SetUpReportOfAShallowWaterRunWithEveryOptionalFile) {
  ScratchDir dir;
  json data = shallowWaterData();
  data["model"]["conditions"]["friction"] = "friction.txt";
  data["model"]["conditions"]["fixed bed level file"] = "bed.txt";
  data["output"]["gauges"] = "gauges.txt";
  data["output"]["snapshots of flow"] = "pictures.txt";
  data["output"]["discharges"] = "sections.txt";
  data["output"]["folder"] = "out/";
  writeChannel(dir, data);
  dir.write("friction.txt", "0.03 0.03 0.03\n");
  dir.write("bed.txt", "0.25 0.25 0.25\n");
  // One gauge writing to g.txt every 10 s, placed at x = 15, y = 5, inside cell 1.
  dir.write("gauges.txt", "1 g.txt 10\n15 5 0\n");
  dir.write("pictures.txt", "1\n20\n");
  dir.write("sections.txt", "1 10 flows.txt\n1 0\n");
  dir.write("out/.keep", "");
  const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
  ASSERT_EQ(r.status, 0) << r.err;
  expectLog(dir.read("log.txt"),
            concat({withBanner(reportHead("  Shallow-water equations - hydrodynamic")),
                    {"   Opening File friction.txt",
                     "  Friction parameters set from: friction.txt",
                     "   Opening File bed.txt",
                     "  Fixed bed level set from: bed.txt",
                     "   Opening File initial.txt",
                     "  Hydrodynamic initial conditions read from: initial.txt",
                     kDelimiter,
                     "Output parameters:",
                     "  Maximum values will be recorded every: 5 s",
                     "  Gauges: positions read in gauges.txt",
                     " Gauge results written in g.txt ",
                     "  Pictures of the hydraulic state: times read in pictures.txt",
                     "  Section where to measure the discharge: sections read in sections.txt",
                     kDelimiter,
                     "Other parameters:",
                     "  Largest initial water depth (h0): 0.75",
                     "  Minimal characteristic length in a cell (min dx): 5",
                     "  ZERO depth: 0.0001",
                     kDelimiter,
                     "~Total execution time: [0-9]+ sec\\. for [0-9]+ sec\\. of simulation\\."}}));
  EXPECT_TRUE(dir.exists("out/enveloppe.txt"));
}

// The sediment lines come between the hydrodynamic initial conditions and the output parameters,
// and h0 is matched by a pattern because the layer of hs.txt can change the reported depth.
TEST(Run, SetUpReportOfASedimentRun) {
  ScratchDir dir;
  writeChannel(dir, sedimentData());
  dir.write("hs.txt", "0.5 0.5 0.5\n");
  const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
  ASSERT_EQ(r.status, 0) << r.err;
  expectLog(dir.read("log.txt"),
            concat({withBanner(reportHead("  Shallow-water/Exner equations - with sediments")),
                    {"   Opening File initial.txt",
                     "  Hydrodynamic initial conditions read from: initial.txt",
                     "Sediment transport parameters: ",
                     "  Sediments mean grain diameter: 0.002 m",
                     "  Sediments density (relative to water): 2.65",
                     "  Sediments friction coefficient (Manning): 0.03",
                     "  Sediments porosity: 0.4",
                     "   Opening File hs.txt",
                     "  Sediment level set from: hs.txt",
                     kDelimiter,
                     "Output parameters:",
                     "  Maximum values will be recorded every: 5 s",
                     "  Gauges: No gauges",
                     "  Pictures of the hydraulic state: No pictures",
                     "  Section where to measure the discharge: No section to monitor",
                     kDelimiter,
                     "Other parameters:",
                     "~  Largest initial water depth \\(h0\\): .*",
                     "  Minimal characteristic length in a cell (min dx): 5",
                     "  ZERO depth: 0.0001",
                     kDelimiter,
                     "~Total execution time: [0-9]+ sec\\. for [0-9]+ sec\\. of simulation\\."}}));
}

// Both codes are unknown, even the lower-case spelling of the model name: the program announces a
// fall-back, reads nodes and cells, then stops with 255, so the log ends at the cell count.
TEST(Run, UnknownModelCodeReadsTheMeshAndStops) {
  for (const char* code : {"tarnwick", "SWE"}) {
    SCOPED_TRACE(code);
    ScratchDir dir;
    json data = shallowWaterData();
    data["model"]["name"] = code;
    writeChannel(dir, data);
    const RunResult r = run(dir, {"-f", "data.json"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Physical model not recognized\n");
    const std::string fallBack = "\n    Physical model code " + std::string(code) +
                                 " does not exist!\n    Fall-back to SWE.\n";
    EXPECT_NE(r.out.find(fallBack), std::string::npos) << r.out;
    expectLog(dir.read("log.txt"),
              withBanner({"Name of the simulation:",
                          "channel",
                          kDelimiter,
                          "Generic parameters of the run: ",
                          "  Start time: 0 s\t",
                          "  End time: 40 s\t",
                          "  Courant-Friedrichs-Lewy (CFL) number: 0.9",
                          kDelimiter,
                          "Parameters of the computational method: ",
                          "",
                          "    Physical model code " + std::string(code) + " does not exist!",
                          "    Fall-back to SWE.",
                          kDelimiter,
                          "Reading of input files to set-up the model geometry:",
                          "  Reading nodes in: nodes.txt",
                          "   Opening File nodes.txt",
                          "    Number of nodes created: 8",
                          "  Reading cells in: cells.txt",
                          "   Opening File cells.txt",
                          "   Number of cells created: 3"}));
  }
}

// ---------------------------------------------------------------------------------------------
// Missing interfaces file: the "[y/n]" dialogue and the interface builder

const std::string kQuestion =
    "  No file edges.txt available for input.\n  Do you want to create it? [y/n] ";

// Only a lower-case "n" declines. "N", "no", "yes" and "y" all start the builder, which then reads
// the cells, nodes and boundary-conditions names from the rest of the typed input.
TEST(Run, AnswersAtTheQuestion) {
  struct Case {
    const char* answer;
    bool builds;
  };
  const Case cases[] = {{"n", false}, {"N", true}, {"no", true}, {"yes", true}, {"y", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ScratchDir dir;
    writeChannel(dir, shallowWaterData());
    // Removing edges.txt is what makes the program ask the question; the answers after it name the
    // three files that the builder needs.
    std::filesystem::remove(dir.path() / "edges.txt");
    dir.write("bc.txt", kWalls);
    const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"},
                            std::string(c.answer) + "\ncells.txt\nnodes.txt\nbc.txt\n");
    EXPECT_EQ(r.out.substr(0, kQuestion.size()), kQuestion);
    if (c.builds) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find(kQuestion + "Launching Lattrix...\nfile with description of cells? "),
                std::string::npos);
      EXPECT_NE(r.out.find("Wrote interfaces description in file: edges.txt\n"
                           "Lattrix correctly executed!\n"),
                std::string::npos);
      // The built file lists the records grouped by first cell and separated by tabs, in a
      // different order than kEdges, yet it holds the same ten records.
      EXPECT_EQ(dir.read("edges.txt"), "10\n"
                                       "0\t-5\t0\t1\t-5\n0\t1\t1\t5\t-1\n0\t-5\t5\t4\t-5\n"
                                       "0\t-5\t4\t0\t-5\n1\t-5\t1\t2\t-5\n1\t2\t2\t6\t-1\n"
                                       "1\t-5\t6\t5\t-5\n2\t-5\t2\t3\t-5\n2\t-5\t3\t7\t-5\n"
                                       "2\t-5\t7\t6\t-5\n");
      EXPECT_NE(dir.read("log.txt").find("   Number of interfaces created: 10\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.err, "Cannot read edges.txt for input.\n");
      EXPECT_FALSE(dir.exists("edges.txt"));
    }
  }
}

// Starts `exe` with `args` in `dir`, types `typed` on its standard input, which stays open, and
// once its standard output has shown `awaited` sends it `sig`, as a shell would send Ctrl-C to a
// program in the foreground. Returns the raw wait status, or -1 when the text did not show, or
// the program did not end, within 20 s (the program is then killed).
int interruptAtPrompt(const char* exe, const std::vector<std::string>& args, const ScratchDir& dir,
                      const std::string& typed, const std::string& awaited, int sig) {
  // Two pipes, one for the typed input and one for the standard output; the error stream is not
  // redirected and goes to the caller's own.
  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0) {
    return -1;
  }
  std::vector<char*> argv{const_cast<char*>(exe)};
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Signal dispositions set to ignore survive execv, so the child restores the default action to
    // make the program react as it would when started from an interactive shell.
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
      std::signal(s, SIG_DFL);
    }
    if (chdir(dir.path().c_str()) != 0 || dup2(input[0], 0) < 0 || dup2(output[1], 1) < 0) {
      _exit(127);
    }
    close(input[1]);
    close(output[0]);
    execv(exe, argv.data());
    _exit(127);
  }
  // The parent keeps the write end of the input open, so the program waits at its prompt instead
  // of reading end of file.
  close(input[0]);
  close(output[1]);
  if (write(input[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    kill(pid, SIGKILL);
  }
  std::string shown;
  char buffer[256];
  // Reading stops as soon as the accumulated text contains awaited, or at end of file; it is not
  // limited to whole lines, since prompts end without a newline.
  for (int waited = 0; shown.find(awaited) == std::string::npos && waited < 20000;) {
    pollfd ready{output[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) {
      waited += 100;
      continue;
    }
    const ssize_t n = read(output[0], buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  const bool atPrompt = shown.find(awaited) != std::string::npos;
  // The signal is sent only when the prompt showed; otherwise the program is killed and the call
  // returns -1.
  kill(pid, atPrompt ? sig : SIGKILL);
  int status = 0;
  bool ended = false;
  // Up to 20000 checks 1 ms apart, about 20 s, before the program is killed and reaped with a
  // blocking wait.
  for (int waited = 0; !ended && waited < 20000; ++waited) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) {
      usleep(1000);
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(input[1]);
  close(output[0]);
  return atPrompt && ended ? status : -1;
}

// Each prompt is interrupted by SIGINT and by SIGTERM in both builds; the program must die of that
// very signal and leave no interfaces file behind, so an interrupted builder writes nothing.
TEST(Run, AnInterruptAtAPromptEndsTheProgram) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* typed;
    std::string awaited;
  };
  // The third case types "y" to reach the builder's first question; the others type nothing and
  // wait at the first prompt.
  const Case cases[] = {
      {"the data file name", {}, "", "Please provide the input data file name: "},
      {"the question before the interface builder", {"-f", "data.json"}, "", kQuestion},
      {"the interface builder's first prompt",
       {"-f", "data.json"},
       "y\n",
       "file with description of cells? "},
  };
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    for (const Case& c : cases) {
      for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(std::string(exe) + ", " + c.what + ", signal " + std::to_string(sig));
        ScratchDir dir;
        writeChannel(dir, shallowWaterData());
        std::filesystem::remove(dir.path() / "edges.txt");
        const int status = interruptAtPrompt(exe, c.args, dir, c.typed, c.awaited, sig);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(dir.exists("edges.txt"));
      }
    }
  }
}

// End of input at the question is taken as a yes, so the builder starts; it then meets end of
// input at its first prompt and stops without writing edges.txt.
TEST(Run, InputEndedAtTheQuestionLaunchesTheBuilder) {
  ScratchDir dir;
  writeChannel(dir, shallowWaterData());
  std::filesystem::remove(dir.path() / "edges.txt");
  const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"}, "");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kQuestion + "Launching Lattrix...\nfile with description of cells? ");
  EXPECT_EQ(r.err, "Error: the standard input ended before the name of the cells file was given; "
                   "the interfaces file edges.txt is not built\n");
}

// Cell 1 is written clockwise (1, 5, 6, 2). The builder reverses it to 2, 6, 5, 1, saves the old
// file as cells_old.txt, writes the interfaces and stops with 255, because the cells already read
// no longer match the file.
TEST(Run, TheBuilderReversesAClockwiseCellAndAsksForARelaunch) {
  ScratchDir dir;
  writeChannel(dir, shallowWaterData());
  std::filesystem::remove(dir.path() / "edges.txt");
  const char* clockwise = "3\n4 0 1 5 4\n4 1 5 6 2\n4 2 3 7 6\n"; // cell 1 clockwise
  dir.write("cells.txt", clockwise);
  dir.write("bc.txt", kWalls);
  const std::string answers = "y\ncells.txt\nnodes.txt\nbc.txt\n";
  const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"}, answers);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Cell file has changed: relaunch the simulation\n");
  EXPECT_NE(r.out.find("Orientation has changed for some cells\n"), std::string::npos);
  EXPECT_NE(r.out.find("Cell file updated with swapped nodes description.\n"
                       "Old cell file renamed as cells_old.txt\n"
                       "Lattrix correctly executed!\n"
                       "Cell file has changed: relaunch the simulation\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("cells_old.txt"), clockwise);
  // The rewritten cell file has a tab after every value, trailing tab included, and the two
  // counterclockwise cells keep their node order.
  EXPECT_EQ(dir.read("cells.txt"), "3\n4\t0\t1\t5\t4\t\n4\t2\t6\t5\t1\t\n4\t2\t3\t7\t6\t\n");
  EXPECT_EQ(dir.read("edges.txt"), "10\n"
                                   "0\t-5\t0\t1\t-5\n0\t1\t1\t5\t-1\n0\t-5\t5\t4\t-5\n"
                                   "0\t-5\t4\t0\t-5\n1\t2\t2\t6\t-1\n1\t-5\t6\t5\t-5\n"
                                   "1\t-5\t1\t2\t-5\n2\t-5\t2\t3\t-5\n2\t-5\t3\t7\t-5\n"
                                   "2\t-5\t7\t6\t-5\n");
  const std::vector<std::string> log = lines(dir.read("log.txt"));
  ASSERT_GE(log.size(), 4u);
  // The last entry, "", comes from the empty line that ends the log.
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{"  Reading interfaces in: edges.txt",
                                      "    Cell file should be read again because it has changed. ",
                                      "    Relaunch the simulation", ""}));

  // The relaunch runs with the corrected cells and the interfaces just built.
  const RunResult again = run(dir, {"-f", "data.json", "-nodisplay"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(dir.read("log.txt").find("   Number of interfaces created: 10\n"), std::string::npos);
}

// A folder named cells_old.txt makes the rename fail with "Is a directory"; the builder then
// writes neither file, and cells.txt keeps its clockwise text.
TEST(Run, TheBuilderNeverReplacesACellsFileItCannotRename) {
  ScratchDir dir;
  writeChannel(dir, shallowWaterData());
  std::filesystem::remove(dir.path() / "edges.txt");
  const char* clockwise = "3\n4 0 1 5 4\n4 1 5 6 2\n4 2 3 7 6\n";
  dir.write("cells.txt", clockwise);
  dir.write("bc.txt", kWalls);
  dir.write("cells_old.txt/keep", "a folder in the way of the rename\n");
  const RunResult r =
      run(dir, {"-f", "data.json", "-nodisplay"}, "y\ncells.txt\nnodes.txt\nbc.txt\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Error: the cells file cells.txt cannot be renamed to cells_old.txt (Is a "
                   "directory); no file is written and the input files are left as they were\n");
  EXPECT_EQ(dir.read("cells.txt"), clockwise);
  EXPECT_FALSE(dir.exists("edges.txt"));
  EXPECT_EQ(r.out.find("Wrote"), std::string::npos) << r.out;
}

// The replaced text is the last record, so the message names record 9 when counting from 0, and
// the edge from node 4 to node 0.
TEST(Run, ABoundaryEdgeWithoutConditionStopsTheRun) {
  // A boundary edge written as the interface builder would have written it without a condition:
  // -1 as second cell and as code. The builder now stops on such an edge itself.
  ScratchDir dir;
  writeChannel(dir, shallowWaterData());
  std::string edges = kEdges;
  // 12 is the length of "0 -5 4 0 -5\n", so the replacement covers exactly that record.
  edges.replace(edges.find("0 -5 4 0 -5\n"), 12, "0 -1 4 0 -1\n");
  dir.write("edges.txt", edges);
  const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Error: edges.txt, record 9: an interior flux (code -1) needs a second cell "
                   "(0..2), not -1: the edge from node 4 to node 0 is on the boundary of the mesh "
                   "and needs a boundary condition (records are counted from 0)\n");
}

// Node 8 at (10, 5) splits the shared side; cells 0 and 1 become five-node cells, and the interior
// edge between them becomes two records.
TEST(Run, ACellWithThreeNodesOnALineRuns) {
  // Node 8, the middle of the side that cells 0 and 1 share, is a node of both: each has three
  // nodes on one line. Still water stays still.
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    writeChannel(dir, shallowWaterData());
    // kNodes + 1 skips the count character '8', so the text becomes "9" followed by the eight
    // original nodes and then node 8.
    dir.write("nodes.txt", std::string("9") + (kNodes + 1) + "10 5 0\n");
    dir.write("cells.txt", "3\n5 0 1 8 5 4\n5 1 2 6 5 8\n4 2 3 7 6\n");
    std::string edges = kEdges;
    // 14 is the length of "10\n0 1 1 5 -1\n": the count and the first interior record become the
    // count 11 and the two halves 1-8 and 8-5.
    edges.replace(edges.find("10\n0 1 1 5 -1\n"), 14, "11\n0 1 1 8 -1\n0 1 8 5 -1\n");
    dir.write("edges.txt", edges);
    const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"}, "", exe);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Per cell: centre x, y, bed level and the largest depth.
    for (const std::string& line : lines(dir.read("enveloppe.txt"))) {
      // The last tab-separated field of an envelope row is the largest depth, which stays exactly
      // 1 if still water stays still.
      EXPECT_EQ(line.substr(line.rfind('\t') + 1), "1") << line;
    }
    EXPECT_EQ(lines(dir.read("enveloppe.txt")).size(), 3u);
  }
}

// ---------------------------------------------------------------------------------------------
// Malformed mesh files

TEST(Run, MalformedMeshFilesStopNamingFileAndRecord) {
  // scheme and out default to the valid channel's values; an empty out is found at position 0 of
  // any output, so it checks nothing.
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    std::string err;
    std::string scheme = "LHLLC";
    std::string out = ""; // expected in the standard output
  };
  // Counts, coordinates and indices are checked in file order, and each message names the file and
  // the record counted from 0, with the valid range of indices: 0..7 for nodes and 0..2 for cells.
  const Case cases[] = {
      {"node count that does not read", "nodes.txt", "eight\n",
       "Error: nodes.txt: expected the number of nodes first, read \"eight\"\n"},
      {"negative node count", "nodes.txt", "-8\n",
       "Error: nodes.txt: the number of nodes is -8; a count cannot be negative\n"},
      {"nodes file shorter than its count", "nodes.txt", "8\n0 0 0\n10 0 0\n20 0\n",
       "Error: nodes.txt, node 2: expected three coordinates x y z, the file ends (nodes are "
       "counted from 0)\n"},
      {"coordinate that does not read", "nodes.txt", "8\n0 0 0\n10 x 0\n",
       "Error: nodes.txt, node 1: expected three coordinates x y z, read \"x\" (nodes are counted "
       "from 0)\n"},
      {"negative cell count", "cells.txt", "-3\n",
       "Error: cells.txt: the number of cells is -3; a count cannot be negative\n"},
      {"cell count that does not read", "cells.txt", "3.0\n",
       "Error: cells.txt: expected the number of cells first, read \"3.0\"\n"},
      {"cells file shorter than its count", "cells.txt", "3\n4 0 1 5 4\n4 1 2 6 5\n",
       "Error: cells.txt, cell 2: expected the node count of the cell, the file ends (cells are "
       "counted from 0)\n"},
      {"node index outside the nodes", "cells.txt", "3\n4 0 1 5 4\n4 1 2 6 9\n4 2 3 7 6\n",
       "Error: cells.txt, cell 1: node index 9 is out of range (0..7)\n"},
      {"negative interface count", "edges.txt", "-1\n",
       "Error: edges.txt: the number of interface records is -1; a count cannot be negative\n"},
      {"interfaces file shorter than its count", "edges.txt", "11\n" + std::string(kEdges + 3),
       "Error: edges.txt, record 10: expected five integers (first cell, second cell or boundary "
       "code, first node, second node, code), the file ends (records are counted from 0)\n"},
      {"token that does not read", "edges.txt", "2\n0 1 1 5 -1\n1 two 2 6 -1\n",
       "Error: edges.txt, record 1: expected five integers (first cell, second cell or boundary "
       "code, first node, second node, code), read \"two\" (records are counted from 0)\n"},
      {"first cell outside the cells", "edges.txt", "1\n3 -5 0 1 -5\n",
       "Error: edges.txt, record 0: first cell 3 is out of range (0..2) (records are counted "
       "from 0)\n"},
      {"negative first cell", "edges.txt", "1\n-1 -5 0 1 -5\n",
       "Error: edges.txt, record 0: first cell -1 is out of range (0..2) (records are counted "
       "from 0)\n"},
      {"second cell outside the cells", "edges.txt", "1\n0 7 1 5 -1\n",
       "Error: edges.txt, record 0: second cell 7 is out of range (0..2) (records are counted "
       "from 0)\n"},
      {"node index outside the nodes", "edges.txt", "1\n0 -5 0 8 -5\n",
       "Error: edges.txt, record 0: node index 8 is out of range (0..7) (records are counted "
       "from 0)\n"},
      {"interior flux of code 1 without second cell", "edges.txt", "1\n0 -1 0 1 1\n",
       "Error: edges.txt, record 0: an interior flux (code 1) needs a second cell (0..2), not -1: "
       "the edge from node 0 to node 1 is on the boundary of the mesh and needs a boundary "
       "condition (records are counted from 0)\n"},
      {"Roe scheme of the data file", "edges.txt", kEdges,
       "Error: edges.txt: the flux scheme Roe (scheme 2) is not available in the shallow-water "
       "model, so 2 interior records have no flux; choose \"LHLLC\" as flux scheme in the data "
       "file (or code 1 in the interfaces file)\n",
       "Roe", "should be Roe scheme\nshould be Roe scheme\n"},
      {"Roe scheme of the data file and no interior record", "edges.txt", "1\n0 -5 0 1 -5\n",
       "Error: edges.txt: the flux scheme Roe (scheme 2) is not available in the shallow-water "
       "model; choose \"LHLLC\" as flux scheme in the data file (or code 1 in the interfaces "
       "file)\n",
       "Roe"},
      {"a flux scheme in another letter case selects no flux", "edges.txt", kEdges,
       "Boundary condition of type 0 not defined!\nError: edges.txt, record 0: code -1 (interior "
       "edge) takes the flux scheme of the data file, whose text is neither \"LHLLC\" nor "
       "\"Roe\"; the shallow-water model (\"Tarnwick\") accepts the codes -1 (interior edge, "
       "with the flux scheme \"LHLLC\"), 1 (interior edge, LHLLC flux), -2 (transmissive), -3 "
       "(imposed unit discharge), -4 (imposed water level), -5 (wall), -33 (discharge time "
       "series) and -44 (water-level time series) (records are counted from 0)\n",
       "lhllc"},
      {"code 2 in the interfaces file", "edges.txt", "2\n0 1 1 5 2\n1 2 2 6 1\n",
       "Error: edges.txt: the flux scheme Roe (scheme 2) is not available in the shallow-water "
       "model, so 1 interior record has no flux; choose \"LHLLC\" as flux scheme in the data "
       "file (or code 1 in the interfaces file)\n",
       "LHLLC", "should be Roe scheme\n"},
  };
  // The bad text replaces one of the three mesh files after writeChannel, so the other two stay
  // valid and the stop is due to that file alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    json data = shallowWaterData();
    data["model"]["flux scheme"] = c.scheme;
    writeChannel(dir, data);
    dir.write(c.file, c.text);
    const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

// Each case removes one input file; the run stops with the same kind of message, and the log's
// last lines show how far the set-up went before that file was opened.
TEST(Run, InputFilesThatCannotBeOpenedStopTheSetUp) {
  struct Case {
    const char* what;
    const char* missing;
    bool sediment;
    std::vector<std::string> logTail;
  };
  const Case cases[] = {
      {"nodes", "nodes.txt", false, {"  Reading nodes in: nodes.txt", "   Opening File nodes.txt"}},
      {"cells", "cells.txt", false, {"  Reading cells in: cells.txt", "   Opening File cells.txt"}},
      {"friction",
       "friction.txt",
       false,
       {"Setting initial conditions and model parameters", "   Opening File friction.txt"}},
      {"initial conditions, after every mesh file was read",
       "initial.txt",
       false,
       {"   Number of interfaces created: 10", kDelimiter,
        "Setting initial conditions and model parameters", "   Opening File initial.txt"}},
      {"sediment level", "hs.txt", true, {"  Sediments porosity: 0.4", "   Opening File hs.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    json data = c.sediment ? sedimentData() : shallowWaterData();
    // friction.txt is opened only when the friction key is set, so the key is added just for that
    // case.
    if (std::string(c.missing) == "friction.txt") {
      data["model"]["conditions"]["friction"] = "friction.txt";
    }
    writeChannel(dir, data);
    // hs.txt is written for every case, and removed below only where the sediment model needs it.
    dir.write("hs.txt", "0.5 0.5 0.5\n");
    std::filesystem::remove(dir.path() / c.missing);
    const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "   The file " + std::string(c.missing) + " couldn't be opened!\n");
    const std::vector<std::string> log = lines(dir.read("log.txt"));
    ASSERT_GE(log.size(), c.logTail.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(c.logTail.size()), log.end()),
              c.logTail);
  }
}

// The interfaces path points into a folder that does not exist, so the builder is asked for and
// given its answers, but cannot create the file and stops before writing any file.
TEST(Run, InterfacesFileThatCannotBeWrittenByTheBuilder) {
  ScratchDir dir;
  json data = shallowWaterData();
  data["mesh"]["edges"] = "no_such_dir/edges.txt";
  writeChannel(dir, data);
  dir.write("bc.txt", kWalls);
  const RunResult r =
      run(dir, {"-f", "data.json", "-nodisplay"}, "y\ncells.txt\nnodes.txt\nbc.txt\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Error: cannot write the interfaces file no_such_dir/edges.txt (No such file "
                   "or directory); no file is written and the input files are left as they "
                   "were\n");
  EXPECT_EQ(r.out.find("Wrote"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("correctly executed"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------------------------------------
// Time loop

TEST(Run, StartTimeAtTheEndTimeRunsNoPass) {
  // An end time before the start time is refused by the data-file check.
  struct Case {
    // Start and end times are equal, as with 5 -> 5 and -2.5 -> -2.5, so the time loop condition
    // tend > t is false from the start.
    double t0, tend;
  };
  const Case cases[] = {{5.0, 5.0}, {-2.5, -2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t0) + " -> " + std::to_string(c.tend));
    ScratchDir dir;
    json data = shallowWaterData();
    data["t0"] = c.t0;
    data["tend"] = c.tend;
    // An envelope interval of 0 would write the envelope after every pass, so the absence of
    // enveloppe.txt shows that no pass ran.
    data["output"]["time step enveloppe of results"] = 0;
    writeChannel(dir, data);
    const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
    EXPECT_EQ(r.status, 0) << r.err;
    // With no pass the console shows only the initial time followed by a carriage return.
    EXPECT_EQ(r.out, fixed3(c.t0) + "\r");
    const std::vector<std::string> log = lines(dir.read("log.txt"));
    EXPECT_TRUE(std::regex_match(
        log.back(),
        std::regex("Total execution time: [0-9]+ sec\\. for 0 sec\\. of simulation\\.")))
        << log.back();
    EXPECT_FALSE(dir.exists("enveloppe.txt")); // no pass, no envelope
  }
}

// The display writes the time before a pass on every 11th pass, preceded by a carriage return, and
// one final carriage return. For tend = 40, 28 passes print the times before passes 11 and 22: 10
// dt and 21 dt, about 14.367 and 30.171.
TEST(Run, TimeDisplayEveryEleventhPass) {
  struct Case {
    double tend;
    int passes;
  };
  // Still water: every step is the same, so the pass times are k dt.
  const double dt = stillStep(0.9);
  // 10 dt gives exactly 10 passes; just under 11 dt needs an 11th pass, the first to print a time;
  // 40 s needs 28.
  const Case cases[] = {{10.0 * dt, 10}, {11.0 * dt - 1e-9, 11}, {40.0, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    ScratchDir dir;
    json data = shallowWaterData();
    data["tend"] = c.tend;
    writeChannel(dir, data);
    const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = fixed3(0.0);
    double t = 0.0;
    int passes = 0;
    // This loop repeats the program's time loop with the same sums, so the count of passes and the
    // printed times come out just as the program computes them.
    for (int pass = 1; c.tend > t; ++pass) {
      if (pass % 11 == 0) {
        expected += "\r" + fixed3(t);
      }
      t = t + dt;
      ++passes;
    }
    expected += "\r";
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(r.out, expected);
  }
}

// Three ways to a step too small: a CFL of 1e-9 giving about 1.6e-9 s, below 1e-8; a dry domain
// whose step is a tenth of the 5 m length times the CFL, 5e-10 s; and t0 = 1e17, where the spacing
// of doubles is 16, so adding about 1.44 s leaves t unchanged.
TEST(Run, TooSmallTimeStepStopsSayingWhenAndWhere) {
  struct Case {
    const char* what;
    double t0, tend, cfl;
    const char* initial;
    std::string where; // the log's last two lines, also written after "dt too small!"
  };
  std::ostringstream tiny, dry;
  // The stream prints stillStep(1e-9) with the default six significant digits, as the program's
  // message does.
  tiny << stillStep(1e-9);
  dry << 5.0 / 10.0 * 1e-9; // no wet cell: a tenth of the smallest characteristic length
  std::ostringstream still;
  still << stillStep(0.9);
  const Case cases[] = {
      {"a step below 1e-8 s", 2.5, 40.0, 1e-9, kStill,
       "Simulation stopped at t = 2.5 s in step 1\nToo small dt! dt = " + tiny.str() +
           " s, set by cell 0 (centre 5, 5)\n"},
      {"a dry domain: no cell sets the step", 0.0, 40.0, 1e-9, "-1 0 0\n-1 0 0\n-1 0 0\n",
       "Simulation stopped at t = 0 s in step 1\nToo small dt! dt = " + dry.str() +
           " s, set by no wet cell\n"},
      {"a time the step no longer changes", 1e17, 2e17, 0.9, kStill,
       "Simulation stopped at t = 1e+17 s in step 1\nToo small dt! dt = " + still.str() +
           " s, which no longer advances the time, set by cell 0 (centre 5, 5)\n"},
  };
  for (const Case& c : cases) {
    for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
      SCOPED_TRACE(std::string(c.what) + ", " + exe);
      ScratchDir dir;
      json data = shallowWaterData();
      data["CFL"] = c.cfl;
      data["t0"] = c.t0;
      data["tend"] = c.tend;
      writeChannel(dir, data);
      dir.write("initial.txt", c.initial);
      // A run that never ends would be killed by the timeout (status 124).
      const RunResult r = testsupport::runProgram(exe, {"-f", "data.json", "-nodisplay"},
                                                  dir.path().string(), "", "timeout 20");
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.err, "dt too small!\n" + c.where);
      // The run stops within its first step, so the console holds the initial time display with no
      // carriage return after it.
      EXPECT_EQ(r.out, fixed3(c.t0));
      const std::vector<std::string> log = lines(dir.read("log.txt"));
      const std::vector<std::string> where = lines(c.where);
      ASSERT_GE(log.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
                (std::vector<std::string>{kDelimiter, where[0], where[1]}));
    }
  }
}

// Two cases: a depth that overflows to inf already in the initial state, and a layer of 1e308 that
// spoils the state a few steps in. Each must stop with 255 and name the time and the cell, with
// gauge rows only from finite passes.
TEST(Run, ANonFiniteStateStopsTheRunNamingTimeAndCell) {
  struct Case {
    const char* what;
    bool sediment;
    std::string nodes, initial, bed, layer;
    std::string message; // a pattern
  };
  // (Node coordinates whose products overflow stop the set-up, as a cell without a finite area.)
  const Case cases[] = {
      {"a depth that overflows at the start", false, kNodes, "1e308 0 0\n1 0 0\n1 0 0\n",
       "-1e308\n0\n0\n", "",
       "Error: the flow state is not finite at t = 0 s \\(initial state\\): cell 0 "
       "\\(centre 5, 5\\) has h = inf, qx = 0, qy = 0\n"},
      // The layer of cell 2 spoils the state within a few steps (cell 1, in step 2, today).
      {"a sediment layer of 1e308", true, kNodes, "2 0 0\n1 0 0\n1 0 0\n", "", "0.1\n0.1\n1e308\n",
       "Error: the flow state is not finite at t = [0-9.]+ s after step [0-9]+: cell [0-2] "
       "\\(centre [0-9]+, 5\\) has h = [^,]+, qx = [^,]+, qy = [^,]+, hs = [^,]+\n"},
  };
  for (const Case& c : cases) {
    for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
      SCOPED_TRACE(std::string(c.what) + ", " + exe);
      ScratchDir dir;
      json data = c.sediment ? sedimentData() : shallowWaterData();
      // A gauge at (5, 5) every 0.01 s writes one row per pass after its header, so the number of
      // rows counts the passes done before the stop.
      data["output"]["gauges"] = "gauges.txt";
      // Only the first case sets a bed: a level of 1e308 over a bed of -1e308 gives a depth that
      // overflows to inf.
      if (!c.bed.empty()) {
        data["model"]["conditions"]["fixed bed level file"] = "bed.txt";
        dir.write("bed.txt", c.bed);
      }
      writeChannel(dir, data);
      dir.write("nodes.txt", c.nodes);
      dir.write("initial.txt", c.initial);
      dir.write("hs.txt", c.layer);
      dir.write("gauges.txt", "1 g.txt 0.01\n5 5 0\n");
      const RunResult r = testsupport::runProgram(exe, {"-f", "data.json", "-nodisplay"},
                                                  dir.path().string(), "", "timeout 20");
      EXPECT_EQ(r.status, 255);
      EXPECT_TRUE(std::regex_match(r.err, std::regex(c.message))) << r.err;
      const std::vector<std::string> log = lines(dir.read("log.txt"));
      ASSERT_GE(log.size(), 2u);
      EXPECT_TRUE(
          std::regex_match(log[log.size() - 2], std::regex("Simulation stopped at t = .* s")));
      // The error stream holds exactly the log's last line, and the line before it gives the stop
      // time.
      EXPECT_EQ(log.back() + "\n", r.err);
      // The rows of the passes before the stop (one per step) are in the file, all finite.
      std::smatch step;
      std::size_t steps = 0;
      // When the state is bad from the start the message has no "after step", steps stays 0, and
      // g.txt must hold only its header.
      if (std::regex_search(r.err, step, std::regex("after step ([0-9]+)"))) {
        steps = std::stoul(step[1]);
      }
      const std::vector<std::string> rows = lines(dir.read("g.txt"));
      ASSERT_EQ(rows.size(), 1u + steps);
      for (std::size_t k = 1; k <= steps; ++k) {
        EXPECT_EQ(rows[k].find("nan"), std::string::npos) << rows[k];
      }
      // The envelope may be absent; when it exists it must contain no "nan".
      EXPECT_FALSE(dir.exists("enveloppe.txt") &&
                   dir.read("enveloppe.txt").find("nan") != std::string::npos);
    }
  }
}

// The timing tail must equal simulatedSeconds in both the log and the console. For -20 -> 3, 17
// steps end near 4.42, so 24 s; for 0 -> 3e9 with a CFL of 1e8, 19 steps of about 1.6e8 s end near
// 3.03e9, beyond 2^31 - 1.
TEST(Run, TimingLineCountsTheSimulatedSeconds) {
  struct Case {
    double t0, tend, cfl;
  };
  // The last one simulates more seconds than a 32-bit integer holds.
  const Case cases[] = {{0.0, 40.0, 0.9}, {100.0, 100.5, 0.9}, {-20.0, 3.0, 0.9}, {0.0, 3e9, 1e8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t0) + " -> " + std::to_string(c.tend));
    ScratchDir dir;
    json data = shallowWaterData();
    data["t0"] = c.t0;
    data["tend"] = c.tend;
    data["CFL"] = c.cfl;
    writeChannel(dir, data);
    const RunResult r = run(dir, {"-f", "data.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string tail = " sec. for " +
                             std::to_string(simulatedSeconds(c.t0, c.tend, stillStep(c.cfl))) +
                             " sec. of simulation.\n";
    const std::string log = dir.read("log.txt");
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  }
}

// Runs `exe -f data.json` in `dir` with its standard output on a pipe that nobody reads any
// more (the reading end is closed before the program starts), so that every console write
// fails. Returns the exit status, or 1000 + the signal that ended the program.
int runWithClosedOutput(const char* exe, const std::string& dir) {
  // Returns -1 when the pipe, the fork or the wait fails, 120 when the child cannot set up its
  // folder and streams, and 121 when exec fails.
  int ends[2];
  if (pipe(ends) != 0) {
    return -1;
  }
  // Closing the read end before the fork leaves no reader in either process, so each write to the
  // standard output fails with a broken pipe.
  close(ends[0]);
  const pid_t child = fork();
  if (child == 0) {
    // With SIGPIPE at its default action, a write to the broken pipe would kill the program unless
    // the program handles it itself.
    std::signal(SIGPIPE, SIG_DFL); // as a shell would start it
    const int input = open("/dev/null", O_RDONLY);
    if (chdir(dir.c_str()) != 0 || input < 0 || dup2(input, 0) < 0 || dup2(ends[1], 1) < 0) {
      _exit(120);
    }
    execl(exe, exe, "-f", "data.json", static_cast<char*>(nullptr));
    _exit(121);
  }
  close(ends[1]);
  int raw = 0;
  if (child < 0 || waitpid(child, &raw, 0) != child) {
    return -1;
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
}

// The program must end with status 0 and write all of its files even when its console is gone,
// either from the start or after head has read one line and exited.
TEST(Run, AConsoleThatGoesAwayDoesNotEndTheRun) {
  const std::string tail = " sec. for " +
                           std::to_string(simulatedSeconds(0.0, 40.0, stillStep(0.9))) +
                           " sec. of simulation.";
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    for (const bool throughHead : {false, true}) {
      SCOPED_TRACE(std::string(exe) + (throughHead ? ", piped into head -1" : ", closed pipe"));
      ScratchDir dir;
      json data = shallowWaterData();
      data["output"]["snapshots of flow"] = "pictures.txt";
      writeChannel(dir, data);
      // Two picture times, 0 and 40, each producing a file of a header and one row per cell, so
      // four lines.
      dir.write("pictures.txt", "2 0 40\n");
      int status = -1;
      if (throughHead) {
        // The status of the solver itself, not that of head.
        const std::string command =
            "bash -c " +
            testsupport::shellQuote("cd " + testsupport::shellQuote(dir.path().string()) + " && " +
                                    testsupport::shellQuote(exe) +
                                    " -f data.json < /dev/null | head -1 > "
                                    "first.txt; exit ${PIPESTATUS[0]}");
        const int raw = std::system(command.c_str());
        // Here 1000 is added to the raw status from system, not to a decoded signal number as in
        // runWithClosedOutput; both ways make an abnormal end differ from 0.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw;
        EXPECT_EQ(dir.read("first.txt"),
                  "Welcome to Tarnwick Sed! This will be the new sediment version\n");
      } else {
        status = runWithClosedOutput(exe, dir.path().string());
      }
      EXPECT_EQ(status, 0);
      const std::vector<std::string> log = lines(dir.read("log.txt"));
      ASSERT_FALSE(log.empty());
      EXPECT_TRUE(std::regex_match(log.back(), std::regex("Total execution time: [0-9]+" + tail)))
          << log.back();
      EXPECT_EQ(lines(dir.read("enveloppe.txt")).size(), 3u);
      EXPECT_EQ(lines(dir.read("pic_0_00.txt")).size(), 4u);
      EXPECT_EQ(lines(dir.read("pic_40_00.txt")).size(), 4u);
    }
  }
}

// The output folder is probed by creating a file in it before the report starts; the run stops
// with 255 and the log never reaches "Name of the simulation".
TEST(Run, AnOutputFolderThatCannotTakeTheEnvelopeStopsTheSetUp) {
  for (const char* exe : {TARNWICK_SERIAL_EXE, TARNWICK_EXE}) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    json data = shallowWaterData();
    data["output"]["folder"] = "no_such_dir/";
    data["output"]["time step enveloppe of results"] = 0;
    writeChannel(dir, data);
    const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"}, "", exe);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Error: data.json, key 'folder': the output folder no_such_dir does not "
                     "exist or does not accept a new file (no_such_dir/tarnwick_probe_0.tmp "
                     "could not be created); every result file of the run would be lost\n");
    // Before the set-up report: no pass was run.
    EXPECT_EQ(dir.read("log.txt").find("Name of the simulation"), std::string::npos);
  }
}

// Each row holds the cell centre x and y, the bed level and the largest depth: still water 1 m
// deep on a bed at 0 gives "5 5 0 1" and the same for x = 15 and 25, separated by tabs.
TEST(Run, EnvelopeFileHoldsTheLargestDepthOfEveryCell) {
  ScratchDir dir;
  json data = shallowWaterData();
  data["tend"] = 3.0;
  // An interval of 0 lets the 3 s run, about two passes, write the envelope.
  data["output"]["time step enveloppe of results"] = 0;
  writeChannel(dir, data);
  const RunResult r = run(dir, {"-f", "data.json", "-nodisplay"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Still water 1 m deep, cell centres at x = 5, 15, 25.
  EXPECT_EQ(dir.read("enveloppe.txt"), "5\t5\t0\t1\n15\t5\t0\t1\n25\t5\t0\t1\n");
}

} // namespace
