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

// The same changes made to the file entry by entry and to IndexChanges started from the file,
// from indexes of a few records and of many: runs of one number short and long, records read
// taken out and added again, numbers that are not ten digits.
TEST(IndexChangesTest, GivesTheFileThatChangingItEntryByEntryGives) {
  struct Case {
    const char* name;
    int entriesRead;  // entries of the start both share, made from the pool
    int keys;         // the keys changed
    std::vector<std::string> pool;
  };
  const std::vector<Case> cases = {
      {"a few records read",
       0,
       40,
       {"4165550000", "9055550000", "6135550000", "3232323232", "          ", "41655"}},
      {"many records read, short runs",
       300,
       400,
       {"4165550000", "4165550001", "4165550002", "4165550003", "4165550004", "4165550005",
        "4165550006", "4165550007", "4165550008", "4165550009", "9055550000", "0000000000",
        "9999999999", "          "}},
      {"many records read, long runs", 120, 150, {"4165550000", "9055550000", "6135550000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir byEntry;
    testing::TempDir inMemory;
    PhoneIndex file(byEntry.path());
    PhoneIndex written(inMemory.path());
    std::mt19937 random(19);
    auto someNumbers = [&] {
      std::array<std::string, 4> numbers;
      for (std::string& number : numbers) number = c.pool[random() % c.pool.size()];
      return numbers;
    };
    auto someKey = [&] { return "K" + std::to_string(random() % c.keys); };
    // A start both share, from an entry that repeats a number.
    file.AddEntryNumbers("OLD", {"4165550000", "9055550000", "          ", "4165550000"});
    for (int i = 0; i < c.entriesRead; ++i) file.AddEntryNumbers(someKey(), someNumbers());
    written.ReplaceRecords(file.ReadAllRecords());
    ASSERT_EQ(testing::ReadFile(written.FilePath()), testing::ReadFile(file.FilePath()));
    IndexChanges changes(written.ReadFileBytes());
    for (int step = 0; step < 400; ++step) {
      std::string key = someKey();
      std::array<std::string, 4> numbers = someNumbers();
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
    EXPECT_EQ(changes.FileBytes(), testing::ReadFile(file.FilePath()));
    EXPECT_FALSE(testing::ReadFile(file.FilePath()).empty());
  }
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

// A file one byte or one order away from the form the index is written in is brought into
// that form, whichever record and byte it is: what the changes give is what ReplaceRecords
// writes for its records.
TEST(IndexChangesTest, AFileOutOfFormInAnyPlaceIsBroughtIntoForm) {
  auto record = [](const std::string& number, const std::string& key) {
    return number + " " + IndexKey(key) + "\r\n";
  };
  std::string sound;
  for (int i = 0; i < 40; ++i)
    sound += record(std::to_string(4165550000 + i * 7), "K" + std::to_string(i));
  struct Case {
    const char* name;
    std::string file;
  };
  std::vector<Case> cases;
  // Each byte of a number, the blank and the line end of a record in the middle and of the
  // last (which no later record is out of order with), put wrong.
  for (size_t place : {20, 39}) {
    for (size_t at : {size_t{0}, size_t{5}, size_t{7}, size_t{8}, size_t{9}}) {
      for (char wrong : {'/', ':', 'a', ' ', '\xb9'}) {
        std::string file = sound;
        file[23 * place + at] = wrong;
        cases.push_back({"a number's byte", file});
      }
    }
  }
  for (size_t at : {size_t{10}, size_t{21}, size_t{22}}) {
    std::string file = sound;
    file[23 * 39 + at] = 'x';
    cases.push_back({"a blank or line end", file});
  }
  // Out of order by the last digit, by the first eight, and in the very first record.
  cases.push_back(
      {"last two digits descending",
       record("4165550001", "A") + record("4165550010", "B") + record("4165550009", "C")});
  cases.push_back(
      {"first eight descending", record("4165550100", "A") + record("4165550000", "B")});
  cases.push_back({"a pair twice in a long run", [&] {
                     std::string file;
                     for (int i = 0; i < 20; ++i)
                       file += record("4165550000", "R" + std::to_string(i));
                     return file + record("4165550000", "R3");
                   }()});
  cases.push_back({"a pair twice, far apart in a short run",
                   record("4165550000", "A") + record("4165550000", "B") +
                       record("4165550000", "C") + record("4165550000", "A")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::TempDir other;
    PhoneIndex index(dir.path());
    PhoneIndex reference(other.path());
    testing::WriteFile(index.FilePath(), c.file);
    reference.ReplaceRecords(index.ReadAllRecords());
    IndexChanges changes(index.ReadFileBytes());
    EXPECT_EQ(changes.FileBytes(), testing::ReadFile(reference.FilePath()));
    EXPECT_NE(changes.FileBytes(), c.file);
  }
}

// An import's way: the changes read the index (mapped, many pages of it), and their records
// are written back over that same index, giving what the changes made entry by entry give;
// the records read stay readable after the file they came from has been replaced.
TEST(IndexChangesTest, WrittenBackOverTheIndexTheyReadGiveTheFileChangedEntryByEntry) {
  testing::TempDir byEntry;
  testing::TempDir inMemory;
  PhoneIndex file(byEntry.path());
  PhoneIndex written(inMemory.path());
  std::mt19937 random(7);
  auto someNumber = [&] { return std::to_string(4160000000 + random() % 90000000); };
  std::vector<IndexRecord> start;
  for (int i = 0; i < 3000; ++i) start.push_back({someNumber(), "E" + std::to_string(i)});
  start.push_back({"0000000000", "FIRST"});
  start.push_back({"9999999999", "LAST"});
  file.ReplaceRecords(start);
  written.ReplaceRecords(start);
  IndexChanges changes(written.ReadFileBytes());
  const std::string none(10, ' ');
  const std::vector<std::pair<std::string, std::array<std::string, 4>>> removals = {
      {"FIRST", {"0000000000", none, none, none}},
      {"LAST", {"9999999999", none, none, none}},
      {"E17", {start[17].number, none, none, none}},
      {"E18", {start[18].number, none, none, none}}};
  for (const auto& [key, numbers] : removals) {
    file.RemoveEntryNumbers(key, numbers);
    changes.RemoveEntryNumbers(key, numbers);
  }
  for (int i = 0; i < 200; ++i) {
    const std::array<std::string, 4> numbers = {someNumber(), none, start[random() % 3000].number,
                                                i % 50 == 0 ? "0000000000" : "9999999999"};
    file.AddEntryNumbers("N" + std::to_string(i), numbers);
    changes.AddEntryNumbers("N" + std::to_string(i), numbers);
  }
  written.ReplaceWithChanges(changes);
  const std::string expected = testing::ReadFile(file.FilePath());
  EXPECT_EQ(testing::ReadFile(written.FilePath()), expected);
  EXPECT_EQ(changes.FileBytes(), expected);
  EXPECT_FALSE(testing::FileExists(written.TemporaryFilePath()));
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
