#pragma once

// Helpers shared by the test programs: scratch folders and running the real executables.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

/// The scratch root of a test process: one folder <tmp>/tarnwick_tests_<pid> that holds every
/// ScratchDir of the process and of the processes it starts. A test that ends its program in a
/// child (death tests, fork and exit) never runs the destructors of the child's scratch folders;
/// those folders still lie under the root, which the process that created it removes when it
/// exits. The root is created before main and its path handed to children in the environment
/// (TARNWICK_TEST_SCRATCH_ROOT), so a death-test child that starts the test program again uses
/// its parent's root; a child never removes a root it did not create.
class ScratchRoot {
public:
  static const fs::path& path() {
    static ScratchRoot root;
    return root.dir;
  }
  ~ScratchRoot() {
    if (creator == ::getpid()) {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  }
  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;

private:
  static constexpr const char* kVariable = "TARNWICK_TEST_SCRATCH_ROOT";

  ScratchRoot() {
    std::error_code ec;
    const char* inherited = std::getenv(kVariable);
    if (inherited != nullptr && *inherited != '\0' && fs::is_directory(inherited, ec)) {
      dir = inherited;
      return;
    }
    const fs::path tmp = fs::temp_directory_path(ec);
    dir = (ec ? fs::path("/tmp") : tmp) / ("tarnwick_tests_" + std::to_string(::getpid()));
    fs::create_directories(dir, ec);
    creator = ::getpid();
    ::setenv(kVariable, dir.c_str(), 1);
  }

  fs::path dir;
  pid_t creator = -1; ///< the process that created the root, -1 when it was inherited
};

/// Creates the root before main, while the process has a single thread and before any child.
inline const bool scratchRootReady = !ScratchRoot::path().empty();

/// A fresh folder under the scratch root of the process, removed with the object (and with the
/// root at the latest).
class ScratchDir {
public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    fs::create_directories(ScratchRoot::path());
    // The process id keeps the folders of a parent and of its children apart; a name already
    // taken (a child of a reused process id that could not clean up) is passed over.
    do {
      dir = ScratchRoot::path() / (std::to_string(::getpid()) + "_" + std::to_string(counter++));
    } while (!fs::create_directory(dir));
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

// The address sanitizer maps far more address space than any small limit at start-up: its builds
// run the program below without the limit.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kLimitAddressSpace = false;
#else
inline constexpr bool kLimitAddressSpace = true;
#endif
#else
inline constexpr bool kLimitAddressSpace = true;
#endif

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
