// The index changed in memory: the same additions and removals made on the file one entry at
// a time and on IndexChanges, then written once, give the same file.
#include "phoneindex/index_changes.h"

#include <gtest/gtest.h>

#include <random>

#include "phoneindex/phone_index.h"
#include "support/fakes.h"

namespace phonedb {
namespace {

TEST(IndexChangesTest, GivesTheFileThatChangingItEntryByEntryGives) {
  testing::TempDir byEntry;
  testing::TempDir inMemory;
  PhoneIndex file(byEntry.path());
  PhoneIndex written(inMemory.path());
  // A start both share, with a record of a number out of place and one repeated.
  file.AddEntryNumbers("OLD", {"4165550000", "9055550000", "          ", "4165550000"});
  written.ReplaceRecords(file.ReadAllRecords());
  IndexChanges changes(written.ReadAllRecords());
  std::mt19937 random(19);
  const std::array<std::string, 6> pool = {"4165550000", "9055550000", "6135550000",
                                           "3232323232", "          ", "41655"};
  for (int step = 0; step < 400; ++step) {
    std::string key = "K" + std::to_string(random() % 40);
    std::array<std::string, 4> numbers;
    for (std::string& number : numbers) number = pool[random() % pool.size()];
    if (random() % 3 == 0) {
      file.RemoveEntryNumbers(key, numbers);
      changes.RemoveEntryNumbers(key, numbers);
    } else {
      file.AddEntryNumbers(key, numbers);
      changes.AddEntryNumbers(key, numbers);
    }
  }
  written.ReplaceRecords(changes.Records());
  EXPECT_EQ(testing::ReadFile(written.FilePath()), testing::ReadFile(file.FilePath()));
  EXPECT_FALSE(testing::ReadFile(file.FilePath()).empty());
}

TEST(IndexChangesTest, ReadingAnAbsentIndexLeavesNoFile) {
  testing::TempDir dir;
  PhoneIndex index(dir.path());
  EXPECT_TRUE(index.ReadAllRecords().empty());
  EXPECT_FALSE(testing::FileExists(index.FilePath()));
}

TEST(IndexChangesTest, AStagedIndexTakesThePlaceOfTheIndexWhenCommitted) {
  testing::TempDir dir;
  PhoneIndex index(dir.path());
  index.AddEntryNumbers("A", {"4165550000", "", "", ""});
  index.StageRecords({{"9055550000", "B"}, {"4165550000", "C"}});
  EXPECT_EQ(testing::ReadFile(index.FilePath()), "4165550000 A         \r\n");
  index.CommitStaged();
  EXPECT_EQ(testing::ReadFile(index.FilePath()),
            "4165550000 C         \r\n9055550000 B         \r\n");
  EXPECT_FALSE(index.StagedPresent());
  // An empty staged index leaves no index file.
  index.StageRecords({});
  EXPECT_TRUE(index.StagedPresent());
  index.CommitStaged();
  EXPECT_FALSE(testing::FileExists(index.FilePath()));
  EXPECT_FALSE(index.StagedPresent());
  // A staged index dropped changes nothing.
  index.AddEntryNumbers("A", {"4165550000", "", "", ""});
  index.StageRecords({{"9055550000", "B"}});
  index.DropStaged();
  EXPECT_FALSE(index.StagedPresent());
  EXPECT_EQ(testing::ReadFile(index.FilePath()), "4165550000 A         \r\n");
}

}  // namespace
}  // namespace phonedb
