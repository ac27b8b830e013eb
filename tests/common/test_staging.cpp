/*
 * Tests of the staging helpers. createBeside makes an empty hidden temporary next to a target;
 * openTemporary opens it only while it still exists; place renames it over its target; discard
 * removes it. moveAll performs a list of renames and puts the former files back when one fails,
 * and resolve follows a symbolic link. The signal tests fork a child that calls
 * removeTemporariesOnSignal, creates temporaries and raises a signal. The parent then checks the
 * child's wait status and what is left in the folder.
 */
#include "common/staging.hpp"
#include "tests/support/TestSupport.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;

/// The names of the files in the folder, in order.
std::vector<std::string> names(const ScratchDir& dir) {
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    all.push_back(entry.path().filename().string());
  }
  std::sort(all.begin(), all.end());
  return all;
}

// Keeps only the permission bits (setuid, setgid, sticky and rwx). If stat fails, the zeroed
// struct gives 0.
mode_t permissions(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(Staging, ATemporaryIsANewEmptyFileBesideItsTarget) {
  struct Case {
    const char* what;
    bool targetExists;
    mode_t targetMode;
    mode_t expected; ///< under the mask 022
  };
  const Case cases[] = {
      {"a new target: the permissions of a new file", false, 0, 0644},
      {"an existing target: its permissions", true, 0640, 0640},
  };
  // A fixed mask of 022 makes a new file's permissions 0644 on any machine. The test's former mask
  // is restored after the loop.
  const mode_t mask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string target = dir.file("edges.txt");
    if (c.targetExists) {
      dir.write("edges.txt", "former\n");
      fs::permissions(target, static_cast<fs::perms>(c.targetMode));
    }
    const std::string temporary = staging::createBeside(target, {target});
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(fs::path(temporary).parent_path(), dir.path());
    // The name is a dot, the target's name with its dots escaped, a dot, then six letters or
    // digits.
    EXPECT_TRUE(std::regex_match(fs::path(temporary).filename().string(),
                                 std::regex("\\.edges\\.txt\\.[A-Za-z0-9]{6}")))
        << temporary;
    EXPECT_NE(temporary, target);
    EXPECT_EQ(ScratchDir::readFile(temporary), "");
    EXPECT_EQ(permissions(temporary), c.expected);
    // Making the temporary leaves an existing target's content untouched.
    if (c.targetExists) {
      EXPECT_EQ(dir.read("edges.txt"), "former\n");
    }
  }
  ::umask(mask);
}

// A temporary is written through openTemporary, which never creates it anew: one that a signal
// has removed while its program ends stays removed, whatever another thread was about to write.
TEST(Staging, ATemporaryIsOpenedOnlyWhileItExists) {
  ScratchDir dir;
  const std::string target = dir.file("enveloppe.txt");
  const std::string kept = staging::createBeside(target, {});
  std::ofstream out;
  ASSERT_TRUE(staging::openTemporary(out, kept));
  out << "whole\n";
  out.close();
  ASSERT_TRUE(staging::place(kept, target));
  EXPECT_EQ(dir.read("enveloppe.txt"), "whole\n");

  // Once the second temporary is unlinked, openTemporary must fail without creating the file
  // again, so the folder holds only the target.
  const std::string removed = staging::createBeside(target, {});
  ASSERT_EQ(::unlink(removed.c_str()), 0);
  std::ofstream late;
  EXPECT_FALSE(staging::openTemporary(late, removed));
  EXPECT_EQ(names(dir), std::vector<std::string>{"enveloppe.txt"});
  staging::discard({removed});
}

