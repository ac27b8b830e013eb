/*
 * Runs the set-up checks that stop a run before it could overwrite its own files or compute with
 * constants that cannot be held. File comparisons use the identity that utils::identify gives,
 * taken once per file. Result files are checked in order: name length first, then against every
 * input, then against the results already seen. The output folder is tested by creating and
 * removing a probe file, and the sediment constants are tested in a fixed order, with the first
 * one that is not normal returned.
 */
#include "solver/SetupChecks.hpp"

#include "common/utils.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace SetupChecks {

namespace {

namespace fs = std::filesystem;

// The identity is computed once per input, so it is not taken again for each result file.
struct Entry {
  const RunFile* file;
  utils::FileIdentity identity;
};

// The Entry points into the caller's vector, which must stay unchanged while the Entry is used.
Entry entry(const RunFile& file) { return {&file, utils::identify(file.path)}; }

[[noreturn]] void stopSame(const RunFile& result, const RunFile& other, const char* what) {
  utils::stopRun("Error: " + describe(result) + " is the same file as " + describe(other) + ": " +
                 what + "; give the result file another name\n");
}

// Stops the run when the last part of `result`'s name is longer than its folder takes. A folder
// that does not exist or sets no limit is left to the creation of the file.
void checkNameLength(const RunFile& result) {
  const fs::path path(result.path);
  const std::string name = path.filename().string();
  std::string folder = path.parent_path().string();
  // An empty parent means the working directory; pathconf is given "." instead of an empty path.
  if (folder.empty()) {
    folder = ".";
  }
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 when the folder sets no limit or cannot be queried; the check is then
  // skipped. With a limit of 255, a name of 300 bytes stops the run.
  if (most < 0 || name.size() <= static_cast<std::size_t>(most)) {
    return;
  }
  utils::stopRun("Error: the " + result.role + " " + utils::quoted(result.path) +
                 (result.note.empty() ? "" : " " + result.note) +
                 " cannot be created: its file name has " + std::to_string(name.size()) +
                 " bytes, more than the " + std::to_string(most) + " that the folder " + folder +
                 " takes\n");
}

} // namespace

std::string describe(const RunFile& file) {
  return "the " + file.role + " " + file.path + (file.note.empty() ? "" : " " + file.note);
}

const RunFile* sameFileAs(const std::vector<RunFile>& files, const std::string& path) {
  for (const RunFile& file : files) {
    if (!file.path.empty() && utils::sameFile(file.path, path)) {
      return &file;
    }
  }
  return nullptr;
}

void checkOutputFolder(const std::string& folderText, const std::string& dataFileName) {
  std::string probe;
  // The first unused probe name is taken: if tarnwick_probe_0.tmp exists, _1 is tried, and so on.
  for (int n = 0;; ++n) {
    probe = folderText + "tarnwick_probe_" + std::to_string(n) + ".tmp";
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as taken. An error while
    // reading the status counts as a free name, and the creation below then decides.
    if (!fs::exists(fs::symlink_status(probe, error))) {
      break;
    }
  }
  std::string folder = fs::path(probe).parent_path().string();
  if (folder.empty()) {
    folder = ".";
  }
  bool accepted = false;
  {
    std::ofstream out(probe, std::ios::out | std::ios::trunc);
    if (out.is_open()) {
      out << "probe\n";
      out.close();
      // The folder is accepted only when the open, the write and the close all succeed.
      accepted = !out.fail();
    }
  }
  std::error_code error;
  // Removal errors are ignored; the probe is removed whether or not it was created.
  fs::remove(probe, error);
  if (!accepted) {
    utils::stopRun("Error: " + dataFileName + ", key 'folder': the output folder " + folder +
                   " does not exist or does not accept a new file (" + probe +
                   " could not be created); every result file of the run would be lost\n");
  }
}

std::optional<SedimentFault> sedimentFault(double d, double s, double p) {
  const std::string dKey = "sediments mean grain diameter";
  const std::string sKey = "sediments density";
  const std::string pKey = "sediments porosity";
  const std::string bedLoad = "the bed-load formula";
  // Grouped as the formula evaluates them, so that each is the very value it computes with.
  const double d3 = std::pow(d, 3);
  const double sg = (s - 1.0) * 9.81;
  const SedimentFault constants[] = {
      {{dKey}, "d^3", d3, bedLoad},
      {{sKey}, "(s - 1) 9.81", sg, bedLoad},
      {{pKey}, "1 - p", 1.0 - p, "the sediment-layer fluxes"},
      {{dKey, sKey}, "(s - 1) d", (s - 1.0) * d, bedLoad},
      {{dKey, sKey}, "(s - 1) 9.81 d^3", sg * d3, bedLoad},
  };
  // Entries are tested in array order. With s = 1, d^3 passes for d = 0.001 (1e-9), but (s - 1)
  // 9.81 = 0 fails, so the second entry is returned.
  for (const SedimentFault& c : constants) {
    if (!std::isnormal(c.value)) {
      return c;
    }
  }
  return std::nullopt;
}

void checkResultFiles(const std::vector<RunFile>& inputs, const std::vector<RunFile>& results) {
  std::vector<Entry> inputEntries;
  inputEntries.reserve(inputs.size());
  for (const RunFile& input : inputs) {
    inputEntries.push_back(entry(input));
  }
  std::map<fs::path, const RunFile*> seen;
  for (const RunFile& result : results) {
    // The name length is checked before any comparison, so a name that is too long stops the run
    // first.
    checkNameLength(result);
    const Entry r = entry(result);
    for (const Entry& input : inputEntries) {
      if (utils::sameFile(r.identity, input.identity)) {
        // The input clash is tested before the duplicate test, so it is the one reported when both
        // apply.
        stopSame(result, *input.file, "the run would overwrite this input");
      }
    }
    // Results are keyed by identity. The first result with a key is kept, so a later duplicate is
    // reported against the earlier one.
    const auto [it, added] = seen.emplace(r.identity.key, &result);
    if (!added) {
      stopSame(result, *it->second, "one result would overwrite the other");
    }
  }
}

} // namespace SetupChecks
