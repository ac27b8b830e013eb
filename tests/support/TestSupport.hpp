#pragma once

// Helpers shared by the test programs: scratch folders and running the real executables.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

/// A fresh folder under the system's temporary directory, removed with the object.
class ScratchDir {
public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir = fs::temp_directory_path() / ("tarnwick_test_" + std::to_string(::getpid()) + "_" +
                                       std::to_string(stamp) + "_" + std::to_string(counter++));
    fs::create_directories(dir);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return dir; }
  std::string file(const std::string& name) const { return (dir / name).string(); }

  void write(const std::string& name, const std::string& content) const {
    const fs::path p = dir / name;
    if (p.has_parent_path()) {
      fs::create_directories(p.parent_path());
    }
    std::ofstream out(p, std::ios::binary);
    out << content;
  }
  std::string read(const std::string& name) const { return readFile((dir / name).string()); }
  bool exists(const std::string& name) const { return fs::exists(dir / name); }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

private:
  fs::path dir;
};

struct RunResult {
  int status = -1; ///< exit status as the shell sees it (a stop with -1 gives 255)
  std::string out;
  std::string err;
};

inline std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) {
    if (ch == '\'') {
      q += "'\\''";
    } else {
      q += ch;
    }
  }
  return q + "'";
}

/// Runs `exe` with `args` in `cwd`, feeding `stdinText` on its standard input (which then ends),
/// and collects the exit status and both output streams.
inline RunResult runProgram(const std::string& exe, const std::vector<std::string>& args,
                            const std::string& cwd, const std::string& stdinText = "",
                            const std::string& envPrefix = "") {
  ScratchDir io;
  io.write("stdin.txt", stdinText);
  std::string cmd = "cd " + shellQuote(cwd) + " && " + envPrefix + " " + shellQuote(exe);
  for (const auto& a : args) {
    cmd += " " + shellQuote(a);
  }
  cmd += " < " + shellQuote(io.file("stdin.txt")) + " > " + shellQuote(io.file("out.txt")) +
         " 2> " + shellQuote(io.file("err.txt"));
  const int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw;
  r.out = io.read("out.txt");
  r.err = io.read("err.txt");
  return r;
}

} // namespace testsupport
