// remove: entries purged from the command line as F4 purges them, the index with them.
#include <gtest/gtest.h>

#include <algorithm>

#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

class RemoveJobTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteEntries(dir.path(), SampleEntries(), clock); }

  CommandResult Remove(std::vector<std::string> keys) {
    keys.insert(keys.begin(), {"remove", "--directory", dir.path()});
    return RunToolHere(keys, clock);
  }

  // The keys stored, in order.
  std::vector<std::string> StoredKeys() {
    std::vector<std::string> keys;
    for (const std::string& record : StoredRecords(dir.path())) {
      std::string key = record.substr(0, record.find('|'));
      keys.push_back(key.substr(0, key.find_last_not_of(' ') + 1));
    }
    return keys;
  }

  TempDir dir;
  FixedClock clock;
};

TEST_F(RemoveJobTest, PurgesEachKeyWithItsNumbersInAnyCase) {
  CommandResult result = Remove({"smith", "ZED"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "removed SMITH\nremoved ZED\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(StoredKeys(), (std::vector<std::string>{"KEYONLY", "MULLER"}));
  // SMITH and ZED shared 416-555-1234 with MULLER: only MULLER's line is left of it.
  EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
  EXPECT_EQ(ReadFile(dir.File("phno2key.txt")).find("SMITH"), std::string::npos);
}

TEST_F(RemoveJobTest, AnAbsentKeyIsReportedWithStatusOneAndTheOthersAreStillPurged) {
  CommandResult result = Remove({"NOBODY", "keyonly"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "removed KEYONLY\n");
  EXPECT_EQ(result.err, "phonedb-tool: no entry with the key NOBODY\n");
  EXPECT_EQ(StoredKeys(), (std::vector<std::string>{"MULLER", "SMITH", "ZED"}));
  EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
}

TEST_F(RemoveJobTest, ADirectoryWithoutStoreIsReportedAndLeftWithoutOne) {
  TempDir empty;
  CommandResult result = RunToolHere({"remove", "--directory", empty.path(), "SMITH"}, clock);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "phonedb-tool: no database in " + empty.path() + "\n");
  EXPECT_FALSE(FileExists(empty.File("database")));
}

}  // namespace
}  // namespace phonedb::testing
