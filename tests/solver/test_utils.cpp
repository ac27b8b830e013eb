/*
 * Tests the solver's small helpers: splitting and renaming file extensions, writing a log that is
 * mirrored to the console, token readers, and how much room to reserve for counted records. Stream
 * extraction is the reference for the readers. Every accepted token must give the bit-identical
 * double or the same int, and after each read the eof and fail states must match those of
 * extraction. A refused token must leave the output untouched and put a message fragment in seen,
 * which readToken later builds into a full error line before the process exits with code 255. The
 * display test changes Globals::displayMessage and sets it back to true at its end, so the tests
 * that follow start from that setting.
 */
#include "solver/Globals.hpp"
#include "solver/utils.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <iomanip>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

TEST(SolverUtils, ExtensionHelpers) {
  struct Case {
    const char* path;
    const char* without;
    const char* extension;
  };
  // Both helpers cut at the last '.' of the whole string, so a dot in a directory name starts the
  // extension, and a trailing dot gives an empty extension, the same as having no dot.
  const Case cases[] = {
      {"cells.txt", "cells", "txt"},
      {"dir.old/cells", "dir", "old/cells"}, // the last '.' anywhere in the path counts
      {"cells", "cells", ""},
      {"mesh/cells.v2.dat", "mesh/cells.v2", "dat"},
      {"cells.", "cells", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(utils::removeExtension(c.path), c.without);
    EXPECT_EQ(utils::getExtension(c.path), c.extension);
  }
}

// renameOldFile puts _old before the extension and returns false when the source is missing; the
// old name must no longer exist afterwards.
TEST(SolverUtils, RenameOldFileKeepsTheExtension) {
  testsupport::ScratchDir dir;
  dir.write("cells.txt", "1\n");
  dir.write("cells", "2\n");
  EXPECT_TRUE(utils::renameOldFile(dir.file("cells.txt")));
  EXPECT_TRUE(utils::renameOldFile(dir.file("cells")));
  EXPECT_EQ(dir.read("cells_old.txt"), "1\n");
  EXPECT_EQ(dir.read("cells_old."), "2\n"); // no extension: a trailing point
  EXPECT_FALSE(dir.exists("cells.txt"));
  EXPECT_FALSE(utils::renameOldFile(dir.file("missing.txt")));
}

TEST(SolverUtils, WriteAndDisplayFollowsTheDisplaySwitch) {
  testsupport::ScratchDir dir;
  for (bool display : {true, false}) {
    SCOPED_TRACE(display);
    Globals::displayMessage = display;
    std::ostringstream console;
    // The console copy is captured by swapping cout's buffer, and the old buffer must be put back
    // before console dies at the end of the iteration, or cout would keep a pointer to a destroyed
    // buffer.
    auto* old = std::cout.rdbuf(console.rdbuf());
    {
      // The inner scope closes log so its text is flushed before dir.read looks at the file;
      // ofstream truncates on open, so both passes expect the same content.
      std::ofstream log(dir.file("log.txt"));
      utils::WriteAndDisplay(log, "Name of the run\n");
      utils::printDelimitator(log);
    }
    std::cout.rdbuf(old);
    // The log gets the text whatever the switch says; only the console copy depends on it.
    EXPECT_EQ(console.str(), display ? "Name of the run\n" : "");
    EXPECT_EQ(dir.read("log.txt"),
              "Name of the run\n=================================================\n");
  }
  Globals::displayMessage = true;
}

// The bits of a double, so that -0 and 0 differ and equal values compare equal.
std::uint64_t bits(double v) {
  std::uint64_t b = 0;
  // memcpy copies the eight bytes without breaking the type-aliasing rules.
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(SolverUtils, ReadDoubleGivesTheValueOfStreamInputForEveryWholeToken) {
  std::vector<std::string> tokens = {
      "0",      "-0",
      "+0",     "0.03",
      "1.",     ".5",
      "-.5",    "+3",
      "007",    "1e3",
      "1E3",    "1e+3",
      "2.5e-3", "1e-310",
      "1e-400", "4.9e-324",
      "1e308",  "1.7976931348623157e308",
      "0.1",    "123456.789012345678",
      "-99.9",  "3.14159265358979323846264338327950288419716939937510"};
  // Values spread over many magnitudes, written in the notations a mesh file may hold.
  std::mt19937_64 random(20261214);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int i = 0; i < 2000; ++i) {
    // Integer division keeps the binary scale between 2^-30 and 2^30; for example, an exponent of
    // -297 gives -29, so v is the mantissa times 2^-29.
    const double v = std::ldexp(mantissa(random), exponent(random) / 10);
    std::ostringstream general;
    std::ostringstream fixed;
    std::ostringstream scientific;
    // Precision cycles with i: general notation uses 1 to 17 significant digits and fixed uses 0
    // to 11 decimals.
    general << std::setprecision(1 + i % 17) << v;
    fixed << std::fixed << std::setprecision(i % 12) << v;
    // Scientific notation uses 0 to 17 digits, on v scaled by a further 2^(i%200), which reaches
    // magnitudes near 2^233.
    scientific << std::scientific << std::setprecision(i % 18) << std::ldexp(v, i % 200);
    tokens.push_back(general.str());
    tokens.push_back(fixed.str());
    tokens.push_back(scientific.str());
  }
  for (const std::string& token : tokens) {
    SCOPED_TRACE(token);
    double expected = 0.0;
    std::istringstream stream(token);
    // The reference comes from extracting the bare token, while the reader gets the token plus a
    // newline, so it has to stop at white space.
    ASSERT_TRUE(stream >> expected);
    std::istringstream in(token + "\n");
    double value = 0.0;
    std::string seen;
    // On failure, seen holds the reader's explanation, which is printed with the assertion.
    ASSERT_TRUE(utils::readDouble(in, value, seen)) << seen;
    // Comparing bits demands the same rounding and tells -0 from 0, as the "-0" token needs.
    EXPECT_EQ(bits(value), bits(expected));
  }
}

TEST(SolverUtils, ReadDoubleRefusesTokensThatAreNotWholeFiniteNumbers) {
  struct Case {
    const char* text;
    const char* seen;
  };
  // Each refusal must produce exactly this fragment: an overflow adds a sentence, and empty or
  // blank-only input reports the end of the file in place of a token.
  const Case cases[] = {
      {"0,03", "read \"0,03\""},     // a decimal comma
      {"1.5abc", "read \"1.5abc\""}, // a number followed by letters
      {"0x3", "read \"0x3\""},       // hexadecimal
      {"0x1p3", "read \"0x1p3\""},   // a hexadecimal float, which strtod reads
      {"nan", "read \"nan\""},       //
      {"inf", "read \"inf\""},       //
      {"-infinity", "read \"-infinity\""},
      {"1e", "read \"1e\""},       // an exponent mark without an exponent
      {".", "read \".\""},         //
      {"+", "read \"+\""},         //
      {"1.2.3", "read \"1.2.3\""}, //
      {"--1", "read \"--1\""},     //
      {"1e400", "read \"1e400\", which is too large to be held as a number"},
      {"-1e400", "read \"-1e400\", which is too large to be held as a number"},
      {"", "the file ends"},
      {"  \n\t ", "the file ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    double value = -1.0;
    std::string seen;
    EXPECT_FALSE(utils::readDouble(in, value, seen));
    EXPECT_EQ(seen, c.seen);
    // value keeps its sentinel, so a refused token never writes a partly parsed number.
    EXPECT_EQ(value, -1.0);
  }
}

TEST(SolverUtils, ReadIntegerReadsWholeDecimalTokens) {
  struct Case {
    const char* text;
    bool read;
    int value;
  };
  // Only an optional sign followed by decimal digits is accepted, and leading zeros stay decimal;
  // "99999999999" is expected to be refused as lying beyond int, with the same fragment as a
  // malformed token.
  const Case cases[] = {
      {"12", true, 12},  {"+5", true, 5},   {"-3", true, -3},          {"007", true, 7},
      {"2.0", false, 0}, {"0x3", false, 0}, {"3abc", false, 0},        {"1e3", false, 0},
      {"0,5", false, 0}, {"+-3", false, 0}, {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    int value = 0;
    std::string seen;
    EXPECT_EQ(utils::readInteger(in, value, seen), c.read);
    if (c.read) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(seen, std::string("read \"") + c.text + "\"");
    }
  }
}

TEST(SolverUtils, ReadTokenStopsNamingTheFileAndTheRecord) {
  struct Case {
    const char* text;
    bool asInteger;
    const char* message;
  };
  // Each message is a regular expression matched against what the child writes to stderr: the
  // anchored ones pin the whole line, file and record, then "expected" and what, then the problem,
  // the suffix and a newline; the overflow case checks only the fragment.
  const Case cases[] = {
      {"0,03", false, "^Error: f.txt, gauge point 2: expected the x coordinate, read \"0,03\"!\n$"},
      {"2.0", true, "^Error: f.txt, gauge point 2: expected the x coordinate, read \"2.0\"!\n$"},
      {"1e999", false, "read \"1e999\", which is too large to be held as a number!"},
      {"", false, "^Error: f.txt, gauge point 2: expected the x coordinate, the file ends!\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    if (c.asInteger) {
      // EXPECT_EXIT runs the call in a child process, so exiting with code 255 does not end the
      // test run.
      EXPECT_EXIT(utils::readToken<int>(in, "f.txt", "gauge point 2", "the x coordinate", "!"),
                  ::testing::ExitedWithCode(255), c.message);
    } else {
      EXPECT_EXIT(utils::readToken<double>(in, "f.txt", "gauge point 2", "the x coordinate", "!"),
                  ::testing::ExitedWithCode(255), c.message);
    }
  }
  // On success readToken returns the value and leaves the stream at the next token, so successive
  // calls can walk a header; the string form takes any token.
  std::istringstream in("1.25 7 name");
  EXPECT_EQ(utils::readToken<double>(in, "f.txt", "header", "a time"), 1.25);
  EXPECT_EQ(utils::readToken<int>(in, "f.txt", "header", "a count"), 7);
  EXPECT_EQ(utils::readToken<std::string>(in, "f.txt", "header", "a name"), "name");
}

// The readers take tokens as the string extractor does: separated by any white space of the "C"
// locale, with the same stream states after each read (the count check relies on eofbit).
TEST(SolverUtils, ReadersSplitTokensAndSetTheStreamStatesAsStreamInputDoes) {
  // The texts cover a lone token, a trailing blank, every C-locale white-space character, trailing
  // newlines, empty and blank-only input, and more tokens than a single read takes.
  const char* const texts[] = {"5", "5 ", " \t\r\n5\v\f6", "5\n6\n", "", " \n ", "7 8 9"};
  for (const char* text : texts) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    std::istringstream expected(text);
    std::istringstream asIntegers(text);
    std::istringstream asNumbers(text);
    // Four reads per text go past the last token, so the states after the end are compared too.
    for (int k = 0; k < 4; ++k) {
      std::string token;
      const bool read = static_cast<bool>(expected >> token);
      int integer = 0;
      double number = 0.0;
      std::string seen;
      EXPECT_EQ(utils::readInteger(asIntegers, integer, seen), read);
      EXPECT_EQ(utils::readDouble(asNumbers, number, seen), read);
      if (read) {
        // Every token here is a plain decimal integer, so to_string must give it back unchanged.
        EXPECT_EQ(std::to_string(integer), token);
        EXPECT_EQ(number, std::stod(token));
      } else {
        EXPECT_EQ(seen, "the file ends");
      }
      // eof is checked as well as fail because a token that ends the input sets eofbit without
      // failbit, as extraction does for "5".
      for (const std::istream* in : {&asIntegers, &asNumbers}) {
        EXPECT_EQ(in->eof(), expected.eof());
        EXPECT_EQ(in->fail(), expected.fail());
      }
    }
  }
}

// A stream over bytes that cannot tell its position, as a pipe cannot.
class PipeBuffer : public std::streambuf {
public:
  // setg points the get area at the owned string, so every byte can be read; the seek functions
  // keep the base streambuf defaults, which report failure, so the position cannot be told.
  explicit PipeBuffer(std::string text) : bytes(std::move(text)) {
    setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
  }

private:
  // The get area points into this string, which is never changed after construction, so those
  // pointers stay valid.
  std::string bytes;
};

TEST(SolverUtils, RoomIsMadeAtOnceOnlyForCountsTheInputVouchesFor) {
  struct Case {
    const char* what;
    bool pipe;
    long long count;
    bool known;
    std::size_t room;
  };
  const long long huge = 2000000000;
  // A seekable stream has every count trusted, while a pipe vouches only for counts up to
  // kCountReadFirst. A larger count on a pipe is not known and starts with kFirstRoom, and zero
  // records need no room.
  const Case cases[] = {
      {"a file, a small count", false, 12, true, 12},
      {"a file, a count its size was checked against", false, huge, true, huge},
      {"a pipe, a small count", true, 12, true, 12},
      {"a pipe, a count up to the first read", true, utils::kCountReadFirst, true,
       utils::kCountReadFirst},
      {"a pipe, a large count", true, huge, false, utils::kFirstRoom},
      {"a pipe, no records", true, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PipeBuffer pipe("0 0 0\n");
    std::istream piped(&pipe);
    std::istringstream file("0 0 0\n");
    std::istream& in = c.pipe ? piped : static_cast<std::istream&>(file);
    EXPECT_EQ(utils::roomKnown(in, c.count), c.known);
    EXPECT_EQ(utils::firstRoom(in, c.count), c.room);
    // Neither query may consume input or leave the stream in a failed state.
    EXPECT_TRUE(in.good());
  }
}

} // namespace
