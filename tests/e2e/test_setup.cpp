// The set-up of a run as both solver programs see it: the data file read once (also from a named
// pipe or the standard input), unknown keys warned with the known key they are close to, values
// that cannot describe a run refused naming the file and the key, result files that would
// overwrite an input or another result refused before any of them is created, an output folder
// that cannot take files refused, and every stop shown on the error stream under -nodisplay.
//
// The mesh is three 10 m squares in a row, walled all round, still water 1 m deep:
//
//   4----5----6----7
//   | 0  | 1  | 2  |
//   0----1----2----3

#include "tests/e2e/ChannelMesh.hpp"
#include "tests/support/SmallFilesystem.hpp"
#include "tests/support/TestSupport.hpp"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testsupport::RunResult;
using testsupport::ScratchDir;

using channelmesh::kCells;
using channelmesh::kEdges;
using channelmesh::kInitial;
using channelmesh::kNodes;

// Every test runs each of its cases once per executable in this list. SCOPED_TRACE(exe) puts the
// executable into any failure message.
const char* const kPrograms[] = {TARNWICK_SERIAL_EXE, TARNWICK_EXE};

using channelmesh::channelData;

using Files = std::vector<std::pair<std::string, std::string>>;

// Writes the four mesh files, then data.json indented by two spaces, then creates out/. The extra
// `files` are written last, so one of them with a standard name replaces that file: the raw text
// of data.json, or an edited edges.txt. Because out/ exists first, an extra file may also be
// placed under out/.
void writeCase(const ScratchDir& dir, const json& data, const Files& files = {}) {
  dir.write("nodes.txt", kNodes);
  dir.write("cells.txt", kCells);
  dir.write("edges.txt", kEdges);
  dir.write("initial.txt", kInitial);
  dir.write("data.json", data.dump(2));
  fs::create_directories(dir.path() / "out");
  for (const auto& [name, content] : files) {
    dir.write(name, content);
  }
}

// Every regular file under `root` with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // Keys are paths relative to `root`, so two snapshots of the same folder taken before and after
  // a run compare directly as maps. Folders are not recorded, so a new empty folder would not
  // change the snapshot.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] =
          ScratchDir::readFile(entry.path().string());
    }
  }
  return files;
}

RunResult run(const ScratchDir& dir, const char* exe, std::vector<std::string> args = {}) {
  // An empty argument list means the usual `-f data.json -nodisplay`. The program's working folder
  // is always `dir`, so relative names in the data file resolve there.
  if (args.empty()) {
    args = {"-f", "data.json", "-nodisplay"};
  }
  return testsupport::runProgram(exe, args, dir.path().string());
}

// Runs a shell command line in `dir` and collects its status and streams.
RunResult runShell(const ScratchDir& dir, const std::string& line) {
  // The streams are caught in a separate scratch folder, so the capture files never appear in a
  // snapshot of `dir`.
  ScratchDir io;
  const std::string cmd = "cd " + testsupport::shellQuote(dir.path().string()) + " && " + line +
                          " > " + testsupport::shellQuote(io.file("out.txt")) + " 2> " +
                          testsupport::shellQuote(io.file("err.txt"));
  const int raw = std::system(cmd.c_str());
  RunResult r;
  // std::system returns a wait status. A run ended by a signal maps to 1000 plus the raw status,
  // which can never equal an exit code of 0 to 255.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw;
  r.out = io.read("out.txt");
  r.err = io.read("err.txt");
  return r;
}

