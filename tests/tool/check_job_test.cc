// check and rebuild-index on files the program wrote and on planted faults.
#include <gtest/gtest.h>

#include <algorithm>

#include "form/console_store_diagnostics.h"
#include "phoneindex/phone_index.h"
#include "platform/screen_buffer.h"
#include "store/store_checker.h"
#include "support/named_case.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

// The index the sample entries give: 23-byte lines.
const std::vector<std::string> kIndexLines = {
    "4165551234 SMITH     \r\n", "4165551234 ZED       \r\n", "5145551234 MULLER    \r\n",
    "5145552000 MULLER    \r\n", "5145553000 MULLER    \r\n", "5145559999 MULLER    \r\n"};

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line;
  return joined;
}

// What the store checker says of the directory's store, and its counts.
StoreCheckReport StoreReport(const std::string& directory, int64_t* blocks = nullptr) {
  ScreenBuffer screen;
  ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(directory, storeDiagnostics);
  EXPECT_EQ(store.OpenStore(StoreLock::kShared), StoreStatus::kOk);
  if (blocks != nullptr) *blocks = store.BlockCount();
  return CheckTable(store, 1);
}

class CheckJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteEntries(dir.path(), SampleEntries(), clock);
    ASSERT_EQ(ReadFile(Index()), Joined(kIndexLines));
  }
  std::string Index() const { return dir.File("phno2key.txt"); }
  CommandResult Run(const std::string& job) {
    return RunToolHere({job, "--directory", dir.path()}, clock);
  }
  std::string CleanSummary() {
    int64_t blocks = 0;
    StoreCheckReport report = StoreReport(dir.path(), &blocks);
    return "entries 4, blocks " + std::to_string(blocks) + ", free blocks " +
           std::to_string(report.freeBlocks) + ", index lines 6, problems 0\n";
  }

  TempDir dir;
  FixedClock clock;
};

