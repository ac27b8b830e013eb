/*
 * Unit tests of the shared helpers: cutting a path to its folder, showing a token readably in
 * quotes, telling whether two paths name one file, opening an input file and stopping a run. Each
 * table-driven test loops over a Case array, and SCOPED_TRACE names the entry that failed. The
 * death tests run the call in a child process and check its exit status and what it wrote to the
 * error stream. The sameFile test first builds real files, a symbolic link and a hard link in a
 * ScratchDir, because the comparison looks at the files themselves.
 */
#include "common/utils.hpp"
#include "tests/support/TestSupport.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;

// getPath keeps what lies before the later of the last '/' and the last '\\'; a name with no
// separator comes back whole. For example, in "a/b\\c.txt" the backslash at index 3 is the last
// separator, which gives "a/b". A trailing separator gives the folder without it.
TEST(CommonUtils, GetPathCutsAtTheLastSeparator) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"a/b\\c.txt", "a/b"},   {"c.txt", "c.txt"}, {"/c.txt", ""},
      {"dir/sub/", "dir/sub"}, {"a\\b/c", "a\\b"}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(utils::getPath(c.path), c.expected);
  }
}

// A token of more than forty bytes is cut after its first forty source bytes and gets "..." and
// its full byte count. A leading UTF-8 or UTF-16 byte-order mark adds a hint to the shown text.
TEST(CommonUtils, QuotedShowsEveryByteReadablyAndCutsLongTokens) {
  struct Case {
    const char* what;
    std::string token;
    char quote;
    std::string shown;
  };
  // forty holds exactly the limit and is shown whole. fortyTabs is what forty TAB bytes become
  // once each is escaped as two characters, so the 41-TAB case shows that the cut counts source
  // bytes, not shown characters.
  const std::string forty(40, '7');
  std::string fortyTabs;
  for (int i = 0; i < 40; ++i) {
    fortyTabs += "\\t";
  }
  const Case cases[] = {
      {"a plain token", "0,03", '"', "\"0,03\""},
      {"an empty token", "", '"', "\"\""},
      {"a NUL, a TAB, a line end and a carriage return", std::string("a\0b\tc\nd\re", 9), '"',
       "\"a\\0b\\tc\\nd\\re\""},
      {"other control bytes and bytes beyond ASCII", "\x01\x7F\xC3\xA9", '"',
       "\"\\x01\\x7F\\xC3\\xA9\""},
      {"the quote and the backslash", "a\"b\\c'd", '"', "\"a\\\"b\\\\c'd\""},
      {"in single quotes", "a\"b'c", '\'', "'a\"b\\'c'"},
      {"exactly forty bytes, whole", forty, '"', "\"" + forty + "\""},
      {"ten megabytes, cut", std::string(10 * 1024 * 1024, '1'), '"',
       "\"" + std::string(40, '1') + "...\" (10485760 bytes)"},
      {"cut after forty bytes, escapes included", std::string(41, '\t'), '"',
       "\"" + fortyTabs + "...\" (41 bytes)"},
      {"a UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "8",
       '"',
       "\"\\xEF\\xBB\\xBF8\" (it begins with a UTF-8 byte-order mark; save the file without "
       "one)"},
      {"a UTF-16 byte-order mark",
       std::string("\xFF\xFE"
                   "8\0",
                   4),
       '"',
       "\"\\xFF\\xFE8\\0\" (it begins with a UTF-16 byte-order mark; save the file without one)"},
      {"a long token with a byte-order mark", "\xEF\xBB\xBF" + forty, '"',
       "\"\\xEF\\xBB\\xBF" + std::string(37, '7') +
           "...\" (43 bytes; it begins with a UTF-8 byte-order mark; save the file without one)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utils::quoted(c.token, c.quote), c.shown);
  }
}

TEST(CommonUtils, SameFileComparesFilesNotTexts) {
  ScratchDir dir;
  dir.write("a.txt", "a\n");
  dir.write("sub/b.txt", "b\n");
  // A symbolic link and a hard link give a.txt two more names, and sameFile must report each of
  // them as the same file.
  fs::create_symlink(dir.file("a.txt"), dir.file("link.txt"));
  fs::create_hard_link(dir.file("a.txt"), dir.file("hard.txt"));
  const std::string d = dir.path().string();
  struct Case {
    const char* what;
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"one text", d + "/a.txt", d + "/a.txt", true},
      {"a detour through a sub-folder", d + "/sub/../a.txt", d + "/a.txt", true},
      {"a dot and a doubled separator", d + "/./sub//b.txt", d + "/sub/b.txt", true},
      {"a symbolic link", d + "/link.txt", d + "/a.txt", true},
      {"a hard link", d + "/hard.txt", d + "/a.txt", true},
      {"two files", d + "/a.txt", d + "/sub/b.txt", false},
      {"one file that does not exist yet", d + "/sub/../new.txt", d + "/new.txt", true},
      {"a file that does not exist and one that does", d + "/new.txt", d + "/a.txt", false},
      {"a name in a missing folder", d + "/none/x.txt", d + "/none/./x.txt", true},
      {"a relative and an absolute path", "./x.txt", (fs::current_path() / "x.txt").string(), true},
  };
  // Each pair is checked in both orders, so sameFile must give the same answer whichever path
  // comes first, even when only one of the files exists.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utils::sameFile(c.a, c.b), c.same);
    EXPECT_EQ(utils::sameFile(c.b, c.a), c.same);
  }
}

TEST(CommonUtils, OpenInputFileReadsAnExistingFile) {
  testsupport::ScratchDir dir;
  dir.write("nodes.txt", "3\n");
  // The returned stream is read with >>, so a file that opens gives a usable input stream.
  auto in = utils::open_input_file(dir.file("nodes.txt"));
  int count = 0;
  in >> count;
  EXPECT_EQ(count, 3);
}

// A missing file ends the process with status 255 and a message naming the path. The expected text
// is a regular expression, so its dots are escaped.
TEST(CommonUtilsDeathTest, OpenInputFileStopsOnAMissingFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(utils::open_input_file("no_such_dir/missing.txt"), ::testing::ExitedWithCode(255),
              "Fatal error\\. Impossible to open file no_such_dir/missing\\.txt\\.");
}

// The hook is set inside the child process. The expected text puts "hook ran" after the message,
// so stopRun writes the message before it runs the hook.
TEST(CommonUtilsDeathTest, StopRunWritesTheMessageAndRunsTheHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        utils::setStopHook([] { std::cerr << "hook ran"; });
        utils::stopRun("Error: cells.txt, cell 3: bad\n");
      },
      ::testing::ExitedWithCode(255), "cells\\.txt, cell 3: bad\nhook ran");
}

} // namespace