// Two misspelled keys in 'conditions', each warned with the known key it is close to, while the
// run still writes its envelope.
TEST(SetUp, UnknownKeysAreWarnedAndTheRunGoesOn) {
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    json data = channelData();
    data["model"]["conditions"]["frction"] = "friction.txt";
    data["model"]["conditions"]["fixed bed level"] = "bed.txt";
    writeCase(dir, data);
    const RunResult r = run(dir, exe);
    EXPECT_EQ(r.status, 0) << r.err;
    // 'frction' is set first, yet its warning comes second: the warnings follow the sorted order
    // of the keys, not the order in which the test set them. The same text must also appear in
    // log.txt.
    const std::string warnings =
        "Warning: the data file data.json: the key 'fixed bed level' in 'conditions' is not "
        "known and is ignored; did you mean 'fixed bed level file'?\n"
        "Warning: the data file data.json: the key 'frction' in 'conditions' is not known and is "
        "ignored; did you mean 'friction'?\n";
    EXPECT_EQ(r.err, warnings);
    EXPECT_NE(dir.read("log.txt").find(warnings), std::string::npos);
    EXPECT_TRUE(dir.exists("out/enveloppe.txt"));
  }
}

// Runs `exe -f data.json -nodisplay` in `dir` and returns its status and error stream with the
// peak resident set of the program in KiB (as wait4 reports it, also under the sanitizers).
std::pair<RunResult, long> runMeasured(const ScratchDir& dir, const char* exe) {
  // The streams go to their own scratch folder, and standard input is /dev/null, so the program
  // cannot wait on the test's input.
  ScratchDir io;
  // With `exec`, the shell's process becomes the program itself, so the usage that wait4 reports
  // for the child is the program's and not the shell's.
  const std::string line = "exec " + testsupport::shellQuote(exe) +
                           " -f data.json -nodisplay < /dev/null > " +
                           testsupport::shellQuote(io.file("out.txt")) + " 2> " +
                           testsupport::shellQuote(io.file("err.txt"));
  const std::string folder = dir.path().string();
  const pid_t pid = ::fork();
  // In the child, a failed chdir or execl ends the process with _exit(127). _exit skips the atexit
  // handlers and the test framework's teardown, which belong to the parent.
  if (pid == 0) {
    if (::chdir(folder.c_str()) == 0) {
      ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  RunResult r;
  long peakKiB = 0;
  int status = 0;
  rusage usage{};
  // If fork or wait4 fails, peakKiB stays 0 and `r` keeps its default status.
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
    // On Linux, ru_maxrss is given in KiB.
    peakKiB = usage.ru_maxrss;
  }
  r.out = io.read("out.txt");
  r.err = io.read("err.txt");
  return {r, peakKiB};
}

// An unknown key of five megabytes is warned about as a short one is, without the memory or the
// time of measuring it against every known key: one word at the top level, and many words in
// 'conditions', all of them words of a known key.
TEST(SetUp, AnUnknownKeyOfMegabytesCostsLittleMemory) {
  // "bed level " (10 bytes) is repeated until the text holds at least 5 << 20 = 5242880 bytes.
  // Appending "file" makes the key end like the known key 'fixed bed level file'.
  std::string words;
  while (words.size() < (5U << 20)) {
    words += "bed level ";
  }
  words += "file";
  struct Case {
    const char* what;
    std::string key;
    bool inConditions;
    std::string err;
  };
  const std::string warning = "Warning: the data file data.json: the key ";
  // Both warnings show only the first 40 bytes of the key, then "..." and its byte count. For the
  // many-words case, the 40 bytes are exactly four copies of "bed level ". The one-word key of
  // 'x's gets no suggestion; the many-words key gets one.
  const Case cases[] = {
      {"one word", std::string(5 << 20, 'x'), false,
       warning + "'" + std::string(40, 'x') +
           "...' (5242880 bytes) at the top level is not known and is ignored\n"},
      {"many words", words, true,
       warning + "'bed level bed level bed level bed level ...' (" + std::to_string(words.size()) +
           " bytes) in 'conditions' is not known and is ignored; did you mean 'fixed bed level "
           "file'?\n"},
  };
  for (const char* exe : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exe) + ": " + c.what);
      ScratchDir dir;
      // The conditional picks either the 'conditions' object or the top level as a json lvalue, so
      // the key is inserted in place.
      json data = channelData();
      (c.inConditions ? data["model"]["conditions"] : data)[c.key] = "x";
      writeCase(dir, data);
      const auto [r, peakKiB] = runMeasured(dir, exe);
      // Only the first 2000 bytes of the error stream go into a failure message, since a warning
      // may echo a long key.
      EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
      EXPECT_EQ(r.err, c.err);
      // The bound is 300 * 1024 KiB = 300 MiB, sixty times the 5 MiB key.
      EXPECT_LT(peakKiB, 300 * 1024);
    }
  }
}

