/*
 * Runs ldd on both built programs and checks that only the parallel one lists libgomp, while the
 * serial one lists neither libgomp nor libomp.
 */
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace {

// The serial program must run where no OpenMP runtime is installed.
TEST(Linkage, OnlyTheParallelProgramLinksTheOpenMPRuntime) {
  testsupport::ScratchDir dir;
  const auto serial = testsupport::runProgram("ldd", {TARNWICK_SERIAL_EXE}, dir.path().string());
  // A failed ldd run leaves no library list, so the substring checks below would pass for the
  // wrong reason.
  ASSERT_EQ(serial.status, 0) << serial.err;
  EXPECT_EQ(serial.out.find("libgomp"), std::string::npos) << serial.out;
  EXPECT_EQ(serial.out.find("libomp"), std::string::npos) << serial.out;

  const auto parallel = testsupport::runProgram("ldd", {TARNWICK_EXE}, dir.path().string());
  ASSERT_EQ(parallel.status, 0) << parallel.err;
  EXPECT_NE(parallel.out.find("libgomp"), std::string::npos) << parallel.out;
}

} // namespace
