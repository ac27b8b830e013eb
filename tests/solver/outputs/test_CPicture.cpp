/*
 * Tests the picture scheduler. It reads a count and that many times in file order, and builds a
 * name for each from g_outputPath, 'pic_' and the time cut to two decimals. CheckTime looks only
 * at the time at nextPicture. WriteMeasure passes that time's name to the model's printPicture on
 * Thread::picture, then advances nextPicture. The writer must release Mutex::picture and set
 * Thread::state_picture back to 0, which RecordingModel does without writing any file.
 */
#include "solver/Globals.hpp"
#include "solver/PhysicalModel.hpp"
#include "solver/outputs/CPicture.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Sets the output folder text for one test and puts the previous one back.
class OutputFolder {
public:
  explicit OutputFolder(const std::string& folder) : saved(Globals::g_outputPath) {
    Globals::g_outputPath = folder;
  }
  ~OutputFolder() { Globals::g_outputPath = saved; }

private:
  std::string saved;
};

// A model whose picture writer only records the names it was given, following the writer
// protocol: copy (nothing here), release the semaphore, write, state 0.
class RecordingModel : public PhysicalModel {
public:
  std::vector<std::string> names;
  // Overridden empty; this model is never built from a mesh.
  void buildCells(std::ifstream&) override {}
  void printPicture(std::string fileName) override {
    // Releasing first is what lets the acquire after each launch return.
    Mutex::picture.release();
    names.push_back(fileName);
    Thread::state_picture.store(0);
  }
};

// Joins only when a writer was started, so it does nothing if no launch happened.
void joinPictureWriter() {
  if (Thread::picture.joinable()) {
    Thread::picture.join();
  }
}

