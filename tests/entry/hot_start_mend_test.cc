// The opening after a stopped change mends only the index records of the entries the change
// touched: for each stopped change of the table, the index it leaves is byte for byte the one a
// rebuild from the whole store gives, and in step with the store; so is the index an opening
// leaves after one that was stopped during its playback.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/entry_commands.h"
#include "entry/entry_image.h"
#include "entry/index_check.h"
#include "entry/index_rebuild.h"
#include "entry/indexed_entries.h"
#include "entry/open_session.h"
#include "store/journal.h"
#include "support/named_case.h"

namespace phonedb {
namespace {

using testing::FileExists;
using testing::IndexedEntriesTest;
using testing::ProgramFixture;
using testing::ReadFile;
using testing::WriteFile;

const char* const kFiles[] = {"database", "database-journal", "phno2key.txt"};

struct StoppedChange;

class HotStartMendTest : public IndexedEntriesTest,
                         public ::testing::WithParamInterface<StoppedChange> {
 public:
  using IndexedEntriesTest::Write;
  int Table() { return program().entries.config.tableNumber; }
  RecordStore& Store() { return program().entries.store; }
  PhoneIndex& Index() { return program().entries.index; }

  // F4 on `key`; the purge must succeed.
  void Purge(const std::string& key) {
    program().screen.entry = BlankEntry(program().entries.fields);
    f.SetField(0, key);
    PurgeCommand(program().screen);
    ASSERT_EQ(Status(), "Record purged.") << key;
  }

  // The stored record of `key`.
  std::string Stored(const std::string& key) {
    std::string record;
    EXPECT_EQ(Store().ReadRecordInto(Table(), EntryKey(key), record), StoreStatus::kOk) << key;
    return record;
  }

  // A fresh program on a copy of the files as they stand, opened as a start opens it, without
  // the flushes (the mending is for the build that does not flush).
  void OpenCopy(ProgramFixture& copy) {
    for (const char* name : kFiles) {
      if (FileExists(f.dir.File(name))) WriteFile(copy.dir.File(name), ReadFile(f.dir.File(name)));
    }
    copy.program.entries.store.SyncChanges(false);
    std::string problem;
    ASSERT_EQ(OpenSession(copy.program.entries, &problem), StoreStatus::kOk) << problem;
    ASSERT_TRUE(copy.program.entries.store.RecoveredAtOpen());
  }
};

struct StoppedChange : testing::NamedCase {
  // Runs inside the open change, which is never committed.
  std::function<void(HotStartMendTest&)> run;
};

// Each change is made inside a change of the store that never commits, through the program's
// own F2 and F4 (which join it) or, for a stop inside one of them, through its steps.
const StoppedChange kChanges[] = {
    {{"NewEntryWithSharedNumbers"},
     [](HotStartMendTest& t) {
       t.Write("AAB", {"4165551234", "9055550000", "", ""});
     }},
    {{"ReplacementWithOtherNumbers"},
     [](HotStartMendTest& t) {
       t.Write("AC", {"6135550101", "", "7055554444", ""});
     }},
    {{"ReplacementWithTheSameRecordStoppedBetweenRemovalAndAddition"},
     [](HotStartMendTest& t) {
       std::string old = t.Stored("AD");
       ASSERT_EQ(t.Store().WriteRecordFrom(t.Table(), EntryKey("AD"), old), StoreStatus::kOk);
       t.Index().RemoveEntryNumbers(EntryKey("AD"), ImagePhoneNumbers(old));
     }},
    {{"StoreWrittenIndexNotYet"},
     [](HotStartMendTest& t) {
       std::string record = t.Stored("AE");
       ASSERT_EQ(t.Store().WriteRecordFrom(t.Table(), EntryKey("AAC"), record), StoreStatus::kOk);
     }},
    {{"PurgeWithItsNumbers"}, [](HotStartMendTest& t) { t.Purge("AF"); }},
    {{"PurgeStoppedBeforeTheIndex"},
     [](HotStartMendTest& t) {
       ASSERT_EQ(t.Store().PurgeRecord(t.Table(), EntryKey("AG")), StoreStatus::kOk);
     }},
    {{"ManyWritesAndPurgesThatSplitMergeAndGrowTheFile"},
     [](HotStartMendTest& t) {
       for (int i = 0; i < 40; ++i) {
         std::string key = "B" + std::to_string(i);
         t.Write(key, {i % 2 == 0 ? "4165551234" : "5195559999", "", "", ""});
       }
       for (const char* key : {"AA", "AH", "AM", "AZ", "B7", "B8"}) t.Purge(key);
       t.Write("AM", {"9055550000", "", "", ""});
     }},
};

TEST_P(HotStartMendTest, MendedIndexIsTheRebuiltOne) {
  WriteEntriesInKeyOrder();
  // A rebuilt index to start from, so that records sharing a number stand in key order as a
  // rebuild puts them.
  ASSERT_EQ(RebuildIndex(Store(), Index(), Table()), StoreStatus::kOk);
  const std::string before = testing::ReadFile(IndexPath());
  ASSERT_EQ(Store().BeginChange(), StoreStatus::kOk);
  GetParam().run(*this);
  ASSERT_FALSE(HasFatalFailure());

  ProgramFixture mended;
  OpenCopy(mended);
  std::vector<std::string> problems;
  ASSERT_EQ(
      CheckIndex(mended.program.entries.store, mended.program.entries.index, Table(), problems),
      StoreStatus::kOk);
  EXPECT_EQ(problems, std::vector<std::string>{});
  ProgramFixture rebuilt;
  OpenCopy(rebuilt);
  ASSERT_EQ(RebuildIndex(rebuilt.program.entries.store, rebuilt.program.entries.index, Table()),
            StoreStatus::kOk);
  EXPECT_EQ(ReadFile(mended.dir.File("phno2key.txt")), ReadFile(rebuilt.dir.File("phno2key.txt")));
  // The change is undone: the index is the one from before it.
  EXPECT_EQ(ReadFile(mended.dir.File("phno2key.txt")), before);

  // An opening stopped during its playback, after it mended the index: the store holds the
  // last n journalled blocks restored (the playback runs backwards), the journal is still hot.
  // The next opening finds the index as it must be.
  Journal journal;
  ASSERT_EQ(journal.Open(f.dir.File("database-journal")), "");
  Journal::HotJournal hot;
  ASSERT_TRUE(journal.ReadHot(hot));
  journal.Close();
  const std::string stopped = ReadFile(f.dir.File("database"));
  for (size_t restored = 0; restored <= hot.records.size(); ++restored) {
    SCOPED_TRACE(restored);
    std::string database = stopped;
    for (size_t i = 0; i < restored; ++i) {
      const Journal::Record& record = hot.records[hot.records.size() - 1 - i];
      database.replace(static_cast<size_t>(record.block) * 1024, 1024,
                       reinterpret_cast<const char*>(record.bytes.data()), 1024);
    }
    ProgramFixture again;
    WriteFile(again.dir.File("database"), database);
    WriteFile(again.dir.File("database-journal"), ReadFile(f.dir.File("database-journal")));
    WriteFile(again.dir.File("phno2key.txt"), before);
    again.program.entries.store.SyncChanges(false);
    std::string problem;
    ASSERT_EQ(OpenSession(again.program.entries, &problem), StoreStatus::kOk) << problem;
    EXPECT_EQ(ReadFile(again.dir.File("phno2key.txt")), before);
  }
}

INSTANTIATE_TEST_SUITE_P(StoppedChanges, HotStartMendTest, ::testing::ValuesIn(kChanges),
                         testing::CaseName());

}  // namespace
}  // namespace phonedb
