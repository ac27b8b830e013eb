/*
 * Tests utils::Reader. It reads the JSON data file once when constructed; CheckDataFileValidity
 * then walks the keys in a fixed order, warns about unknown keys (naming a close known key when
 * there is one), and stops at the first missing key, value of the wrong kind, value out of range
 * or duplicated key. check() writes the text to a scratch file, captures the error stream and the
 * spy log, and replaces the file's path with its bare name, so the expected messages do not depend
 * on the scratch folder. An unopenable file or invalid JSON ends the process with code 255.
 */
#include "solver/Globals.hpp"
#include "solver/ReaderException.hpp"
#include "solver/reader.hpp"
#include "tests/support/TestSupport.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// A complete data file of the shallow-water model without optional keys.
json baseFile() {
  // The text is compact once dumped: "tend":10.5 and "CFL":0.9, with no spaces, are replaced
  // literally by the duplicate-key test.
  return json::parse(R"({
    "name": "channel",
    "t0": 0,
    "tend": 10.5,
    "CFL": 0.9,
    "mesh": {"nodes": "nodes.txt", "cells": "cells.txt", "edges": "edges.txt"},
    "model": {"name": "Tarnwick", "flux scheme": "LHLLC",
              "conditions": {"initial conditions": "ic.txt"}},
    "output": {"folder": "out/", "time step enveloppe of results": 5}
  })");
}

// The same for the sediment model, with valid sediment parameters.
json sedimentFile() {
  // The model name switches on the parameters block. Every value here is in range, so each case
  // changes only one thing.
  json j = baseFile();
  j["model"]["name"] = "Brennock";
  j["model"]["parameters"] = {{"sediments mean grain diameter", 0.002},
                              {"sediments density", 2.65},
                              {"sediments friction coefficient", 0.03},
                              {"sediments porosity", 0.4}};
  return j;
}

struct CheckRun {
  bool valid = false;
  std::string err;
  std::string log;
};

CheckRun check(const std::string& text, bool display) {
  testsupport::ScratchDir dir;
  dir.write("data.json", text);
  // false stands for -nodisplay. The cases show that messages still reach the error stream and the
  // log.
  Globals::displayMessage = display;
  Globals::spyFile.open(dir.file("log.txt"));
  CheckRun run;
  // The capture starts before the reader is built, so messages from the open are caught too.
  testing::internal::CaptureStderr();
  {
    // The reader lives in its own block and is gone before the capture and the log are read.
    utils::Reader reader(dir.file("data.json"));
    run.valid = reader.CheckDataFileValidity();
  }
  run.err = testing::internal::GetCapturedStderr();
  Globals::spyFile.close();
  run.log = dir.read("log.txt");
  // The messages name the data file by its path: shown here by its name alone.
  for (std::string* shown : {&run.err, &run.log}) {
    const std::string path = dir.file("data.json");
    // Searching again from the start ends, because the bare name replacing the path is shorter
    // than the path it replaces and cannot contain it.
    for (auto at = shown->find(path); at != std::string::npos; at = shown->find(path)) {
      shown->replace(at, path.size(), "data.json");
    }
  }
  // Restores the default that the other tests expect.
  Globals::displayMessage = true;
  return run;
}

// The exact text of a missing-key stop. The cases add one more newline after it.
std::string missing(const std::string& key) {
  return "Error: The key '" + key + "' is missing from the data file or incorrectly spelled.\n";
}
// The exact text of a wrong-kind stop. read is how the found value is described, such as the
// string "0.9" or null.
std::string wrongType(const std::string& key, const std::string& expected,
                      const std::string& read) {
  return "Error: The key '" + key + "' in data file data.json must be " + expected + ", not " +
         read + ".\n";
}