TEST(SetUp, ValuesThatCannotDescribeARunStopNamingTheFileAndTheKey) {
  struct Case {
    const char* what;
    // The CFL value is spliced into the text as written, so a number that json cannot hold as a
    // double, such as "1e400", can still reach the program.
    std::string cfl;      // the CFL number as written in the file
    json::object_t other; // other values changed at the top level
    json envelope;        // envelope interval
    std::string err;
  };
  const std::string envelopeKey = "time step enveloppe of results";
  // The checks on values end their message with an empty line; the JSON overflow ends with a
  // single newline. The 'tend' check names the start time as well: t0 = 10, tend = 5.
  const Case cases[] = {
      {"tend before t0",
       "0.9",
       {{"t0", 10}, {"tend", 5}},
       5,
       "Error: The key 'tend' in data file data.json must be at least the start time t0 (10), "
       "not 5.\n\n"},
      {"CFL 0",
       "0",
       {},
       5,
       "Error: The key 'CFL' in data file data.json must be greater than 0, not 0.\n\n"},
      {"CFL -1",
       "-1",
       {},
       5,
       "Error: The key 'CFL' in data file data.json must be greater than 0, not -1.\n\n"},
      {"negative envelope interval",
       "0.9",
       {},
       -1,
       "Error: The key 'time step enveloppe of results' in data file data.json must be 0 or more "
       "(s), not -1.\n\n"},
      {"a CFL number too large for a double",
       "1e400",
       {},
       5,
       "Error: the data file data.json is not valid JSON: number overflow parsing '1e400', the "
       "value of the key 'CFL' is too large for a double\n"},
  };
  for (const char* exe : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exe) + ": " + c.what);
      ScratchDir dir;
      json data = channelData();
      for (const auto& [key, value] : c.other) {
        data[key] = value;
      }
      data["output"][envelopeKey] = c.envelope;
      // 12345 is a placeholder that text.replace swaps for c.cfl at its first occurrence; 5 is the
      // placeholder's length. This holds only while no earlier part of the dump contains 12345.
      data["CFL"] = 12345;
      std::string text = data.dump(2);
      text.replace(text.find("12345"), 5, c.cfl);
      // `data` is written first, then overwritten by `text` through the extra files, which
      // writeCase writes last.
      writeCase(dir, data, {{"data.json", text}});
      // Under -nodisplay as well: a stop always reaches the error stream.
      const RunResult r = run(dir, exe);
      // A stop exits with status 255 and leaves no envelope file, so no result was written.
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.err, c.err);
      EXPECT_FALSE(dir.exists("out/enveloppe.txt"));
    }
  }
}

TEST(SetUp, TheDataFileIsReadOnceFromAPipeOrTheStandardInput) {
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    {
      SCOPED_TRACE("named pipe");
      ScratchDir dir;
      writeCase(dir, channelData());
      // A named pipe yields its contents once. A second open by the program finds no writer and
      // blocks until the timeout ends the run with a non-zero status.
      ASSERT_EQ(::mkfifo(dir.file("data.fifo").c_str(), 0600), 0);
      // The writer and the program are bounded so that a second open fails the test instead of
      // hanging it.
      const RunResult r =
          runShell(dir, "(timeout 60 sh -c 'cat data.json > data.fifo' &) ; timeout 60 " +
                            testsupport::shellQuote(exe) + " -f data.fifo -nodisplay < /dev/null");
      // The background writer and `< /dev/null` keep the test's own standard input out of the run.
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(dir.exists("out/enveloppe.txt"));
    }
    {
      SCOPED_TRACE("standard input, a pipe");
      ScratchDir dir;
      writeCase(dir, channelData());
      // /dev/stdin is the read end of `cat`'s pipe, which can be read only once, just like the
      // named pipe.
      const RunResult r =
          runShell(dir, "cat data.json | timeout 60 " + testsupport::shellQuote(exe) +
                            " -f /dev/stdin -nodisplay");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(dir.exists("out/enveloppe.txt"));
    }
  }
}

