#pragma once

// Interrupting a program by a signal at a chosen moment of its writing, for the tests that a
// program ended by SIGINT, SIGTERM or SIGHUP leaves no temporary file behind.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

/// The number of hidden files (names starting with '.') in `folder`, which is how the programs
/// name the temporary files they are writing.
inline int hiddenFiles(const std::filesystem::path& folder) {
  int count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string()[0] == '.') {
      ++count;
    }
  }
  return count;
}

/// How an interrupted program ended.
struct Interruption {
  bool reached = false; ///< the signal reached the program while it was running
  int status = -1;      ///< the raw wait status
};

/// Starts `exe` with `args` in `cwd`, its standard input read from `inputPath` and its output
/// streams on /dev/null, with SIGINT, SIGTERM and SIGHUP at their default actions, as a shell
/// starts a program in the foreground. Once `temporaries` hidden files are in `watched` (the
/// temporary files being written), waits `delay`, then stops the program where it is (SIGSTOP)
/// and, when it is still running, sends it `sig` and lets it go on, so that the signal arrives at
/// that very moment. A program that ends before it is reached is waited for as it is.
inline Interruption interruptWhileWriting(const std::string& exe,
                                          const std::vector<std::string>& args,
                                          const std::string& cwd, const std::string& inputPath,
                                          const std::filesystem::path& watched, int temporaries,
                                          int sig, std::chrono::microseconds delay) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
      std::signal(s, SIG_DFL);
    }
    const int input = ::open(inputPath.c_str(), O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    if (input < 0 || null < 0 || ::chdir(cwd.c_str()) != 0) {
      ::_exit(127);
    }
    ::dup2(input, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  Interruption result;
  if (pid < 0) {
    return result;
  }
  // Bounded: a program that neither writes nor ends within 20 s is killed.
  for (int k = 0; k < 200000; ++k) {
    if (::waitpid(pid, &result.status, WNOHANG) == pid) {
      return result;
    }
    if (hiddenFiles(watched) >= temporaries) {
      std::this_thread::sleep_for(delay);
      ::kill(pid, SIGSTOP);
      ::waitpid(pid, &result.status, WUNTRACED);
      if (!WIFSTOPPED(result.status)) {
        return result;
      }
      ::kill(pid, sig);
      ::kill(pid, SIGCONT);
      ::waitpid(pid, &result.status, 0);
      result.reached = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &result.status, 0);
  return result;
}

} // namespace testsupport