TEST(Reader, ChecksKeysInTheirOrderAndReportsTheFirstFailure) {
  struct Case {
    const char* what;
    std::function<json()> file;
    std::string message; // empty: the file passes
  };
  // A root that is not an object reads as having no keys, so name is missing. The integer 1 counts
  // as a number. The sediment model name is matched with its letter case, so the lower-case form
  // needs no parameters. extensions may hold any value. Empty strings count as present. The flux
  // scheme's letter case is not checked here. The initial sediments level must be a string even
  // for the shallow-water model.
  const Case cases[] = {
      {"complete shallow-water file", [] { return baseFile(); }, ""},
      {"complete sediment file", [] { return sedimentFile(); }, ""},
      {"mesh without cells",
       [] {
         json j = baseFile();
         j["mesh"].erase("cells");
         return j;
       },
       missing("cells")},
      {"tend missing and folder of the wrong kind: tend comes first",
       [] {
         json j = baseFile();
         j.erase("tend");
         j["output"]["folder"] = 3;
         return j;
       },
       missing("tend")},
      {"CFL as a string holding a number",
       [] {
         json j = baseFile();
         j["CFL"] = "0.9";
         return j;
       },
       wrongType("CFL", "a number", "the string \"0.9\"")},
      {"CFL as true",
       [] {
         json j = baseFile();
         j["CFL"] = true;
         return j;
       },
       wrongType("CFL", "a number", "true")},
      {"CFL as the integer 1",
       [] {
         json j = baseFile();
         j["CFL"] = 1;
         return j;
       },
       ""},
      {"t0 as null",
       [] {
         json j = baseFile();
         j["t0"] = nullptr;
         return j;
       },
       wrongType("t0", "a number", "null")},
      {"name as a number",
       [] {
         json j = baseFile();
         j["name"] = 4;
         return j;
       },
       wrongType("name", "a string", "the number 4")},
      {"friction as null is present and of the wrong kind",
       [] {
         json j = baseFile();
         j["model"]["conditions"]["friction"] = nullptr;
         return j;
       },
       wrongType("friction", "a string", "null")},
      {"fixed bed level file as a number",
       [] {
         json j = baseFile();
         j["model"]["conditions"]["fixed bed level file"] = 1.5;
         return j;
       },
       wrongType("fixed bed level file", "a string", "the number 1.5")},
      {"mesh as a string",
       [] {
         json j = baseFile();
         j["mesh"] = "nodes.txt";
         return j;
       },
       wrongType("mesh", "an object", "the string \"nodes.txt\"")},
      {"root as an array",
       [] {
         return json::array({1, 2});
       },
       missing("name")},
      {"root as a number", [] { return json(12); }, missing("name")},
      {"model not an object",
       [] {
         json j = baseFile();
         j["model"] = 1;
         return j;
       },
       wrongType("model", "an object", "the number 1")},
      {"Tarnwick without parameters passes", [] { return baseFile(); }, ""},
      {"Brennock without parameters",
       [] {
         json j = sedimentFile();
         j["model"].erase("parameters");
         return j;
       },
       missing("parameters")},
      {"brennock in lower case is not the sediment model",
       [] {
         json j = sedimentFile();
         j["model"]["name"] = "brennock";
         j["model"].erase("parameters");
         return j;
       },
       ""},
      {"initial sediments level as a number, also for Tarnwick",
       [] {
         json j = baseFile();
         j["model"]["conditions"]["initial sediments level"] = 2;
         return j;
       },
       wrongType("initial sediments level", "a string", "the number 2")},
      {"initial sediments level as a string for Tarnwick",
       [] {
         json j = baseFile();
         j["model"]["conditions"]["initial sediments level"] = "hs.txt";
         return j;
       },
       ""},
      {"extensions as null",
       [] {
         json j = baseFile();
         j["extensions"] = nullptr;
         return j;
       },
       ""},
      {"extensions as an array",
       [] {
         json j = baseFile();
         j["extensions"] = json::array({"a", 1});
         return j;
       },
       ""},
      {"output missing",
       [] {
         json j = baseFile();
         j.erase("output");
         return j;
       },
       missing("output")},
      {"envelope interval as a string",
       [] {
         json j = baseFile();
         j["output"]["time step enveloppe of results"] = "5";
         return j;
       },
       wrongType("time step enveloppe of results", "a number", "the string \"5\"")},
      {"gauges as a number",
       [] {
         json j = baseFile();
         j["output"]["gauges"] = 1;
         return j;
       },
       wrongType("gauges", "a string", "the number 1")},
      {"optional paths given as empty strings are present",
       [] {
         json j = baseFile();
         j["output"]["gauges"] = "";
         j["output"]["snapshots of flow"] = "";
         j["output"]["discharges"] = "";
         j["output"]["folder"] = "";
         return j;
       },
       ""},
      {"flux scheme in another letter case passes the check",
       [] {
         json j = baseFile();
         j["model"]["flux scheme"] = "lhllc";
         return j;
       },
       ""},
      {"sediment friction coefficient as a string",
       [] {
         json j = sedimentFile();
         j["model"]["parameters"]["sediments friction coefficient"] = "0.03";
         return j;
       },
       wrongType("sediments friction coefficient", "a number", "the string \"0.03\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckRun run = check(c.file().dump(), true);
    EXPECT_EQ(run.valid, c.message.empty());
    // Each stop message is followed by one more newline on both outputs.
    const std::string expected = c.message.empty() ? "" : c.message + "\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.log, expected);
  }
}

TEST(Reader, SedimentParametersMustMakeSensePhysically) {
  // d50, s - 1 and 1 - p divide the bed load and the sediment-layer fluxes.
  struct Case {
    const char* key;
    double value;
    std::string message; // empty: accepted
  };
  const std::string d50 = "sediments mean grain diameter";
  const std::string s = "sediments density";
  const std::string p = "sediments porosity";
  // 5e-324 is the smallest positive double: it is above 0, but its cube underflows to 0. It is
  // printed with six significant digits as 4.94066e-324. A density of 1e308 makes (s - 1) 9.81
  // overflow to inf. The ranges are a diameter above 0, a density above 1, and a porosity from 0
  // up to but not including 1.
  const Case cases[] = {
      {d50.c_str(), 0.0,
       "Error: The key 'sediments mean grain diameter' in data file data.json must be a grain "
       "diameter "
       "greater than 0 (m), not 0.\n"},
      {d50.c_str(), -0.001,
       "Error: The key 'sediments mean grain diameter' in data file data.json must be a grain "
       "diameter "
       "greater than 0 (m), not -0.001.\n"},
      {d50.c_str(), 1e-6, ""},
      // Above 0, but its cube is 0 and the formulas cannot compute with it.
      {d50.c_str(), 5e-324,
       "Error: The key 'sediments mean grain diameter' in data file data.json is 4.94066e-324, too "
       "small for the bed-load formula: d^3 comes to 0, a number it cannot compute with.\n"},
      {s.c_str(), 1.0,
       "Error: The key 'sediments density' in data file data.json must be greater than 1 (density "
       "relative "
       "to water), not 1.\n"},
      {s.c_str(), 0.5,
       "Error: The key 'sediments density' in data file data.json must be greater than 1 (density "
       "relative "
       "to water), not 0.5.\n"},
      {s.c_str(), 1.0001, ""},
      {s.c_str(), 1e308,
       "Error: The key 'sediments density' in data file data.json is 1e+308, too large for the "
       "bed-load formula: (s - 1) 9.81 comes to inf, a number it cannot compute with.\n"},
      {p.c_str(), 1.0,
       "Error: The key 'sediments porosity' in data file data.json must be at least 0 and below 1, "
       "not 1.\n"},
      {p.c_str(), -0.1,
       "Error: The key 'sediments porosity' in data file data.json must be at least 0 and below 1, "
       "not "
       "-0.1.\n"},
      {p.c_str(), 0.0, ""},
      {p.c_str(), 0.999, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value));
    json j = sedimentFile();
    j["model"]["parameters"][c.key] = c.value;
    const CheckRun run = check(j.dump(), true);
    EXPECT_EQ(run.valid, c.message.empty());
    const std::string expected = c.message.empty() ? "" : c.message + "\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.log, expected);
  }
}

TEST(Reader, ParameterRangeIsCheckedInKeyOrder) {
  struct Case {
    const char* what;
    std::function<json()> file;
    std::string key;
  };
  // Each case breaks two things and expects the key reached first to be named, showing that a
  // parameter is range-checked as it is read, before later keys. With the shallow-water model
  // name, even a density of 0 passes.
  const Case cases[] = {
      {"a bad diameter comes before a bad porosity",
       [] {
         json j = sedimentFile();
         j["model"]["parameters"]["sediments porosity"] = 2;
         j["model"]["parameters"]["sediments mean grain diameter"] = 0;
         return j;
       },
       "sediments mean grain diameter"},
      {"a bad density comes before a missing output",
       [] {
         json j = sedimentFile();
         j["model"]["parameters"]["sediments density"] = 1;
         j.erase("output");
         return j;
       },
       "sediments density"},
      {"a missing friction coefficient comes before a bad porosity",
       [] {
         json j = sedimentFile();
         j["model"]["parameters"].erase("sediments friction coefficient");
         j["model"]["parameters"]["sediments porosity"] = 1;
         return j;
       },
       "sediments friction coefficient"},
      {"Tarnwick does not look at the parameters",
       [] {
         json j = sedimentFile();
         j["model"]["name"] = "Tarnwick";
         j["model"]["parameters"]["sediments density"] = 0;
         return j;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckRun run = check(c.file().dump(), true);
    EXPECT_EQ(run.valid, c.key.empty());
    if (!c.key.empty()) {
      // Only the key is checked: the message wording is covered by the other tests.
      EXPECT_NE(run.log.find("'" + c.key + "'"), std::string::npos) << run.log;
    }
  }
}

TEST(Reader, NoDisplayStillShowsTheStopOnTheErrorStream) {
  json j = baseFile();
  j["mesh"].erase("cells");
  // With display off, the stop still reaches the error stream as well as the log.
  const CheckRun run = check(j.dump(), false);
  EXPECT_FALSE(run.valid);
  EXPECT_EQ(run.err, missing("cells") + "\n");
  EXPECT_EQ(run.log, missing("cells") + "\n");
}

TEST(Reader, AValueOfTheWrongKindIsNamedWithTheKindExpected) {
  struct Case {
    const char* pointer; // where the value is put in the sediment file
    json value;
    const char* expected;
    std::string read;
  };
  // Strings are quoted with JSON escapes. A string longer than 40 bytes is cut to 40 bytes,
  // followed by "..." and its full byte count. The largest 64-bit unsigned value is written in
  // full and 1e300 in exponent form. Arrays and objects are described only by their kind.
  const Case cases[] = {
      {"/tend", "10", "a number", "the string \"10\""},
      {"/tend", true, "a number", "true"},
      {"/tend", false, "a number", "false"},
      {"/tend", nullptr, "a number", "null"},
      {"/tend", json::array({10}), "a number", "an array"},
      {"/tend", json::object({{"s", 10}}), "a number", "an object"},
      {"/tend", "say \"10\"\t", "a number", "the string \"say \\\"10\\\"\\t\""},
      {"/tend", std::string(50, '1'), "a number",
       "the string \"" + std::string(40, '1') + "...\" (50 bytes)"},
      {"/mesh/cells", 3, "a string", "the number 3"},
      {"/mesh/cells", -2.5, "a string", "the number -2.5"},
      {"/mesh/cells", 0.1, "a string", "the number 0.1"},
      {"/mesh/cells", 1e300, "a string", "the number 1e+300"},
      {"/mesh/cells", 18446744073709551615U, "a string", "the number 18446744073709551615"},
      {"/mesh/cells", json::array(), "a string", "an array"},
      {"/output", 5, "an object", "the number 5"},
      {"/output", "out/", "an object", "the string \"out/\""},
      {"/model/conditions", json::array({"ic.txt"}), "an object", "an array"},
      {"/model/parameters", nullptr, "an object", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pointer) + " = " + c.value.dump());
    json j = sedimentFile();
    const json::json_pointer pointer(c.pointer);
    // The pointer both places the value and, through back(), gives the key name the message must
    // use.
    j[pointer] = c.value;
    const CheckRun run = check(j.dump(), false);
    const std::string expected = wrongType(pointer.back(), c.expected, c.read) + "\n";
    EXPECT_FALSE(run.valid);
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.log, expected);
  }
}

TEST(Reader, ValuesThatCannotDescribeARunFail) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::string message; // empty: accepted
  };
  const std::string envelope = "time step enveloppe of results";
  // tend may equal t0, CFL above 1 is accepted, and an envelope interval of 0 is accepted. A tend
  // below t0 stops the check before the missing CFL is reached, so each range is checked as its
  // key is read.
  const Case cases[] = {
      {"tend before t0",
       [](json& j) {
         j["t0"] = 10;
         j["tend"] = 5;
       },
       "Error: The key 'tend' in data file data.json must be at least the start time t0 (10), "
       "not 5.\n"},
      {"tend equal to t0 sets a run up", [](json& j) { j["tend"] = j["t0"]; }, ""},
      {"CFL 0", [](json& j) { j["CFL"] = 0; },
       "Error: The key 'CFL' in data file data.json must be greater than 0, not 0.\n"},
      {"CFL -1", [](json& j) { j["CFL"] = -1; },
       "Error: The key 'CFL' in data file data.json must be greater than 0, not -1.\n"},
      {"CFL above 1 is the user's choice", [](json& j) { j["CFL"] = 1.5; }, ""},
      {"negative envelope interval", [&](json& j) { j["output"][envelope] = -2.5; },
       "Error: The key 'time step enveloppe of results' in data file data.json must be 0 or more "
       "(s), not -2.5.\n"},
      {"envelope interval 0", [&](json& j) { j["output"][envelope] = 0; }, ""},
      {"a bad tend comes before a missing CFL",
       [](json& j) {
         j["tend"] = -1;
         j.erase("CFL");
       },
       "Error: The key 'tend' in data file data.json must be at least the start time t0 (0), "
       "not -1.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json j = baseFile();
    c.change(j);
    const CheckRun run = check(j.dump(), false);
    EXPECT_EQ(run.valid, c.message.empty());
    const std::string expected = c.message.empty() ? "" : c.message + "\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.log, expected);
  }
}

