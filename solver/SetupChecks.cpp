#include "solver/SetupChecks.hpp"

#include "common/utils.hpp"

#include <filesystem>
#include <fstream>
#include <map>

namespace SetupChecks {

namespace {

namespace fs = std::filesystem;

struct Entry {
  const RunFile* file;
  utils::FileIdentity identity;
};

Entry entry(const RunFile& file) { return {&file, utils::identify(file.path)}; }

std::string describe(const RunFile& file) {
  return "the " + file.role + " " + file.path + (file.note.empty() ? "" : " " + file.note);
}

[[noreturn]] void stopSame(const RunFile& result, const RunFile& other, const char* what) {
  utils::stopRun("Error: " + describe(result) + " is the same file as " + describe(other) + ": " +
                 what + "; give the result file another name\n");
}

} // namespace

void checkOutputFolder(const std::string& folderText, const std::string& dataFileName) {
  std::string probe;
  for (int n = 0;; ++n) {
    probe = folderText + "tarnwick_probe_" + std::to_string(n) + ".tmp";
    std::error_code error;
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
      accepted = !out.fail();
    }
  }
  std::error_code error;
  fs::remove(probe, error);
  if (!accepted) {
    utils::stopRun("Error: " + dataFileName + ", key 'folder': the output folder " + folder +
                   " does not exist or does not accept a new file (" + probe +
                   " could not be created); every result file of the run would be lost\n");
  }
}

void checkResultFiles(const std::vector<RunFile>& inputs, const std::vector<RunFile>& results) {
  std::vector<Entry> inputEntries;
  inputEntries.reserve(inputs.size());
  for (const RunFile& input : inputs) {
    inputEntries.push_back(entry(input));
  }
  std::map<fs::path, const RunFile*> seen;
  for (const RunFile& result : results) {
    const Entry r = entry(result);
    for (const Entry& input : inputEntries) {
      if (utils::sameFile(r.identity, input.identity)) {
        stopSame(result, *input.file, "the run would overwrite this input");
      }
    }
    const auto [it, added] = seen.emplace(r.identity.key, &result);
    if (!added) {
      stopSame(result, *it->second, "one result would overwrite the other");
    }
  }
}

} // namespace SetupChecks