TEST(CPicture, NamesCarryTheTimeCutTwoDigitsAfterTheSeparator) {
  struct Case {
    const char* what;
    const char* folder;
    double time;
    const char* expected;
  };
  // The time is first written with six decimals, then two digits after the separator are kept and
  // the rest dropped. So 12.349 becomes 12.349000 and then 12_34, while 2.9999999 rounds to
  // 3.000000 and gives 3_00, and 0.0999999 rounds to 0.100000 and gives 0_10. The folder text is
  // prepended as it is, with no separator added.
  const Case cases[] = {
      {"whole hour", "", 3600.0, "pic_3600_00.txt"},
      {"third decimal cut, not rounded", "", 12.349, "pic_12_34.txt"},
      {"six-decimal form rounds first", "", 2.9999999, "pic_3_00.txt"},
      {"negative time", "", -5.5, "pic_-5_50.txt"},
      {"zero", "", 0.0, "pic_0_00.txt"},
      {"below the second decimal", "", 0.001, "pic_0_00.txt"},
      {"rounding at the sixth decimal carries", "", 0.0999999, "pic_0_10.txt"},
      {"folder text without separator", "out", 3600.0, "outpic_3600_00.txt"},
      {"folder text with separator", "results/", 12.349, "results/pic_12_34.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CPicture::PictureName(c.folder, c.time), c.expected);
  }
}

TEST(CPicture, ReadsTheTimesInFileOrderAndNamesThemUnderTheOutputFolder) {
  testsupport::ScratchDir dir;
  // Times are read as whitespace-separated values, so the line break after the first pair and the
  // blank line make no difference.
  dir.write("pictures.txt", "4\n3600 12.349\n\n0.001   0.002\n");
  OutputFolder folder("out");
  CPicture pictures(dir.file("pictures.txt"));
  EXPECT_EQ(pictures.pictureCount, 4);
  EXPECT_EQ(pictures.nextPicture, 0);
  // Kept in file order and not sorted: 12.349 comes after 3600.
  EXPECT_EQ(pictures.pictureTimes, (std::vector<double>{3600.0, 12.349, 0.001, 0.002}));
  // 0.001 and 0.002 both cut to 0_00, so two entries share a name.
  EXPECT_EQ(pictures.pictureNames,
            (std::vector<std::string>{"outpic_3600_00.txt", "outpic_12_34.txt", "outpic_0_00.txt",
                                      "outpic_0_00.txt"}));
}

TEST(CPicture, CheckTimeAllowsTheToleranceBeforeTheNextTime) {
  testsupport::ScratchDir dir;
  dir.write("pictures.txt", "2 100 50");
  CPicture pictures(dir.file("pictures.txt"));
  struct Case {
    const char* what;
    int next;
    double t;
    double tolerance;
    bool expected;
  };
  // A time is due once t reaches it minus the tolerance. With 1e-8, 100 - 5e-9 is due and 100 -
  // 2e-8 is not; with no tolerance, 100 - 1e-9 is not. With nextPicture 1 the time checked is 50,
  // so t = 100 is due even though 100 is listed first. With nextPicture 2, equal to the count,
  // nothing is due.
  const Case cases[] = {
      {"well before", 0, 99.0, 1e-8, false},
      {"within the tolerance", 0, 100.0 - 5e-9, 1e-8, true},
      {"beyond the tolerance", 0, 100.0 - 2e-8, 1e-8, false},
      {"exactly at the time", 0, 100.0, 1e-8, true},
      {"no tolerance, just before", 0, 100.0 - 1e-9, 0.0, false},
      {"after the time", 0, 250.0, 1e-8, true},
      {"a later-listed earlier time is due at once", 1, 100.0, 1e-8, true},
      {"every picture taken", 2, 1e9, 1e-8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set directly to choose which listed time CheckTime compares against.
    pictures.nextPicture = c.next;
    EXPECT_EQ(pictures.CheckTime(c.t, c.tolerance), c.expected);
  }
}

TEST(CPicture, ZeroTimesNeverDue) {
  testsupport::ScratchDir dir;
  dir.write("pictures.txt", "0\n");
  CPicture pictures(dir.file("pictures.txt"));
  EXPECT_EQ(pictures.pictureCount, 0);
  // nextPicture 0 already equals the count 0, so no time is ever due.
  EXPECT_FALSE(pictures.CheckTime(1e20, 1e-8));
}

TEST(CPicture, WriteMeasureStartsThePictureWriterWithTheNextName) {
  testsupport::ScratchDir dir;
  dir.write("pictures.txt", "3 0 10 20");
  OutputFolder folder("run_");
  CPicture pictures(dir.file("pictures.txt"));
  RecordingModel model;
  for (int launch = 0; launch < 3; ++launch) {
    SCOPED_TRACE(launch);
    // Each launch hands over the name at nextPicture and then advances it by one.
    pictures.WriteMeasure(&model);
    EXPECT_EQ(pictures.nextPicture, launch + 1);
    // The launch holds the semaphore until the writer hands it back; then it is free again.
    Mutex::picture.acquire();
    Mutex::picture.release();
  }
  // Waits for the writer before its state and the recorded names are read.
  joinPictureWriter();
  EXPECT_EQ(Thread::state_picture.load(), 0);
  EXPECT_EQ(model.names, (std::vector<std::string>{"run_pic_0_00.txt", "run_pic_10_00.txt",
                                                   "run_pic_20_00.txt"}));
  // After three launches nextPicture equals the count, so nothing is due however late t is.
  EXPECT_FALSE(pictures.CheckTime(1e9, 1e-8));
}

TEST(CPictureDeathTest, MalformedTimesFilesStopNamingTheFileAndTheRecord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"negative count", "-2 1 2", "times_bad\\.txt, header: the picture count -2 is negative"},
      {"count not a number", "two 1 2",
       "times_bad\\.txt, header: expected the picture count, read \"two\""},
      {"empty file", "", "times_bad\\.txt, header: expected the picture count, the file ends"},
      {"missing time", "3 1 2", "times_bad\\.txt, time 2: expected a picture time, the file ends"},
      {"time not a number", "3 1 x2 3",
       "times_bad\\.txt, time 1: expected a picture time, read \"x2\""},
  };
  // Times are numbered from 0 in the messages, so '3 1 2', which lacks its third time, reports
  // time 2; the messages are regular expressions, so dots are escaped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir dir;
    dir.write("times_bad.txt", c.content);
    EXPECT_EXIT(CPicture(dir.file("times_bad.txt")), ::testing::ExitedWithCode(255), c.message);
  }
}

TEST(CPictureDeathTest, AMissingTimesFileStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CPicture("no_such_dir/times.txt"), ::testing::ExitedWithCode(255),
              "The file no_such_dir/times\\.txt couldn't be opened!");
}

} // namespace