TEST(SetUp, DataFilesThatAreNotOneJsonValueStop) {
  struct Case {
    const char* what;
    std::string text;
    std::string err;
  };
  // Each of these texts is rejected before any data key is checked: the file must be one JSON
  // value and nothing after it.
  const std::string notJson = "Error: the data file data.json is not valid JSON: ";
  // 100000 '[' exceed the depth limit of 100 at the 101st bracket, byte 101. In the "last read"
  // text, the newline after the object is shown as <U+000A>.
  const Case cases[] = {
      {"100 000 opening brackets", std::string(100000, '['),
       notJson + "arrays and objects are nested deeper than 100 levels at byte 101\n"},
      {"text after the object", "{\"name\": \"a\"}\nrun 2\n",
       notJson + "parse error at line 2, column 1: syntax error while parsing value - invalid "
                 "literal; last read: '\"a\"}<U+000A>r'; expected end of input\n"},
      {"a second object", channelData().dump() + "\n{}",
       notJson + "parse error at line 2, column 1: syntax error while parsing value - "
                 "unexpected '{'; expected end of input\n"},
  };
  for (const char* exe : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exe) + ": " + c.what);
      ScratchDir dir;
      writeCase(dir, channelData(), {{"data.json", c.text}});
      const RunResult r = run(dir, exe);
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.err, c.err);
    }
  }
}

