// The index changed in memory: the same additions and removals made on the file one entry at
// a time and on IndexChanges, then written once, give the same file.
#include "phoneindex/index_changes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// Started from the file's bytes or from its records, with or without changes, the changes
// give what ReplaceRecords writes for the records they hold, also for a file that is not sound.
TEST(IndexChangesTest, StartedFromTheFileBytesGivesWhatReplaceRecordsWrites) {
  auto record = [](const std::string& number, const std::string& key) {
    return number + " " + IndexKey(key) + "\r\n";
  };
  struct Case {
    const char* name;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"no index", ""},
      {"sound", record("4165550000", "A") + record("4165550000", "B") + record("9055550000", "A")},
      {"out of order", record("9055550000", "A") + record("4165550000", "B") +
                           record("9055550000", "C") + record("4165550000", "A")},
      {"a pair twice",
       record("4165550000", "A") + record("4165550000", "B") + record("4165550000", "A")},
      {"numbers that are not ten digits",
       record("41655x0000", "A") + record("          ", "B") + record("6135550000", "C")},
      {"a last record held in part",
       record("4165550000", "A") + record("9055550000", "B").substr(0, 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::TempDir other;
    PhoneIndex index(dir.path());
    PhoneIndex reference(other.path());
    if (!c.file.empty()) testing::WriteFile(index.FilePath(), c.file);
    for (bool changed : {false, true}) {
      SCOPED_TRACE(changed ? "changed" : "unchanged");
      IndexChanges fromBytes(index.ReadFileBytes());
      IndexChanges fromRecords(index.ReadAllRecords());
      std::vector<IndexRecord> records = index.ReadAllRecords();
      if (changed) {
        for (IndexChanges* changes : {&fromBytes, &fromRecords}) {
          changes->RemoveEntryNumbers("A", {"4165550000", "", "", ""});
          changes->AddEntryNumbers("D", {"4165550000", "6135550000", "4165550000", ""});
          changes->AddEntryNumbers("B", {"9055550000", "", "", ""});
        }
      }
      reference.ReplaceRecords(changed ? fromRecords.Records() : records);
      const std::string expected = testing::ReadFile(reference.FilePath());
      EXPECT_EQ(fromBytes.FileBytes(), expected);
      EXPECT_EQ(fromRecords.FileBytes(), expected);
      testing::TempDir written;
      PhoneIndex replaced(written.path());
      replaced.ReplaceWithChanges(fromBytes);
      EXPECT_EQ(testing::ReadFile(replaced.FilePath()), expected);
      EXPECT_EQ(testing::FileExists(replaced.FilePath()), !expected.empty());
    }
  }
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