TEST(Reader, UnknownKeysAreWarnedWithTheKnownKeyTheyAreCloseTo) {
  const auto warning = [](const std::string& key, const std::string& where,
                          const std::string& close) {
    // A warning ends in one newline and, unlike a stop, gets no extra one.
    return "Warning: the data file data.json: the key '" + key + "' " + where +
           " is not known and is ignored" +
           (close.empty() ? "" : "; did you mean '" + close + "'?") + "\n";
  };
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::string warnings;
    std::string stop = ""; // the stop that follows, if any
  };
  // Close matches cover a misspelling, a dropped last word, letter case, two swapped letters and
  // an extra word. A two-letter key like dt gets no suggestion. The parameters block is looked at
  // even for the shallow-water model. Keys under extensions are never warned about. A misspelt
  // required key is warned about first, and then the check stops because the real key is missing.
  const Case cases[] = {
      {"misspelt friction", [](json& j) { j["model"]["conditions"]["frction"] = "n.txt"; },
       warning("frction", "in 'conditions'", "friction")},
      {"a fixed bed level file without its last word",
       [](json& j) { j["model"]["conditions"]["fixed bed level"] = "zb.txt"; },
       warning("fixed bed level", "in 'conditions'", "fixed bed level file")},
      {"letter case at the top level", [](json& j) { j["Tend"] = 3; },
       warning("Tend", "at the top level", "tend")},
      {"two neighbours swapped", [](json& j) { j["output"]["gaueges"] = "g.txt"; },
       warning("gaueges", "in 'output'", "gauges")},
      {"a word too many", [](json& j) { j["output"]["output folder"] = "res/"; },
       warning("output folder", "in 'output'", "folder")},
      {"nothing close",
       [](json& j) {
         j["comment"] = "x";
         j["mesh"]["extra"] = 1;
         j["output"]["more"] = nullptr;
       },
       warning("comment", "at the top level", "") + warning("extra", "in 'mesh'", "") +
           warning("more", "in 'output'", "")},
      {"a short key is not close to another short key", [](json& j) { j["dt"] = 1; },
       warning("dt", "at the top level", "")},
      {"sediment parameters are looked at also for Tarnwick",
       [](json& j) {
         j["model"]["parameters"] = {{"sediments porosty", 0.4}};
       },
       warning("sediments porosty", "in 'parameters'", "sediments porosity")},
      {"flux scheme misspelt in 'model'", [](json& j) { j["model"]["flux schema"] = "LHLLC"; },
       warning("flux schema", "in 'model'", "flux scheme")},
      {"anything under extensions",
       [](json& j) {
         j["extensions"] = {{"frction", 1}};
       },
       ""},
      {"a misspelt required key: the warning, then the stop",
       [](json& j) {
         j["model"]["conditions"].erase("initial conditions");
         j["model"]["conditions"]["initial condition"] = "ic.txt";
       },
       warning("initial condition", "in 'conditions'", "initial conditions"),
       missing("initial conditions") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json j = baseFile();
    c.change(j);
    // Shown on the error stream also under -nodisplay.
    const CheckRun run = check(j.dump(), false);
    EXPECT_EQ(run.valid, c.stop.empty());
    EXPECT_EQ(run.err, c.warnings + c.stop);
    EXPECT_EQ(run.log, c.warnings + c.stop);
  }
}

