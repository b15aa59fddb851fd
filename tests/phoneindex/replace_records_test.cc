// Replacing the whole index at once: what the new file holds, and that a stop of the process at
// any point of the replacement leaves the old index or the new one, never a mixture.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "phoneindex/index_file_check.h"
#include "phoneindex/phone_index.h"
#include "support/fakes.h"

namespace phonedb {
namespace {

std::string Record(const std::string& number, const std::string& key) {
  return number + " " + key + std::string(10 - key.size(), ' ') + "\r\n";
}

class ReplaceRecordsTest : public ::testing::Test {
 protected:
  std::string Contents() const { return testing::ReadFile(index.FilePath()); }
  bool TemporaryExists() const { return testing::FileExists(index.TemporaryFilePath()); }

  testing::TempDir dir;
  PhoneIndex index{dir.path()};
};

TEST_F(ReplaceRecordsTest, SortsByNumberKeepsTheGivenOrderWithinANumberAndEachPairOnce) {
  struct Case {
    const char* name;
    std::vector<IndexRecord> records;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"sorted by number, the given order kept within one",
       {{"5000000000", "B"}, {"1000000000", "Z"}, {"5000000000", "A"}, {"3000000000", "C"}},
       Record("1000000000", "Z") + Record("3000000000", "C") + Record("5000000000", "B") +
           Record("5000000000", "A")},
      {"a pair given twice is one record",
       {{"5000000000", "A"}, {"6000000000", "A"}, {"5000000000", "A"}},
       Record("5000000000", "A") + Record("6000000000", "A")},
      {"numbers that are not ten digits are left out",
       {{"500000000", "A"},
        {"50000000000", "A"},
        {"          ", "A"},
        {"50000000x0", "A"},
        {"5000000000", "A"}},
       Record("5000000000", "A")},
      {"keys are cut or filled to ten",
       {{"5000000000", "LONGER THAN TEN"}, {"6000000000", ""}},
       Record("5000000000", "LONGER THA") + Record("6000000000", "")},
      {"none: no file", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFile(index.FilePath(), "stale bytes of an older index");
    testing::WriteFile(index.TemporaryFilePath(), "a stopped rewrite");
    index.lastLookupNumber = "5000000000";
    index.lastLookupPosition = 4;
    index.ReplaceRecords(c.records);
    EXPECT_EQ(Contents(), c.expected);
    EXPECT_EQ(testing::FileExists(index.FilePath()), !c.expected.empty());
    EXPECT_FALSE(TemporaryExists());
    EXPECT_EQ(index.lastLookupNumber, "");
    EXPECT_EQ(index.lastLookupPosition, 0);
    EXPECT_TRUE(CheckIndexFile(index).problems.Empty());
  }
}

// Runs the replacement in a child process that the file-size limit stops once it has written
// `limit` bytes to a file: killed by SIGXFSZ, or, with the signal ignored, ended by the failed
// write. Answers whether the child finished.
bool ReplaceInAChildStoppedAfter(PhoneIndex& index, const std::vector<IndexRecord>& records,
                                 rlim_t limit, bool ignoreSignal) {
  pid_t child = fork();
  if (child == 0) {
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    struct rlimit size = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    if (ignoreSignal) signal(SIGXFSZ, SIG_IGN);
    freopen("/dev/null", "w", stderr);
    index.ReplaceRecords(records);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ReplaceRecordsTest, AStopAtAnyByteLeavesTheOldIndexOrTheNew) {
  std::string old;
  std::vector<IndexRecord> records;
  for (int i = 0; i < 300; ++i) {
    old += Record(std::to_string(1000000000 + i), "OLD");
    records.push_back({std::to_string(2000000000 + i), "NEW"});
  }
  std::string fresh;
  for (const IndexRecord& record : records) fresh += Record(record.number, record.key);
  for (bool ignoreSignal : {false, true}) {
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{22}, rlim_t{23}, rlim_t{4096},
                         rlim_t{fresh.size() - 1}, rlim_t{fresh.size()}}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + (ignoreSignal ? ", signal ignored" : ""));
      testing::WriteFile(index.FilePath(), old);
      bool finished = ReplaceInAChildStoppedAfter(index, records, limit, ignoreSignal);
      EXPECT_EQ(finished, limit >= fresh.size());
      // Reopened: the old index whole, or the new one. A kill leaves the temporary file, the
      // check's to report and the next rewrite's to replace; a failed write removes it.
      EXPECT_TRUE(Contents() == (finished ? fresh : old));
      EXPECT_EQ(TemporaryExists(), !finished && !ignoreSignal);
      EXPECT_EQ(index.LookUpNumber(finished ? "2000000299" : "1000000299").status,
                LookupStatus::kFound);
      index.ReplaceRecords(records);
      EXPECT_TRUE(Contents() == fresh);
      EXPECT_FALSE(TemporaryExists());
    }
  }
}

}  // namespace
}  // namespace phonedb