TEST(SetUp, AResultThatWouldOverwriteAnInputOrAResultStopsBeforeAnyIsCreated) {
  // Builds a gauges.txt whose one gauge writes its results to `results`. Gauge names are resolved
  // under the output folder, so "../data.json" becomes out/../data.json, the data file itself.
  const auto gauges = [](const std::string& results) {
    return Files{{"gauges.txt", "1 " + results + " 1\n5 5 0\n"}};
  };
  struct Case {
    const char* what;
    Files files;
    std::function<void(json&)> data;
    std::string err;
    // Most cases use the default arguments; only the last one passes another data file name.
    std::vector<std::string> args = {"-f", "data.json", "-nodisplay"};
  };
  // Section names are used as written ("./nodes.txt", "log.txt"), while gauge and picture names
  // get out/ in front. So the section file out/g.txt and the gauge file g.txt are one file. The
  // times 10.001 and 10.004 both give pic_10_00.txt, just as time 1 gives pic_1_00.txt.
  const Case cases[] = {
      {"gauge results named as the data file", gauges("../data.json"),
       [](json& j) { j["output"]["gauges"] = "gauges.txt"; },
       "Error: the gauge results file out/../data.json (named in gauges.txt) is the same file as "
       "the data file data.json: the run would overwrite this input; give the result file "
       "another name\n"},
      {"section results named as the nodes file",
       {{"sections.txt", "1 1 ./nodes.txt\n1 0\n"}},
       [](json& j) { j["output"]["discharges"] = "sections.txt"; },
       "Error: the section results file ./nodes.txt (named in sections.txt) is the same file as "
       "the nodes file nodes.txt: the run would overwrite this input; give the result file "
       "another name\n"},
      {"section results named as the run log",
       {{"sections.txt", "1 1 log.txt\n1 0\n"}},
       [](json& j) { j["output"]["discharges"] = "sections.txt"; },
       "Error: the section results file log.txt (named in sections.txt) is the same file as the "
       "run log log.txt: the run would overwrite this input; give the result file another "
       "name\n"},
      {"section results named as a time series",
       {{"edges.txt", std::string(kEdges).replace(std::string(kEdges).find("0 -5 0 1 -5"), 11,
                                                  "0 -33 0 1 -33 hydro.txt")},
        {"hydro.txt", "2\n0 0\n100 0\n"},
        {"sections.txt", "1 1 hydro.txt\n1 0\n"}},
       [](json& j) { j["output"]["discharges"] = "sections.txt"; },
       "Error: the section results file hydro.txt (named in sections.txt) is the same file as the "
       "time-series file hydro.txt (named in edges.txt): the run would overwrite this input; give "
       "the result file another name\n"},
      {"a picture named as the picture times file",
       {{"out/pic_1_00.txt", "1\n1\n"}},
       [](json& j) { j["output"]["snapshots of flow"] = "out/pic_1_00.txt"; },
       "Error: the picture file out/pic_1_00.txt of time 1 (named in out/pic_1_00.txt) is the "
       "same file as the picture times file out/pic_1_00.txt: the run would overwrite this input; "
       "give the result file another name\n"},
      {"gauge results named as the section results",
       {{"gauges.txt", "1 g.txt 1\n5 5 0\n"}, {"sections.txt", "1 1 out/g.txt\n1 0\n"}},
       [](json& j) {
         // Both outputs are named in the same case, so the two result names must be compared with
         // each other, not only with the inputs.
         j["output"]["gauges"] = "gauges.txt";
         j["output"]["discharges"] = "sections.txt";
       },
       "Error: the section results file out/g.txt (named in sections.txt) is the same file as the "
       "gauge results file out/g.txt (named in gauges.txt): one result would overwrite the other; "
       "give the result file another name\n"},
      {"two picture times with one file name",
       {{"pictures.txt", "2\n10.001\n10.004\n"}},
       [](json& j) { j["output"]["snapshots of flow"] = "pictures.txt"; },
       "Error: the picture file out/pic_10_00.txt of time 10.004 (named in pictures.txt) is the "
       "same file as the picture file out/pic_10_00.txt of time 10.001 (named in pictures.txt): "
       "one result would overwrite the other; give the result file another name\n"},
      {"gauge results named as the envelope", gauges("enveloppe.txt"),
       [](json& j) { j["output"]["gauges"] = "gauges.txt"; },
       "Error: the envelope file out/enveloppe.txt is the same file as the gauge results file "
       "out/enveloppe.txt (named in gauges.txt): one result would overwrite the other; give the "
       "result file another name\n"},
      {"the run log as the data file",
       {{"log.txt", channelData().dump(2)}},
       {},
       "Error: the data file log.txt is the run log log.txt of the working folder, which the run "
       "would overwrite; give the data file another name\n",
       {"-f", "log.txt", "-nodisplay"}},
  };
  for (const char* exe : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exe) + ": " + c.what);
      ScratchDir dir;
      json data = channelData();
      // The last case leaves `data` as an empty std::function and changes nothing in the data.
      if (c.data) {
        c.data(data);
      }
      writeCase(dir, data, c.files);
      const std::map<std::string, std::string> before = snapshot(dir.path());
      const RunResult r = run(dir, exe, c.args);
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.err, c.err);
      // Every file as it was, and no result file created: only the run log is new.
      std::map<std::string, std::string> after = snapshot(dir.path());
      // log.txt is dropped only when the run created it. In the case where log.txt is the data
      // file, the comparison also checks that the log was left untouched.
      if (before.count("log.txt") == 0) {
        after.erase("log.txt");
      }
      EXPECT_EQ(after, before);
    }
  }
}

