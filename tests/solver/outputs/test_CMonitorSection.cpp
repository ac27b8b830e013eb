/*
 * Tests the section discharge monitor. It reads a sections file: a header of section count,
 * measure interval and results path, then for each section an interface count and that many
 * indices into the interface array. For each section it keeps the interface pointers and a
 * reversed flag per interface. Each WriteMeasure starts the writer on Thread::monitorSection,
 * which appends a row of Globals::t followed by one summed discharge per section, and the tests
 * join that thread before reading the file. Mutex::monitorSection marks the moment the writer has
 * copied what it needs, and the death tests check that bad input exits with code 255 and a message
 * naming the file and the record.
 */
#include "solver/ComputationalCell.hpp"
#include "solver/Globals.hpp"
#include "solver/interfaces/GenericInterface.hpp"
#include "solver/outputs/CMonitorSection.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A few interfaces whose first cells carry chosen unit discharges. Slot 3 is left empty, as
// the model leaves the slot of an edge it builds no flux for.
struct Edges {
  std::vector<std::unique_ptr<ComputationalCell>> cells;
  std::vector<std::unique_ptr<GenericInterface>> faces;
  // Zero-initialised, so slot 3, the one slot add never fills, stays null as the 'has no
  // interface' death case needs; the monitor gets only this raw table and its length 5, while
  // cells and faces own the objects.
  GenericInterface* array[5] = {};

  // Each face gets a fresh left cell with depth 1 and the given unit discharges, so its discharge
  // is L (qx nx + qy ny), the value the constructor's comments trace.
  void add(int slot, double qx, double qy, double nx, double ny, double L) {
    cells.push_back(std::make_unique<ComputationalCell>());
    cells.back()->U.set_values(1.0, qx, qy);
    faces.push_back(std::make_unique<GenericInterface>());
    GenericInterface& face = *faces.back();
    face.leftCell = cells.back().get();
    face.normal = MeshNode(nx, ny, 0.0);
    face.length = L;
    array[slot] = &face;
  }

  Edges() {
    add(0, 2.0, 1.0, 0.6, 0.8, 5.0);       // 5 ((2 0.6) + (1 0.8)) = 10
    add(1, -3.0, 0.5, 1.0, 0.0, 2.0);      // 2 ((-3 1) + (0.5 0)) = -6
    add(2, 0.1234567, 9.0, 1.0, 0.0, 1.0); // 0.1234567, written with six digits
    add(4, 1.0, 1.0, 0.0, -1.0, 3.0);      // 3 ((1 0) + (1 -1)) = -3
  }
};

// Swaps Globals::g_outputPath for one scope and puts the saved text back on destruction, so a
// folder prefix set here does not reach later tests.
class OutputFolder {
public:
  explicit OutputFolder(const std::string& folder) : saved(Globals::g_outputPath) {
    Globals::g_outputPath = folder;
  }
  ~OutputFolder() { Globals::g_outputPath = saved; }

private:
  std::string saved;
};

// Stamps the row time through the global Globals::t, launches the writer and joins it, so the row
// is in the file before the test reads it and the writer has ended before the next launch.
void launchAndWait(CMonitorSection& sections, double t) {
  Globals::t = t;
  sections.WriteMeasure();
  Thread::monitorSection.join();
}

TEST(CMonitorSection, ReadsTheSectionsAgainstTheInterfaceArray) {
  testsupport::ScratchDir dir;
  Edges edges;
  const std::string results = dir.file("q.txt");
  // Three sections: slots 0 and 1, no slot, then slot 4; line breaks carry no meaning to the
  // reader, as later tests write a whole sections file on one line.
  dir.write("sections.txt", "3 10.0 " + results + "\n2 0 1\n0\n1 4\n");
  // The last argument is the first due time, kept as nextMeasureTime; 5 is the length of the slot
  // table that the indices are checked against.
  CMonitorSection sections(dir.file("sections.txt"), edges.array, 5, 7.5);
  EXPECT_EQ(sections.sectionCount, 3);
  EXPECT_EQ(sections.measureInterval, 10.0);
  EXPECT_EQ(sections.nextMeasureTime, 7.5);
  EXPECT_EQ(sections.resultsName, results);
  EXPECT_EQ(sections.sectionSizes, (std::vector<int>{2, 0, 1}));
  ASSERT_EQ(sections.sectionInterfaces.size(), 3u);
  EXPECT_EQ(sections.sectionInterfaces[0],
            (std::vector<GenericInterface*>{edges.array[0], edges.array[1]}));
  EXPECT_TRUE(sections.sectionInterfaces[1].empty());
  EXPECT_EQ(sections.sectionInterfaces[2], (std::vector<GenericInterface*>{edges.array[4]}));
  // Created at set-up, empty: no header line.
  EXPECT_TRUE(dir.exists("q.txt"));
  EXPECT_EQ(dir.read("q.txt"), "");
}