TEST(Staging, ALinkIsWrittenThrough) {
  ScratchDir dir;
  dir.write("real.txt", "content\n");
  fs::create_symlink(dir.file("real.txt"), dir.file("link.txt"));
  fs::create_symlink(dir.file("gone.txt"), dir.file("dangling.txt"));
  struct Case {
    std::string path;
    std::string expected;
  };
  // A link to an existing file resolves to the canonical path of that file. A plain file, a
  // dangling link and a missing path all come back unchanged.
  const Case cases[] = {
      {dir.file("link.txt"), fs::canonical(dir.file("real.txt")).string()},
      {dir.file("real.txt"), dir.file("real.txt")},
      {dir.file("dangling.txt"), dir.file("dangling.txt")},
      {dir.file("missing.txt"), dir.file("missing.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(staging::resolve(c.path), c.expected);
  }
}

TEST(Staging, NoTemporaryInAMissingFolder) {
  ScratchDir dir;
  errno = 0;
  // A missing folder gives an empty name with errno ENOENT, and nothing is created.
  EXPECT_EQ(staging::createBeside(dir.file("no/edges.txt"), {}), "");
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(names(dir).empty());
}

TEST(Staging, MovesAllOrPutsEverythingBack) {
  struct Case {
    const char* what;
    bool lastTargetIsAFolder;
    // The index of the move expected to fail, or -1 when every move succeeds.
    int failed;
  };
  const Case cases[] = {
      {"all renames succeed", false, -1},
      {"the last rename fails: the former files come back", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    // The second move replaces the target of the first one, as two export paths naming the
    // same file do.
    dir.write("a.txt", "former a\n");
    dir.write("new1", "first\n");
    dir.write("new2", "second\n");
    dir.write("new3", "third\n");
    if (c.lastTargetIsAFolder) {
      // Creating c/keep makes "c" a non-empty folder, so renaming new3 onto it fails with EISDIR.
      dir.write("c/keep", "");
    }
    const std::vector<staging::Move> moves = {{dir.file("new1"), dir.file("a.txt")},
                                              {dir.file("new2"), dir.file("a.txt")},
                                              {dir.file("new3"), dir.file("c")}};
    errno = 0;
    EXPECT_EQ(staging::moveAll(moves), c.failed);
    if (c.failed < 0) {
      // a.txt ends with the second move's content, and none of the sources remain.
      EXPECT_EQ(dir.read("a.txt"), "second\n");
      EXPECT_EQ(dir.read("c"), "third\n");
      EXPECT_EQ(names(dir), (std::vector<std::string>{"a.txt", "c"}));
    } else {
      EXPECT_EQ(errno, EISDIR);
      // After the failure at index 2, both earlier moves are undone: a.txt has its former content
      // again and new1 and new2 are back under their own names.
      EXPECT_EQ(dir.read("a.txt"), "former a\n");
      EXPECT_EQ(dir.read("new1"), "first\n");
      EXPECT_EQ(dir.read("new2"), "second\n");
      EXPECT_EQ(dir.read("new3"), "third\n");
      EXPECT_EQ(names(dir), (std::vector<std::string>{"a.txt", "c", "new1", "new2", "new3"}));
    }
  }
}

TEST(Staging, ATargetRenamedAwayComesBack) {
  // The interface builder's set: the cells file to its former name, the new cells file in its
  // place, then the interfaces file, which cannot be put in place.
  ScratchDir dir;
  dir.write("cells.txt", "input\n");
  dir.write("cells_old.txt", "an older copy\n");
  dir.write("cells.new", "corrected\n");
  dir.write("edges.new", "interfaces\n");
  dir.write("edges/keep", "");
  const std::vector<staging::Move> moves = {{dir.file("cells.txt"), dir.file("cells_old.txt")},
                                            {dir.file("cells.new"), dir.file("cells.txt")},
                                            {dir.file("edges.new"), dir.file("edges")}};
  // The first move overwrote cells_old.txt, yet after the failure its older copy is back. moveAll
  // therefore restores a target a move replaced, not only the moved source.
  EXPECT_EQ(staging::moveAll(moves), 2);
  EXPECT_EQ(dir.read("cells.txt"), "input\n");
  EXPECT_EQ(dir.read("cells_old.txt"), "an older copy\n");
  EXPECT_EQ(dir.read("cells.new"), "corrected\n");
  EXPECT_EQ(dir.read("edges.new"), "interfaces\n");
  EXPECT_EQ(names(dir), (std::vector<std::string>{"cells.new", "cells.txt", "cells_old.txt",
                                                  "edges", "edges.new"}));
}

/// Runs `body` in a child process and returns its raw wait status.
int inChild(const std::function<void()>& body) {
  // The child runs the body and then calls _exit, so it runs neither the parent's atexit handlers
  // nor the test framework's teardown. The parent blocks in waitpid until the child ends.
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return raw;
}

TEST(Staging, ASignalRemovesTheTemporariesInBeingAndEndsTheProgramByIt) {
  // For each signal, the handler must remove the two temporaries still in being (a.txt and the
  // second c.txt). It must leave the placed b.txt, and it must end the child by that same signal.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    ScratchDir dir;
    const int raw = inChild([&dir, sig] {
      // Start as a shell starts a program in the foreground.
      std::signal(sig, SIG_DFL);
      staging::removeTemporariesOnSignal();
      staging::createBeside(dir.file("a.txt"), {});
      const std::string placed = staging::createBeside(dir.file("b.txt"), {});
      std::ofstream(placed) << "complete\n";
      staging::place(placed, dir.file("b.txt"));
      staging::discard({staging::createBeside(dir.file("c.txt"), {})});
      staging::createBeside(dir.file("c.txt"), {});
      std::raise(sig);
      ::_exit(99);
    });
    ASSERT_TRUE(WIFSIGNALED(raw)) << raw;
    EXPECT_EQ(WTERMSIG(raw), sig);
    // The file put in place stays; no temporary is left.
    EXPECT_EQ(names(dir), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(dir.read("b.txt"), "complete\n");
  }
}

TEST(Staging, ASignalLeavesNoTemporaryOfAThreadStillWriting) {
  // Threads replace their files without pause, as the picture and envelope writers do, so that the
  // signal finds them creating, writing or renaming a temporary; they run on for a moment while
  // its handler ends the program.
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  // 21 rounds cycle through the three signals seven times each. The race is repeated because a
  // single round may not catch a thread in the middle of creating, writing or renaming.
  for (int round = 0; round < 21; ++round) {
    const int sig = signals[round % 3];
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " + std::to_string(sig));
    ScratchDir dir;
    const int raw = inChild([&dir, sig] {
      std::signal(sig, SIG_DFL);
      staging::removeTemporariesOnSignal();
      std::atomic<int> placed{0};
      for (int w = 0; w < 3; ++w) {
        std::thread([&dir, &placed, w] {
          const std::string target = dir.file("w" + std::to_string(w) + ".txt");
          for (;;) {
            const std::string temporary = staging::createBeside(target, {});
            std::ofstream out;
            // Whenever opening, writing or placing fails, the temporary is discarded and the loop
            // starts again.
            if (staging::openTemporary(out, temporary)) {
              out << "complete\n";
              out.close();
              if (!out.fail() && staging::place(temporary, target)) {
                ++placed;
                continue;
              }
            }
            staging::discard({temporary});
          }
        }).detach();
      }
      // The signal is sent only after 30 files have been placed, so the three writers are surely
      // running.
      while (placed.load() < 30) {
        std::this_thread::yield();
      }
      ::kill(::getpid(), sig);
      // The main thread waits in pause until the handler ends the process.
      for (;;) {
        ::pause();
      }
    });
    ASSERT_TRUE(WIFSIGNALED(raw)) << raw;
    EXPECT_EQ(WTERMSIG(raw), sig);
    // Only complete files under their own names.
    for (const std::string& name : names(dir)) {
      SCOPED_TRACE(name);
      // A leading dot would mark a leftover temporary, and every file that is left must hold the
      // whole content.
      EXPECT_NE(name[0], '.');
      EXPECT_EQ(dir.read(name), "complete\n");
    }
  }
}

TEST(Staging, ASignalIgnoredAtTheStartStaysIgnored) {
  ScratchDir dir;
  const int raw = inChild([&dir] {
    // SIGHUP is ignored before the handlers are installed, so raise returns and the child exits
    // with status 7. Its temporary is not removed, which leaves one file.
    std::signal(SIGHUP, SIG_IGN);
    staging::removeTemporariesOnSignal();
    staging::createBeside(dir.file("a.txt"), {});
    std::raise(SIGHUP);
    ::_exit(7);
  });
  ASSERT_TRUE(WIFEXITED(raw)) << raw;
  EXPECT_EQ(WEXITSTATUS(raw), 7);
  EXPECT_EQ(names(dir).size(), 1u);
}

} // namespace