TEST(SetUp, AnOutputFolderThatDoesNotTakeFilesStopsTheSetUp) {
  // The tests may run as root, for whom permissions do not forbid a file: the folders here
  // cannot take one whoever asks.
  struct Case {
    const char* what;
    std::string folder;
    std::string shown;
  };
  // A vector, so that a case can be added at run time.
  std::vector<Case> cases = {
      {"missing folder", "nowhere/", "nowhere"},
      {"a plain file as folder", "plain/", "plain"},
      {"a prefix in a missing folder", "nowhere/run1_", "nowhere"},
  };
  // /proc exists only on systems that provide it.
  if (fs::is_directory("/proc/self")) {
    cases.push_back({"a folder of the system that takes no new file", "/proc/", "/proc"});
  }
  for (const char* exe : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exe) + ": " + c.what);
      ScratchDir dir;
      json data = channelData();
      data["output"]["folder"] = c.folder;
      // "plain" is a regular file, so "plain/" names a folder that cannot exist.
      writeCase(dir, data, {{"plain", "not a folder\n"}});
      const std::map<std::string, std::string> before = snapshot(dir.path());
      const RunResult r = run(dir, exe);
      EXPECT_EQ(r.status, 255);
      // The error names the probe file as the folder value followed by tarnwick_probe_0.tmp. The
      // folder shown is the value up to its last slash: "nowhere/run1_" is shown as "nowhere".
      EXPECT_EQ(r.err, "Error: data.json, key 'folder': the output folder " + c.shown +
                           " does not exist or does not accept a new file (" + c.folder +
                           "tarnwick_probe_0.tmp could not be created); every result file of the "
                           "run would be lost\n");
      std::map<std::string, std::string> after = snapshot(dir.path());
      // No case writes a log before the run, so any log.txt is new and is always dropped.
      after.erase("log.txt");
      EXPECT_EQ(after, before);
    }
  }
}

TEST(SetUp, ABoundaryCodeTheModelDoesNotHaveIsExplained) {
  json data = channelData();
  // With this model and these sediment parameters, the edited record 3 uses code -4, which is not
  // among the model's codes.
  data["model"]["name"] = "Brennock";
  data["model"]["parameters"] = {{"sediments mean grain diameter", 0.002},
                                 {"sediments density", 2.65},
                                 {"sediments friction coefficient", 0.03},
                                 {"sediments porosity", 0.4}};
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    // "1 -5 1 2 -5" is 11 bytes long; the record becomes "1 -4 1 2 -4 1.5".
    writeCase(dir, data,
              {{"edges.txt", std::string(kEdges).replace(std::string(kEdges).find("1 -5 1 2 -5"),
                                                         11, "1 -4 1 2 -4 1.5")}});
    const RunResult r = run(dir, exe);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Boundary condition of type -4 not defined!\n"
                     "Error: edges.txt, record 3: code -4 is not a code of the sediment model "
                     "(\"Brennock\"), which accepts the codes -1 (interior edge, with the flux "
                     "scheme \"LHLLC\"), 1 (interior edge, LHLLC flux), -2 (transmissive), -3 "
                     "(imposed unit discharge) and -5 (wall) (records are counted from 0)\n");
  }
}

TEST(SetUp, AResultNameLongerThanTheFolderTakesStopsBeforeAnyStep) {
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    json data = channelData();
    data["output"]["snapshots of flow"] = "pictures.txt";
    // The picture of time -1e300 is named with the 301 digits of the double nearest to it.
    writeCase(dir, data, {{"pictures.txt", "2\n0\n-1e300\n"}});
    // A negative result means the limit is unknown. The test then runs only where a name of 313
    // bytes is too long.
    const long most = ::pathconf((dir.path() / "out").c_str(), _PC_NAME_MAX);
    if (most < 0 || most >= 313) {
      GTEST_SKIP() << "the scratch folder takes file names of 313 bytes";
    }
    const std::map<std::string, std::string> before = snapshot(dir.path());
    // The name is 4 bytes of "pic_", 1 for the sign, 301 digits and 7 bytes of "_00.txt", 313 in
    // all. With "out/" in front it makes the 317 bytes shown, cut to its first 40 bytes.
    const RunResult r = run(dir, exe);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Error: the picture file \"out/pic_-1000000000000000052504760255204...\" "
                     "(317 bytes) of time -1e+300 (named in pictures.txt) cannot be created: its "
                     "file name has 313 bytes, more than the " +
                         std::to_string(most) + " that the folder out takes\n");
    // No result file was created, and the log ends with the set-up.
    std::map<std::string, std::string> after = snapshot(dir.path());
    const std::string log = after["log.txt"];
    after.erase("log.txt");
    EXPECT_EQ(after, before);
    // The log holds the set-up line for the pictures but no "Total execution time", so no step
    // ran.
    EXPECT_NE(log.find("  Pictures of the hydraulic state: times read in pictures.txt\n"),
              std::string::npos);
    EXPECT_EQ(log.find("Total execution time"), std::string::npos);
  }
}