TEST(Reader, AKeyGivenTwiceInAnObjectThatIsReadFailsTheCheck) {
  const auto twice = [](const std::string& key, const std::string& where) {
    // This message ends in two newlines, the second being the one the cases otherwise add after a
    // stop.
    return "Error: The key '" + key + "' in data file data.json is given twice " + where +
           "; give each key once.\n\n";
  };
  const auto unknown = [](const std::string& key, const std::string& close) {
    return "Warning: the data file data.json: the key '" + key +
           "' at the top level is not known and is ignored" +
           (close.empty() ? "" : "; did you mean '" + close + "'?") + "\n";
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits; // text of the base file replaced
    std::string err;                                        // empty: the file passes
  };
  // The duplicate found first in the file is reported, even though CFL is missing and folder is
  // also doubled. An unknown key gets its warning before its duplicate error. Keys differing only
  // in letter case are distinct. Duplicates anywhere under extensions, or inside an object under
  // an unknown key, are not reported.
  const Case cases[] = {
      {"tend twice at the top level",
       {{"\"tend\":10.5", "\"tend\":10,\"tend\":1e300"}},
       twice("tend", "at the top level")},
      {"the model name twice in 'model'",
       {{"\"name\":\"Tarnwick\"", "\"name\":\"Tarnwick\",\"name\":\"Brennock\""}},
       twice("name", "in 'model'")},
      {"an object twice at the top level",
       {{"\"model\":{", "\"mesh\":{\"nodes\":\"n.txt\"},\"model\":{"}},
       twice("mesh", "at the top level")},
      {"a key of 'parameters', also for Tarnwick",
       {{"\"flux scheme\"",
         "\"parameters\":{\"sediments density\":2,\"sediments density\":3},\"flux scheme\""}},
       twice("sediments density", "in 'parameters'")},
      {"the first in the file counts, before a missing key",
       {{"\"CFL\":0.9,", ""},
        {"\"cells\":\"cells.txt\"", "\"cells\":\"a.txt\",\"cells\":\"b.txt\""},
        {"\"folder\":\"out/\"", "\"folder\":\"a/\",\"folder\":\"b/\""}},
       twice("cells", "in 'mesh'")},
      {"an unknown key twice at the top level",
       {{"\"t0\":0", "\"t0\":0,\"comment\":1,\"comment\":2"}},
       unknown("comment", "") + twice("comment", "at the top level")},
      {"keys differing in letter case are two keys",
       {{"\"t0\":0", "\"t0\":0,\"Tend\":3"}},
       unknown("Tend", "tend")},
      {"anything under extensions",
       {{"\"t0\":0", "\"t0\":0,\"extensions\":{\"a\":1,\"a\":{\"b\":[{\"c\":1,\"c\":2}]}}"}},
       ""},
      {"an object under an unknown key",
       {{"\"t0\":0", "\"t0\":0,\"notes\":{\"a\":1,\"a\":2}"}},
       unknown("notes", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = baseFile().dump();
    for (const auto& [from, to] : c.edits) {
      // Each edit text must be present in the compact dump, or the case would silently test the
      // unchanged file.
      ASSERT_NE(text.find(from), std::string::npos) << from;
      text.replace(text.find(from), from.size(), to);
    }
    const CheckRun run = check(text, false);
    // Warnings alone leave the file valid; only a message containing Error fails it.
    EXPECT_EQ(run.valid, c.err.find("Error") == std::string::npos);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.log, c.err);
  }
}

TEST(Reader, CloseKeyFollowsItsRules) {
  const std::vector<std::string> known = {"friction", "fixed bed level file", "CFL", "t0", "tend"};
  // Words repeated a hundred thousand times: a key of megabytes, read in one pass.
  const auto repeated = [](const std::string& words) {
    std::string key;
    for (int i = 0; i < 100000; ++i) {
      key += words;
    }
    return key;
  };
  struct Case {
    std::string key;
    const char* close;
  };
  // Letter case, one or two changed, dropped or swapped letters, and extra or missing words are
  // matched. fricc, tendxxx and the empty key match nothing. The 5 MiB run of x matches nothing,
  // and the repeated-word keys of about a megabyte must still find their match.
  const Case cases[] = {
      {"FRICTION", "friction"},
      {"frction", "friction"},
      {"frictoin", "friction"},
      {"fricc", ""},
      {"cfl", "CFL"},
      {"CLF", "CFL"},
      {"t1", "t0"},
      {"Tend", "tend"},
      {"tnd", "tend"},
      {"fixed bed level", "fixed bed level file"},
      {"bed level file", "fixed bed level file"},
      {"fixed bed level file name", "fixed bed level file"},
      {"level", "fixed bed level file"},
      {"level level level", "fixed bed level file"},
      {"tendxx", "tend"},
      {"tendxxx", ""},
      {"", ""},
      {std::string(5 << 20, 'x'), ""},
      {repeated("friction "), "friction"},
      {repeated("bed level ") + "file", "fixed bed level file"},
      {repeated("bed level ") + "file x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.substr(0, 40) + " (" + std::to_string(c.key.size()) + " bytes)");
    EXPECT_EQ(utils::Reader::closeKey(c.key, known), c.close);
  }
}

TEST(Reader, TheDataFileIsReadOnceAndKeptForTheReading) {
  testsupport::ScratchDir dir;
  dir.write("data.json", baseFile().dump());
  Globals::spyFile.open(dir.file("log.txt"));
  utils::Reader reader(dir.file("data.json"));
  // The file is gone before the check: the check and the reading use the copy read at the open.
  std::filesystem::remove(dir.file("data.json"));
  EXPECT_TRUE(reader.CheckDataFileValidity());
  Globals::spyFile.close();
  EXPECT_EQ(reader.data(), baseFile());
}

TEST(Reader, ValidateKeyThrowsWithCodeAndKey) {
  testsupport::ScratchDir dir;
  dir.write("data.json", "{}");
  utils::Reader reader(dir.file("data.json"));
  const json parent =
      json::parse(R"({"a": "text", "b": 2.5, "c": -3, "d": false, "e": null, "f": {}})");
  struct Case {
    const char* key;
    int kind; // 0 string, 1 number, 2 any, 3 object
    int code; // 0: passes
  };
  // Code 1 means the key is absent and code 2 means it has the wrong kind. A double accepts only
  // numbers, so -3 passes while false and null fail. json accepts any present value, null
  // included. object_t accepts only objects.
  const Case cases[] = {
      {"a", 0, 0}, {"a", 1, 2}, {"a", 2, 0}, {"a", 3, 2}, {"b", 1, 0}, {"b", 0, 2}, {"b", 3, 2},
      {"c", 1, 0}, {"d", 1, 2}, {"d", 0, 2}, {"d", 2, 0}, {"e", 1, 2}, {"e", 2, 0}, {"e", 3, 2},
      {"f", 3, 0}, {"f", 2, 0}, {"f", 1, 2}, {"z", 2, 1}, {"z", 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " kind " + std::to_string(c.kind));
    try {
      if (c.kind == 0) {
        reader.validateKey<std::string>(parent, c.key);
      } else if (c.kind == 1) {
        reader.validateKey<double>(parent, c.key);
      } else if (c.kind == 2) {
        reader.validateKey<json>(parent, c.key);
      } else {
        reader.validateKey<json::object_t>(parent, c.key);
      }
      EXPECT_EQ(c.code, 0);
    } catch (const ReaderException& e) {
      EXPECT_EQ(e.errorCode, c.code);
      EXPECT_EQ(e.key, c.key);
      // what() must return the same text as the stored message.
      EXPECT_EQ(std::string(e.what()), e.message);
    }
  }
}

TEST(ReaderDeathTest, InvalidJsonStopsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    std::string text;
    std::string detail;
  };
  // The nesting limit is 100 levels and the reported byte is 1-based. In the first nesting case,
  // the prefix {"extensions": takes 15 bytes and opens level 1, and the 100th [ at byte 115 opens
  // level 101. A bare run of [ reaches level 101 at byte 101. An overflowing number names the key
  // it belongs to, which for a value inside an array is the array's key.
  const Case cases[] = {
      {"empty file", "", "unexpected end of input"},
      {"syntax error", "{\"name\": \"a\",, }", "syntax error"},
      {"comment", "// run\n{\"name\": \"a\"}", "syntax error"},
      {"number too large for a double", "{\"t0\": 1e999}",
       "number overflow parsing '1e999', the value of the key 't0' is too large for a double\n$"},
      {"overflow inside an array names the key of the array",
       "{\"extensions\": [{\"a\": 1}, -1e400]}",
       "the value of the key 'extensions' is too large for a double"},
      {"NaN names its key", "{\"name\": \"a\", \"CFL\": NaN}",
       "invalid literal.*\\(in the value of the key 'CFL'\\)"},
      {"text after the root object", "{\"name\": \"a\"} tail", "expected end of input"},
      {"a second object", "{\"name\": \"a\"}\n{}", "expected end of input"},
      {"nesting deeper than 100 levels",
       "{\"extensions\": " + std::string(100, '[') + std::string(100, ']') + "}",
       "arrays and objects are nested deeper than 100 levels at byte 115\n$"},
      {"100 000 levels", std::string(100000, '['),
       "arrays and objects are nested deeper than 100 levels at byte 101\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir dir;
    dir.write("data.json", c.text);
    const std::string path = dir.file("data.json");
    EXPECT_EXIT(
        {
          utils::Reader reader(path);
          reader.CheckDataFileValidity();
        },
        ::testing::ExitedWithCode(255),
        "^Error: the data file .*data\\.json is not valid JSON: .*" + c.detail);
  }
}

TEST(ReaderDeathTest, AFileThatCannotBeOpenedStopsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A file that cannot be opened stops the run in the constructor, before any check, with its own
  // message.
  EXPECT_EXIT(utils::Reader reader("no_such_dir/data.json"), ::testing::ExitedWithCode(255),
              "^Fatal error\\. Impossible to open file no_such_dir/data\\.json\\.\n$");
}

} // namespace