TEST_F(CheckJobTest, CleanOnFilesTheProgramWrote) {
  CommandResult result = Run("check");
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(result.out, CleanSummary());
  EXPECT_EQ(result.err, "");

  // And after the tool's own writes.
  WriteFile(dir.File("more.csv"), "KEY,LAST NAME,FAX\r\nNEW,Newman,4165551234\r\n");
  ASSERT_EQ(
      RunToolHere({"import", "--directory", dir.path(), dir.File("more.csv")}, clock).exitStatus,
      0);
  result = Run("check");
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(result.out.find("entries 5, "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(", index lines 7, problems 0\n"), std::string::npos) << result.out;
}

// A file wrong on every line gives a short report, and the summary counts every problem.
TEST(CheckJobManyProblemsTest, ReportsTheFirstOfAKindAndCountsTheRest) {
  TempDir dir;
  FixedClock clock;
  std::vector<SampleEntry> entries;
  for (int i = 0; i < 25; ++i) {
    entries.push_back(
        {{0, "K" + std::to_string(100 + i)}, {15, "416555" + std::to_string(1000 + i)}});
  }
  WriteEntries(dir.path(), entries, clock);
  std::string bytes = ReadFile(dir.File("phno2key.txt"));
  for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
  WriteFile(dir.File("phno2key.txt"), bytes);
  CommandResult result = RunToolHere({"check", "--directory", dir.path()}, clock);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.out.find("line 20 ends with LF alone, not CR LF\n"
                            "... and 5 more lines that end with LF alone\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("line 21 "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(", index lines 25, problems 25\n"), std::string::npos) << result.out;
}

struct IndexFault : NamedCase {
  std::function<void(const std::string& index)> plant;
  const char* problem;  // words of the report
};

class CheckIndexFaultTest : public CheckJobTest,
                            public ::testing::WithParamInterface<IndexFault> {};

TEST_P(CheckIndexFaultTest, CheckReportsItAndRebuildIndexRepairsIt) {
  GetParam().plant(Index());
  CommandResult result = Run("check");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.out.find(GetParam().problem), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(", problems 0\n"), std::string::npos) << result.out;

  CommandResult rebuilt = Run("rebuild-index");
  EXPECT_EQ(rebuilt.exitStatus, 0) << rebuilt.err;
  EXPECT_EQ(rebuilt.out, "phno2key.txt rebuilt: 6 lines\n");
  EXPECT_EQ(ReadFile(Index()), Joined(kIndexLines));
  EXPECT_FALSE(FileExists(dir.File("phno2key.tmp")));
  result = Run("check");
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(result.out, CleanSummary());

  // The look-up by number (F6) finds the entries again.
  PhoneIndex index(dir.path());
  NumberLookup found = index.LookUpNumber("5145552000");
  EXPECT_EQ(found.status, LookupStatus::kFound);
  EXPECT_EQ(found.key, "MULLER    ");
}

void Lines(const std::string& index, const std::function<void(std::vector<std::string>&)>& edit) {
  std::vector<std::string> lines = kIndexLines;
  edit(lines);
  WriteFile(index, Joined(lines));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CheckIndexFaultTest,
    ::testing::Values(
        IndexFault{"Deleted", [](const std::string& i) { std::remove(i.c_str()); },
                   "holds PHONE LINE 1 5145551234, which the index does not hold under its key"},
        IndexFault{"LineTakenOut",
                   [](const std::string& i) { Lines(i, [](auto& l) { l.erase(l.begin() + 3); }); },
                   "holds PHONE LINE 2 5145552000, which the index does not hold"},
        IndexFault{"LineOfNoEntry",
                   [](const std::string& i) {
                     Lines(i, [](auto& l) { l.push_back("9995551234 NOBODY    \r\n"); });
                   },
                   "a key no stored entry has"},
        IndexFault{"Scrambled",
                   [](const std::string& i) { Lines(i, [](auto& l) { std::swap(l[0], l[4]); }); },
                   "is out of order"},
        IndexFault{"LineTwice",
                   [](const std::string& i) { Lines(i, [](auto& l) { l.push_back(l.back()); }); },
                   "repeats line 6"},
        IndexFault{"LfLineEnds",
                   [](const std::string& i) {
                     Lines(i, [](auto& l) {
                       for (std::string& line : l) line.erase(21, 1);
                     });
                   },
                   "line 1 ends with LF alone, not CR LF"},
        IndexFault{"Truncated",
                   [](const std::string& i) { WriteFile(i, Joined(kIndexLines).substr(0, 60)); },
                   "the last, "},
        IndexFault{"Garbage",
                   [](const std::string& i) {
                     std::string bytes = Joined(kIndexLines);
                     for (size_t at = 3; at < bytes.size(); at += 7) bytes[at] = '\x9C';
                     WriteFile(i, bytes);
                   },
                   "is not ten digits"},
        IndexFault{"EmptyFile", [](const std::string& i) { WriteFile(i, ""); },
                   "phno2key.txt exists but holds no records"},
        IndexFault{"TemporaryFileLeftBehind",
                   [](const std::string& i) {
                     WriteFile(i.substr(0, i.size() - 3) + "tmp", kIndexLines[0]);
                     std::string bytes = Joined(kIndexLines);
                     WriteFile(i, bytes);
                   },
                   "phno2key.tmp is left behind"}),
    CaseName());

struct StoreFault : NamedCase {
  std::function<void(std::string& database)> plant;
};

class CheckStoreFaultTest : public CheckJobTest,
                            public ::testing::WithParamInterface<StoreFault> {};

void PutInt16(std::string& bytes, size_t offset, int value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

int Int16At(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<unsigned char>(bytes[offset]) |
                              (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

// Every line of the store checker's report is a line of check's, and check ends with 1.
TEST_P(CheckStoreFaultTest, CheckReportsWhatTheStoreCheckerFinds) {
  std::string bytes = ReadFile(dir.File("database"));
  GetParam().plant(bytes);
  WriteFile(dir.File("database"), bytes);
  StoreCheckReport report = StoreReport(dir.path());
  ASSERT_FALSE(report.Sound());
  CommandResult result = Run("check");
  EXPECT_EQ(result.exitStatus, 1);
  for (const std::string& problem : report.problems) {
    EXPECT_NE(result.out.find(problem + "\n"), std::string::npos) << problem << "\n" << result.out;
  }
  EXPECT_EQ(result.out.find(", problems 0\n"), std::string::npos) << result.out;
  // A damaged store is no ground for a new index.
  CommandResult rebuilt = Run("rebuild-index");
  if (rebuilt.exitStatus != 0) {
    EXPECT_EQ(ReadFile(Index()), Joined(kIndexLines));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CheckStoreFaultTest,
    ::testing::Values(
        StoreFault{
            "RootCountBelowZero",
            [](std::string& b) { PutInt16(b, 1024 * static_cast<size_t>(Int16At(b, 8)), -1); }},
        StoreFault{"FreeListLeavesTheFile", [](std::string& b) { PutInt16(b, 2, 9999); }},
        StoreFault{"FreeListThroughTheRoot", [](std::string& b) { PutInt16(b, 2, Int16At(b, 8)); }},
        StoreFault{"HeightAboveTheLeaves", [](std::string& b) { PutInt16(b, 14, 2); }}),
    CaseName());

}  // namespace
}  // namespace phonedb::testing