// One rectangular cell of 10 m by `width`, walled all round, still water 1 m deep: a cell of
// almost no area stops the set-up, naming the cells file and the cell, where its step would have
// stopped the run at the first step; a thin one that the method can compute on runs to the end.
TEST(SetUp, ACellOfAlmostNoAreaStopsTheSetUpAndAThinOneRuns) {
  struct Case {
    const char* width;
    std::string err; ///< empty: the run ends with status 0
  };
  const Case cases[] = {
      {"1e-16",
       "Error: cells.txt, cell 0: the cell has almost no area: its nodes lie nearly on one "
       "line: node 2 is 1e-16 m off the line through nodes 0 and 1, which are 10 m apart; "
       "a cell needs an area (cells are counted from 0)\n"},
      {"0.001", ""},
  };
  // A short end time keeps the thin-cell run brief.
  json data = channelData();
  data["tend"] = 0.1;
  for (const char* exe : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exe) + ": " + c.width + " m");
      ScratchDir dir;
      const std::string w = c.width;
      // Nodes 0 to 3 form a rectangle of 10 m by `w`, with its four edges as walls. With w =
      // 1e-16, node 2 at (10, 1e-16) lies 1e-16 m off the x axis through nodes 0 and 1, which are
      // 10 m apart.
      writeCase(dir, data,
                {{"nodes.txt", "4\n0 0 0\n10 0 0\n10 " + w + " 0\n0 " + w + " 0\n"},
                 {"cells.txt", "1\n4 0 1 2 3\n"},
                 {"edges.txt", "4\n0 -5 0 1 -5\n0 -5 1 2 -5\n0 -5 2 3 -5\n0 -5 3 0 -5\n"},
                 {"initial.txt", "1 0 0\n"}});
      const RunResult r = run(dir, exe);
      // An empty expected error means the run must reach its end, shown by "Total execution time"
      // in the log.
      if (c.err.empty()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(dir.read("log.txt").find("Total execution time"), std::string::npos);
      } else {
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(dir.exists("out/enveloppe.txt"));
      }
    }
  }
}

TEST(SetUp, ARunLogThatCannotBeWrittenFailsTheRun) {
  for (const char* exe : kPrograms) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    // The run works in a full file system; its inputs are there, its results elsewhere.
    const testsupport::SmallFilesystem full(dir.path() / "full");
    // The test is skipped where a small file system cannot be mounted.
    if (!full.mounted()) {
      GTEST_SKIP() << full.whyNot();
    }
    json data = channelData();
    // An absolute output folder outside the full file system, so the results can still be written
    // there.
    data["output"]["folder"] = dir.file("out") + "/";
    writeCase(dir, data);
    // The inputs are copied in before fill(), so they can be read while nothing new fits. The run
    // log is then the only file the run must create inside full.
    for (const char* name : {"nodes.txt", "cells.txt", "edges.txt", "initial.txt", "data.json"}) {
      fs::copy_file(dir.path() / name, dir.path() / "full" / name);
    }
    full.fill();
    // The working folder is `full`, so log.txt is written into the full file system.
    const RunResult r =
        testsupport::runProgram(exe, {"-f", "data.json", "-nodisplay"}, dir.file("full"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Error: cannot write the run log log.txt\n");
    // The results are complete: only the log is lost.
    EXPECT_TRUE(dir.exists("out/enveloppe.txt"));
  }
}

} // namespace