TEST(CMonitorSection, RowsCarryTheSimulatedTimeAndOneDischargePerSection) {
  testsupport::ScratchDir dir;
  Edges edges;
  // Four sections: {0, 1}, {}, {2} and {4, 1, 0}; no face here ends up flipped, as the sums traced
  // below show.
  dir.write("sections.txt", "4 10 " + dir.file("q.txt") + "\n2 0 1\n0\n1 2\n3 4 1 0\n");
  CMonitorSection sections(dir.file("sections.txt"), edges.array, 5, 0.0);

  struct Case {
    const char* what;
    double t;
    double nextAfter;
  };
  // The schedule advances by one interval per launch, whatever the simulated time.
  const Case cases[] = {
      {"first measure at t0", 0.0, 10.0},
      {"pass starting after the due time", 12.5, 20.0},
      {"pass far beyond the schedule", 47.0, 30.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(sections.CheckTime(c.t));
    launchAndWait(sections, c.t);
    // Starting from 0 with interval 10: 0 to 10, then 10 to 20 although t is 12.5, then 20 to 30
    // although t is 47.
    EXPECT_EQ(sections.nextMeasureTime, c.nextAfter);
    // The writer sets its state back to 0 when it finishes, and the join means that has happened.
    EXPECT_EQ(Thread::state_monitorSection.load(), 0);
  }
  // After three launches the next due time is 30, so 29 is not due and 30 is.
  EXPECT_FALSE(sections.CheckTime(29.0));
  EXPECT_TRUE(sections.CheckTime(30.0));

  // Section 0: 10 + (-6) = 4; section 1 has no interface; section 2: 0.1234567;
  // section 3: -3 + (-6) + 10 = 1. Rows are in the file before the object is destroyed.
  const std::string values = "\t4\t0\t0.123457\t1\t\n";
  // Each row is the time in default stream form (0, 12.5, 47), then a tab before each section
  // value, then a trailing tab and the newline.
  EXPECT_EQ(dir.read("q.txt"), "0" + values + "12.5" + values + "47" + values);
}

TEST(CMonitorSection, TheResultsFileIsNotPutUnderTheOutputFolder) {
  testsupport::ScratchDir dir;
  Edges edges;
  OutputFolder folder(dir.file("out_"));
  // One section holding slot 0; the results path is used as written, although g_outputPath is set
  // to a prefix that would give out_flows.txt.
  dir.write("sections.txt", "1 1 " + dir.file("flows.txt") + " 1 0");
  {
    CMonitorSection sections(dir.file("sections.txt"), edges.array, 5, 0.0);
    // The inner scope ends the monitor's life before the files are checked.
    launchAndWait(sections, 3.0);
  }
  EXPECT_EQ(dir.read("flows.txt"), "3\t10\t\n");
  EXPECT_FALSE(dir.exists("out_flows.txt"));
}

TEST(CMonitorSection, ZeroSectionsWriteTheTimeOnly) {
  testsupport::ScratchDir dir;
  Edges edges;
  // A count of 0 and no section records: the row holds only the time and the trailing tab.
  dir.write("sections.txt", "0 5 " + dir.file("flows.txt"));
  CMonitorSection sections(dir.file("sections.txt"), edges.array, 5, 0.0);
  launchAndWait(sections, 0.25);
  EXPECT_EQ(dir.read("flows.txt"), "0.25\t\n");
}

TEST(CMonitorSection, ASectionIsCountedInTheDirectionOfItsFirstInterface) {
  struct Face {
    double nx, ny; // unit normal, pointing out of the first cell
    double qx, qy; // unit discharge of the first cell
    double L;
  };
  // The cases check this rule: an interface is flagged reversed when its normal points against the
  // counted direction of the one before it (that one's normal, flipped if it is flagged). A
  // perpendicular normal keeps its sign, the first interface is never flagged, and a flagged
  // interface adds its discharge with the opposite sign. In the last case, 5 (2 * 0.6 + 1 * 0.8) =
  // 10 plus the flipped 2 (1 * -1) = -2 gives 12.
  struct Case {
    const char* what;
    std::vector<Face> faces;
    std::vector<bool> reversed;
    const char* row; // the row of a measure at t = 1
  };
  // The flow is 1 m^2/s towards +x everywhere unless a case says otherwise; an edge whose
  // first cell lies downstream has its normal towards -x.
  const Case cases[] = {
      {"edges that agree", {{1, 0, 2, 0, 1}, {1, 0, 3, 0, 2}}, {false, false}, "1\t8\t\n"},
      {"the same edges, the second seen from the other side",
       {{1, 0, 2, 0, 1}, {-1, 0, 3, 0, 2}},
       {false, true},
       "1\t8\t\n"},
      {"the first edge sets the direction",
       {{-1, 0, 1, 0, 1}, {1, 0, 1, 0, 1}},
       {false, true},
       "1\t-2\t\n"},
      {"each edge follows the direction in which the one before it is counted",
       {{1, 0, 1, 0, 1}, {-1, 0, 1, 0, 1}, {-1, 0, 1, 0, 1}, {1, 0, 1, 0, 1}},
       {false, true, true, false},
       "1\t4\t\n"},
      {"a perpendicular edge keeps its sign",
       {{1, 0, 1, 1, 1}, {0, 1, 1, 1, 1}, {0, -1, 1, 1, 1}},
       {false, false, true},
       "1\t3\t\n"},
      {"an oblique edge against the one before it",
       {{0.6, 0.8, 2, 1, 5}, {-1, 0, 1, 0, 2}},
       {false, true},
       "1\t12\t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir dir;
    std::vector<std::unique_ptr<ComputationalCell>> cells;
    std::vector<std::unique_ptr<GenericInterface>> faces;
    std::vector<GenericInterface*> array;
    // The sections file lists one section holding every face in order: the count, then indices 0
    // to n - 1.
    std::string list = std::to_string(c.faces.size());
    for (const Face& f : c.faces) {
      cells.push_back(std::make_unique<ComputationalCell>());
      cells.back()->U.set_values(1.0, f.qx, f.qy);
      faces.push_back(std::make_unique<GenericInterface>());
      faces.back()->leftCell = cells.back().get();
      faces.back()->normal = MeshNode(f.nx, f.ny, 0.0);
      faces.back()->length = f.L;
      list += " " + std::to_string(array.size());
      array.push_back(faces.back().get());
    }
    // A measure interval of 0 measures in every pass.
    dir.write("sections.txt", "1 0 " + dir.file("q.txt") + " " + list);
    CMonitorSection sections(dir.file("sections.txt"), array.data(), static_cast<int>(array.size()),
                             0.0);
    ASSERT_EQ(sections.sectionReversed.size(), 1u);
    EXPECT_EQ(sections.sectionReversed[0], c.reversed);
    launchAndWait(sections, 1.0);
    // With interval 0 the next due time stays at the start time 0, so t = 0 is still due after the
    // launch.
    EXPECT_TRUE(sections.CheckTime(0.0));
    // The row is stamped 1 because launchAndWait set Globals::t to 1.
    EXPECT_EQ(dir.read("q.txt"), c.row);
  }
}

TEST(CMonitorSection, TheCopyIsTakenBeforeTheSemaphoreIsHandedBack) {
  testsupport::ScratchDir dir;
  Edges edges;
  // One section holding slot 1 only, whose cell is cells[1], since add fills slots 0, 1, 2 and 4
  // in that order.
  dir.write("sections.txt", "1 1 " + dir.file("flows.txt") + " 1 1");
  CMonitorSection sections(dir.file("sections.txt"), edges.array, 5, 0.0);
  Globals::t = 1.0;
  sections.WriteMeasure();
  // The hand-off of a flow step: once it holds the semaphore the cell may change.
  Mutex::monitorSection.acquire();
  // Acquire returns only after the writer has released the semaphore, so this change (it would
  // give 2 * 100 = 200) comes after the copy, and the row keeps the old -6.
  edges.cells[1]->U.set_values(1.0, 100.0, 0.0);
  Mutex::monitorSection.release();
  Thread::monitorSection.join();
  EXPECT_EQ(dir.read("flows.txt"), "1\t-6\t\n");
}

TEST(CMonitorSectionDeathTest, BadSectionsFilesStopNamingTheFileAndTheRecord) {
  // The threadsafe style re-executes the test binary for each death statement instead of forking
  // the current process, which may have started writer threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    const char* content; // "@" stands for the results file name
    const char* message;
  };
  // Sections are numbered from 0 in the messages, and the allowed index range runs from 0 to the
  // slot table length minus one; the messages are regular expressions, so dots and parentheses are
  // escaped.
  const Case cases[] = {
      {"negative section count", "-1 10 @",
       "sec_bad\\.txt, header: the section count -1 is "
       "negative"},
      {"interval not a number", "1 ten @ 1 0",
       "sec_bad\\.txt, header: expected the measure interval, read \"ten\""},
      {"negative interval", "1 -10 @ 1 0",
       "sec_bad\\.txt, header: the measure interval -10 is negative"},
      {"no results name", "1 10",
       "sec_bad\\.txt, header: expected the results file name, the "
       "file ends"},
      {"negative interface count", "2 10 @ 1 0 -2 1",
       "sec_bad\\.txt, section 1: the number of interfaces -2 is negative"},
      {"missing index", "1 10 @ 3 0 1",
       "sec_bad\\.txt, section 0: expected an interface index, the file ends"},
      {"index not a number", "1 10 @ 2 0 one",
       "sec_bad\\.txt, section 0: expected an interface index, read \"one\""},
      {"index past the end", "2 10 @ 1 0 2 4 5",
       "sec_bad\\.txt, section 1: interface index 5 is out of range \\(0\\.\\.4\\)"},
      {"negative index", "1 10 @ 1 -1",
       "sec_bad\\.txt, section 0: interface index -1 is out of range \\(0\\.\\.4\\)"},
      {"empty interface slot", "1 10 @ 2 0 3",
       "sec_bad\\.txt, section 0: interface index 3 has no interface"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir dir;
    std::string content = c.content;
    // Only the first '@' is replaced, which is enough since each content has at most one; the real
    // scratch path keeps the results file creatable, so the failure comes from the record under
    // test.
    const auto at = content.find('@');
    if (at != std::string::npos) {
      content.replace(at, 1, dir.file("flows.txt"));
    }
    dir.write("sec_bad.txt", content);
    Edges edges;
    EXPECT_EXIT(CMonitorSection(dir.file("sec_bad.txt"), edges.array, 5, 0.0),
                ::testing::ExitedWithCode(255), c.message);
  }
}

TEST(CMonitorSectionDeathTest, MissingFilesStopNamingThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::ScratchDir dir;
  Edges edges;
  EXPECT_EXIT(CMonitorSection("no_such_dir/sections.txt", edges.array, 5, 0.0),
              ::testing::ExitedWithCode(255),
              "The file no_such_dir/sections\\.txt couldn't be opened!");
  // The sections file itself opens here, so this failure comes from the results path, whose folder
  // does not exist.
  dir.write("sections.txt", "1 10 no_such_dir/flows.txt 1 0");
  EXPECT_EXIT(CMonitorSection(dir.file("sections.txt"), edges.array, 5, 0.0),
              ::testing::ExitedWithCode(255),
              "cannot create the section results file no_such_dir/flows\\.txt \\(named in "
              ".*sections\\.txt\\)");
}

} // namespace
