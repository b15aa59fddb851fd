// Opening a session after a stopped change: the store undoes the change, and the index, which
// the change had already brought in step with it, is rebuilt from the store.
#include "entry/open_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry_image.h"
#include "entry/index_check.h"
#include "entry/indexed_entries.h"

namespace phonedb {
namespace {

using testing::FileExists;
using testing::IndexedEntriesTest;
using testing::ProgramFixture;
using testing::ReadFile;
using testing::WriteFile;

const char* const keptFiles[] = {"database", "database-journal", "phno2key.txt"};

class OpenSessionTest : public IndexedEntriesTest {
 protected:
  // Begins a change, writes entry NEW with the number 2125550199 and indexes it, but does not
  // commit: the files then are what a stop of the program just before the commit leaves.
  void LeaveAChangeInFlight() {
    RecordStore& store = program().entries.store;
    ASSERT_EQ(store.BeginChange(), StoreStatus::kOk);
    std::string record(static_cast<size_t>(program().entries.config.recordLength), '\0');
    store.InsertString(record, RecordStore::kRecordAreaAddress);
    ASSERT_EQ(store.WriteRecord(program().entries.config.tableNumber, EntryKey("new")),
              StoreStatus::kOk);
    program().entries.index.AddEntryNumbers(EntryKey("new"), {"2125550199", "", "", ""});
  }

  // Copies the files of the program's directory as they stand into `other`'s.
  void CopyFilesTo(ProgramFixture& other) {
    for (const char* name : keptFiles) {
      if (FileExists(f.dir.File(name))) WriteFile(other.dir.File(name), ReadFile(f.dir.File(name)));
    }
  }

  std::vector<std::string> IndexProblems(Program& program) {
    std::vector<std::string> problems;
    EXPECT_EQ(CheckIndex(program.entries.store, program.entries.index,
                         program.entries.config.tableNumber, problems),
              StoreStatus::kOk);
    return problems;
  }
};

TEST_F(OpenSessionTest, AStoppedChangeIsUndoneAndTheIndexRebuiltWithoutItsNumbers) {
  WriteEntriesInKeyOrder();
  LeaveAChangeInFlight();
  ProgramFixture stopped;
  CopyFilesTo(stopped);
  ASSERT_NE(ReadFile(stopped.dir.File("phno2key.txt")).find("2125550199"), std::string::npos);

  std::string problem;
  ASSERT_EQ(OpenSession(stopped.program.entries, &problem), StoreStatus::kOk) << problem;
  EXPECT_TRUE(stopped.program.entries.store.RecoveredAtOpen());
  EXPECT_EQ(stopped.program.entries.store.ReadRecord(program().entries.config.tableNumber,
                                                     EntryKey("new")),
            StoreStatus::kNotFound);
  EXPECT_EQ(ReadFile(stopped.dir.File("phno2key.txt")).find("2125550199"), std::string::npos);
  EXPECT_EQ(IndexProblems(stopped.program), std::vector<std::string>{});
  stopped.program.entries.store.CloseFile();

  ASSERT_EQ(OpenSession(stopped.program.entries, &problem), StoreStatus::kOk) << problem;
  EXPECT_FALSE(stopped.program.entries.store.RecoveredAtOpen()) << "recovered once";
}

TEST_F(OpenSessionTest, AStopBeforeTheRebuildEndsLeavesTheJournalHotForTheNextOpening) {
  WriteEntriesInKeyOrder();
  LeaveAChangeInFlight();
  ProgramFixture stopped;
  CopyFilesTo(stopped);
  // The opening that plays the journal back is stopped before its rebuild begins: the played
  // journal is still hot, so the next opening rebuilds.
  {
    ProgramFixture reader;
    CopyFilesTo(reader);
    reader.program.entries.store.KeepPlayedJournalHot(true);
    ASSERT_EQ(reader.program.entries.store.OpenStore(), StoreStatus::kOk);
    EXPECT_TRUE(reader.program.entries.store.RecoveredAtOpen());
    reader.program.entries.store.CloseFile();
    for (const char* name : keptFiles) {
      if (FileExists(reader.dir.File(name))) {
        WriteFile(stopped.dir.File(name), ReadFile(reader.dir.File(name)));
      }
    }
  }
  std::string problem;
  ASSERT_EQ(OpenSession(stopped.program.entries, &problem), StoreStatus::kOk) << problem;
  EXPECT_TRUE(stopped.program.entries.store.RecoveredAtOpen());
  EXPECT_EQ(IndexProblems(stopped.program), std::vector<std::string>{});
}

TEST_F(OpenSessionTest, AStoreWhoseEntriesCannotBeReadForTheRebuildIsDamagedAndStaysToBeUndone) {
  WriteEntriesInKeyOrder();
  LeaveAChangeInFlight();
  ProgramFixture stopped;
  CopyFilesTo(stopped);
  // The journal cut to its header and the directory block's record (which ties it to the
  // store's directory), so that the playback restores no block of the tree (only the length),
  // and the root's entry count made impossible: the entries cannot be read.
  std::string journal = ReadFile(stopped.dir.File("database-journal"));
  std::string kept = journal.substr(0, Journal::kHeaderSize);
  for (size_t at = Journal::kHeaderSize; at + Journal::kRecordSize <= journal.size();
       at += Journal::kRecordSize) {
    if (journal.compare(at + 4, 4, std::string(4, '\0')) == 0 &&
        journal.compare(at, 4, journal, 8, 4) == 0) {
      kept += journal.substr(at, Journal::kRecordSize);
    }
  }
  WriteFile(stopped.dir.File("database-journal"), kept);
  std::string database = ReadFile(stopped.dir.File("database"));
  int root = program().entries.store.DescribeTable(program().entries.config.tableNumber).root;
  database[static_cast<size_t>(root) * 1024] = '\x30';
  database[static_cast<size_t>(root) * 1024 + 1] = '\x75';
  WriteFile(stopped.dir.File("database"), database);

  std::string problem;
  EXPECT_EQ(OpenSession(stopped.program.entries, &problem), StoreStatus::kDamaged);
  EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
  stopped.program.entries.store.CloseFile();
  EXPECT_EQ(ReadFile(stopped.dir.File("database-journal")).substr(0, 8), "PHDBJNL1");
}

}  // namespace
}  // namespace phonedb
