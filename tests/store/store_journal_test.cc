// The rollback journal byte for byte: what a change leaves in "database-journal" while it
// runs and after it, the playback of a journal left hot (taken as a copy of both files in the
// middle of a change, which is what a stop leaves), the recognition of torn and stale
// records, changes spanning several operations, and the flushes of the sync setting.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "form/console_store_diagnostics.h"
#include "store/journal.h"
#include "store_test_support.h"
#include "support/named_case.h"

namespace phonedb::testing {
namespace {

constexpr size_t headerSize = 64;
constexpr size_t recordSize = 1040;

uint64_t U64At(const std::string& bytes, size_t offset) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + static_cast<size_t>(i)));
  }
  return value;
}

uint32_t U32At(const std::string& bytes, size_t offset) {
  return static_cast<uint32_t>(U64At(bytes + std::string(4, '\0'), offset) & 0xFFFFFFFFu);
}

uint64_t Checksum(const std::string& bytes) {
  return JournalChecksum(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

class JournalTest : public StoreTest {
 protected:
  std::string JournalPath() const { return dir.File("database-journal"); }
  std::string JournalBytes() const { return ReadFile(JournalPath()); }

  // Copies both files into `copy`, as a stop of the program at this moment leaves them.
  void Snapshot(TempDir& copy) const {
    WriteFile(copy.File("database"), FileBytes());
    WriteFile(copy.File("database-journal"), JournalBytes());
  }

  // Fills table 1 with `count` entries, keys 10, 20, ...
  void Fill(int count) {
    DefineTable();
    for (int n = 1; n <= count; ++n)
      ASSERT_EQ(Write(AppKey(n * 10), RecordFor(AppKey(n * 10), 0)), StoreStatus::kOk);
  }
};

TEST_F(JournalTest, EveryChangeLeavesTheJournalColdAndItsRecordsStale) {
  Fill(5);
  std::string journal = JournalBytes();
  ASSERT_GE(journal.size(), headerSize + recordSize);
  EXPECT_EQ(journal.substr(0, 8), std::string(8, '\0')) << "the header is invalidated";
  Reopen();
  EXPECT_FALSE(store->RecoveredAtOpen());
  EXPECT_EQ(ScanKeys().size(), 5u);
}

TEST_F(JournalTest, AHotJournalHoldsTheOldLengthAndTheOldBytesOfEachBlockOverwritten) {
  Fill(2);  // one root leaf holding two entries: the next write splits it
  std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  EXPECT_EQ(JournalBytes().substr(0, 8), std::string(8, '\0')) << "cold until the first write";

  ASSERT_EQ(Write(AppKey(30), RecordFor(AppKey(30), 0)), StoreStatus::kOk);
  std::string journal = JournalBytes();
  std::string header = journal.substr(0, headerSize);
  EXPECT_EQ(header.substr(0, 8), "PHDBJNL1") << "hot from the first write on";
  EXPECT_EQ(U32At(header, 12), 1024u | 2u << 16) << "block size 1024, format 2";
  EXPECT_EQ(U64At(header, 16), before.size());
  struct stat info;
  ASSERT_EQ(::stat(DatabasePath().c_str(), &info), 0);
  EXPECT_EQ(U64At(header, 24), static_cast<uint64_t>(info.st_dev));
  EXPECT_EQ(U64At(header, 32), static_cast<uint64_t>(info.st_ino));
  EXPECT_EQ(U64At(header, 40), Checksum(BlockOf(before, 0))) << "the directory block then";
  EXPECT_EQ(U64At(header, 48), 0u);
  EXPECT_EQ(U64At(header, 56), Checksum(header.substr(0, 56)));
  uint32_t change = U32At(header, 8);
  ASSERT_EQ(Write(AppKey(25), RecordFor(AppKey(25), 0)), StoreStatus::kOk);
  journal = JournalBytes();
  EXPECT_EQ(U32At(journal, 8), change) << "one change, one header";
  // Every journalled block once, with its bytes from before the change.
  std::vector<int> blocks;
  for (size_t at = headerSize; at + recordSize <= journal.size(); at += recordSize) {
    std::string record = journal.substr(at, recordSize);
    if (U32At(record, 0) != change || U64At(record, 1032) != Checksum(record.substr(0, 1032))) {
      break;
    }
    int block = static_cast<int>(U32At(record, 4));
    EXPECT_EQ(record.substr(8, 1024), BlockOf(before, block)) << "block " << block;
    blocks.push_back(block);
  }
  std::vector<int> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  // The split rewrote the root leaf (1), took block 16 from the free list and the directory.
  for (int block : {0, 1, 16}) {
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), block), blocks.end()) << block;
  }
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
  EXPECT_EQ(JournalBytes().substr(0, 8), std::string(8, '\0'));
}

TEST_F(JournalTest, OpeningPlaysAHotJournalBackToTheStoreAsItWasBeforeTheChange) {
  Fill(40);
  std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  for (int n = 41; n <= 80; ++n)
    ASSERT_EQ(Write(AppKey(n * 10), RecordFor(AppKey(n * 10), 1)), StoreStatus::kOk);
  for (int n = 1; n <= 30; ++n) ASSERT_EQ(store->PurgeRecord(1, AppKey(n * 10)), StoreStatus::kOk);
  ASSERT_GT(FileBytes().size(), before.size()) << "the change grew the file";
  TempDir copy;
  Snapshot(copy);
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);

  ConsoleStoreDiagnostics recoveredDiagnostics(screen);

  RecordStore recovered(copy.path(), recoveredDiagnostics);
  ASSERT_EQ(recovered.OpenStore(), StoreStatus::kOk);
  EXPECT_TRUE(recovered.RecoveredAtOpen());
  EXPECT_EQ(ReadFile(copy.File("database")), before) << "byte for byte, at the old length";
  EXPECT_TRUE(CheckTable(recovered, 1).Sound());
  recovered.CloseFile();
  ConsoleStoreDiagnostics againDiagnostics(screen);
  RecordStore again(copy.path(), againDiagnostics);
  ASSERT_EQ(again.OpenStore(), StoreStatus::kOk);
  EXPECT_FALSE(again.RecoveredAtOpen()) << "played back once";
}

// A reader holds the lock shared and opens the file read-only: it cannot undo a change, so it
// reads the store as it was before the change (the journal's old blocks laid over the file in
// memory), says so, and leaves both files as they are; the next writer undoes the change.
TEST_F(JournalTest, AReaderReadsTheStoreAsBeforeAnUnfinishedChangeAndLeavesItToTheNextWriter) {
  Fill(3);
  std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  ASSERT_EQ(Write(AppKey(40), RecordFor(AppKey(40), 1)), StoreStatus::kOk);
  TempDir copy;
  Snapshot(copy);
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
  std::string stoppedStore = ReadFile(copy.File("database"));
  std::string stoppedJournal = ReadFile(copy.File("database-journal"));

  ConsoleStoreDiagnostics readerDiagnostics(screen);

  RecordStore reader(copy.path(), readerDiagnostics);
  ASSERT_EQ(reader.OpenStore(StoreLock::kShared), StoreStatus::kOk);
  EXPECT_TRUE(reader.ReadsAsBeforeChange());
  EXPECT_EQ(reader.FileBytes(), before);
  EXPECT_TRUE(CheckTable(reader, 1).Sound());
  std::string key = AppKey(0);
  std::vector<std::string> keys;
  while (reader.ReadNextRecord(1, key) == StoreStatus::kOk) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{AppKey(10), AppKey(20), AppKey(30)}));
  reader.CloseFile();
  EXPECT_EQ(ReadFile(copy.File("database")), stoppedStore);
  EXPECT_EQ(ReadFile(copy.File("database-journal")), stoppedJournal);

  ConsoleStoreDiagnostics writerDiagnostics(screen);

  RecordStore writer(copy.path(), writerDiagnostics);
  ASSERT_EQ(writer.OpenStore(), StoreStatus::kOk);
  EXPECT_TRUE(writer.RecoveredAtOpen());
  EXPECT_EQ(ReadFile(copy.File("database")), before);
  writer.CloseFile();
  ConsoleStoreDiagnostics laterReaderDiagnostics(screen);
  RecordStore laterReader(copy.path(), laterReaderDiagnostics);
  EXPECT_EQ(laterReader.OpenStore(StoreLock::kShared), StoreStatus::kOk);
  EXPECT_FALSE(laterReader.ReadsAsBeforeChange());
}

// A change stopped before it wrote anything (a full disk found by the reservations) has
// nothing to undo: the journal stays cold and readers go on as before.
TEST_F(JournalTest, AChangeThatWroteNothingLeavesTheJournalCold) {
  Fill(3);
  std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  TempDir copy;
  Snapshot(copy);
  EXPECT_EQ(ReadFile(copy.File("database-journal")).substr(0, 8), std::string(8, '\0'));
  ConsoleStoreDiagnostics recoveredDiagnostics(screen);
  RecordStore recovered(copy.path(), recoveredDiagnostics);
  ASSERT_EQ(recovered.OpenStore(), StoreStatus::kOk);
  EXPECT_FALSE(recovered.RecoveredAtOpen());
  EXPECT_EQ(ReadFile(copy.File("database")), before);
}

TEST_F(JournalTest, PlaybackStopsAtATornOrForeignRecord) {
  Fill(2);
  std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  ASSERT_EQ(Write(AppKey(30), RecordFor(AppKey(30), 0)), StoreStatus::kOk);
  std::string during = FileBytes();
  std::string journal = JournalBytes();
  std::string header = journal.substr(0, headerSize);
  uint32_t change = U32At(header, 8);
  size_t records = 0;
  while (headerSize + (records + 1) * recordSize <= journal.size() &&
         U32At(journal, headerSize + records * recordSize) == change) {
    ++records;
  }
  ASSERT_GE(records, 2u);
  size_t last = headerSize + (records - 1) * recordSize;
  int lastBlock = static_cast<int>(U32At(journal, last + 4));
  struct Damage {
    const char* name;
    std::string journal;
  };
  std::string flipped = journal;
  flipped[last + 500] = static_cast<char>(flipped[last + 500] ^ 1);
  std::string foreign = journal;
  foreign[last] = static_cast<char>(foreign[last] + 1);
  for (const Damage& damage : {Damage{"torn", journal.substr(0, last + 700)},
                               Damage{"flipped bit", flipped}, Damage{"other change", foreign}}) {
    SCOPED_TRACE(damage.name);
    TempDir copy;
    WriteFile(copy.File("database"), during);
    WriteFile(copy.File("database-journal"), damage.journal);
    ConsoleStoreDiagnostics recoveredDiagnostics(screen);
    RecordStore recovered(copy.path(), recoveredDiagnostics);
    ASSERT_EQ(recovered.OpenStore(), StoreStatus::kOk);
    EXPECT_TRUE(recovered.RecoveredAtOpen());
    std::string after = ReadFile(copy.File("database"));
    for (int block = 0; block < static_cast<int>(before.size() / 1024); ++block) {
      EXPECT_EQ(BlockOf(after, block), BlockOf(block == lastBlock ? during : before, block))
          << "block " << block;
    }
  }
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
}

TEST_F(JournalTest, AJournalWithADamagedHeaderIsNotPlayedBack) {
  Fill(2);
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  ASSERT_EQ(Write(AppKey(30), RecordFor(AppKey(30), 0)), StoreStatus::kOk);
  std::string during = FileBytes();
  std::string journal = JournalBytes();
  journal[17] = static_cast<char>(journal[17] ^ 4);  // the old length, under the checksum
  TempDir copy;
  WriteFile(copy.File("database"), during);
  WriteFile(copy.File("database-journal"), journal);
  ConsoleStoreDiagnostics openedDiagnostics(screen);
  RecordStore opened(copy.path(), openedDiagnostics);
  ASSERT_EQ(opened.OpenStore(), StoreStatus::kOk);
  EXPECT_FALSE(opened.RecoveredAtOpen());
  EXPECT_EQ(ReadFile(copy.File("database")), during);
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
}

TEST_F(JournalTest, TheFirstStartIsOneChangeAndTheDefinitionAnother) {
  store->CloseFile();
  TempDir fresh;
  ConsoleStoreDiagnostics createdDiagnostics(screen);
  RecordStore created(fresh.path(), createdDiagnostics);
  ASSERT_EQ(created.OpenStore(), StoreStatus::kOk);
  EXPECT_EQ(created.JournalFileCounts().writes, 2) << "header, then invalidation";
  ASSERT_EQ(created.DefineTable(1, appKeyLength, appRecordLength), StoreStatus::kOk);
  EXPECT_EQ(created.JournalFileCounts().writes, 4);
  EXPECT_EQ(ReadFile(fresh.File("database-journal")).substr(0, 8), std::string(8, '\0'));
}

// A change begun inside another joins it: only the outer one ends it, and a stop before then
// undoes both.
TEST_F(JournalTest, AChangeBegunInsideAnotherJoinsItAndChangesEndOnlyWhenBegun) {
  Fill(3);
  std::string before = FileBytes();
  EXPECT_EQ(store->CommitChange(), StoreStatus::kDamaged);
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  EXPECT_TRUE(store->ChangeOpen());
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  ASSERT_EQ(Write(AppKey(40), RecordFor(AppKey(40), 1)), StoreStatus::kOk);
  EXPECT_EQ(store->CommitChange(), StoreStatus::kOk);
  EXPECT_TRUE(store->ChangeOpen()) << "the inner one ends nothing";
  ASSERT_EQ(Write(AppKey(50), RecordFor(AppKey(50), 1)), StoreStatus::kOk);
  TempDir copy;
  Snapshot(copy);
  EXPECT_EQ(store->CommitChange(), StoreStatus::kOk);
  EXPECT_FALSE(store->ChangeOpen());
  EXPECT_EQ(store->CommitChange(), StoreStatus::kDamaged);
  EXPECT_EQ(JournalBytes().substr(0, 8), std::string(8, '\0'));
  ConsoleStoreDiagnostics recoveredDiagnostics(screen);
  RecordStore recovered(copy.path(), recoveredDiagnostics);
  ASSERT_EQ(recovered.OpenStore(), StoreStatus::kOk);
  EXPECT_TRUE(recovered.RecoveredAtOpen());
  EXPECT_EQ(ReadFile(copy.File("database")), before) << "both writes undone";
}

TEST_F(JournalTest, AnOperationThatChangesNothingWritesNoJournal) {
  Fill(3);
  long writes = store->JournalFileCounts().writes;
  EXPECT_EQ(store->PurgeRecord(1, AppKey(15)), StoreStatus::kNotFound);
  EXPECT_EQ(store->ReadRecord(1, AppKey(10)), StoreStatus::kOk);
  std::string key = AppKey(10);
  EXPECT_EQ(store->ReadNextRecord(1, key), StoreStatus::kOk);
  EXPECT_EQ(store->JournalFileCounts().writes, writes);
}

// Per change: the journal's records before the store is overwritten, the store, then the
// journal's cold mark, so that a power cut after the change cannot undo it.
TEST_F(JournalTest, TheSyncSettingFlushesTheJournalTwiceAndTheStoreOncePerChange) {
  Fill(20);
  store->SyncChanges(true);
  long journalSyncs = store->JournalFileCounts().syncs;
  long storeSyncs = store->FileCounts().syncs;
  for (int n = 21; n <= 30; ++n)
    ASSERT_EQ(Write(AppKey(n * 10), RecordFor(AppKey(n * 10), 0)), StoreStatus::kOk);
  for (int n = 1; n <= 10; ++n) ASSERT_EQ(store->PurgeRecord(1, AppKey(n * 10)), StoreStatus::kOk);
  EXPECT_EQ(store->FileCounts().syncs - storeSyncs, 20);
  EXPECT_EQ(store->JournalFileCounts().syncs - journalSyncs, 40);
  ExpectSound();
}

}  // namespace
}  // namespace phonedb::testing

namespace phonedb::testing {
namespace {

void PutU64(std::string& bytes, size_t at, uint64_t value) {
  for (size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The header's checksum made right again after an edit, so that only the edit is wrong.
void Reseal(std::string& journal) {
  PutU64(journal, 56, Checksum(journal.substr(0, 56)));
}

// The same journal in the first format: its 32-byte header, the records from byte 32.
std::string InTheFirstFormat(const std::string& journal) {
  std::string first = journal.substr(0, 24);
  PutU32(first, 12, 1024);
  first += std::string(8, '\0');
  PutU64(first, 24, Checksum(first.substr(0, 24)));
  return first + journal.substr(headerSize);
}

// A hot journal whose records are all `block`'s (the change number kept), with `bytes`.
std::string WithEveryRecord(std::string journal, uint32_t block, const std::string& bytes) {
  for (size_t at = headerSize; at + recordSize <= journal.size(); at += recordSize) {
    if (U32At(journal, at) != U32At(journal, 8)) break;
    PutU32(journal, at + 4, block);
    journal.replace(at + 8, 1024, bytes);
    PutU64(journal, at + 1032, Checksum(journal.substr(at, 1032)));
  }
  return journal;
}

struct ForeignJournal : NamedCase {
  // Makes the journal, given the one a stopped change left beside the store.
  std::function<std::string(const std::string& stopped)> make;
  const char* why;  // the reason the opening gives
};

class ForeignJournalTest : public JournalTest,
                           public ::testing::WithParamInterface<ForeignJournal> {};

// A journal that does not belong is not played: a reader says so and touches nothing, a writer
// sets it aside under another name and refuses this opening; the next one uses the store as it
// is.
TEST_P(ForeignJournalTest, IsSetAsideUnplayedAndTheOpeningRefused) {
  Fill(40);
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  for (int n = 41; n <= 60; ++n)
    ASSERT_EQ(Write(AppKey(n * 10), RecordFor(AppKey(n * 10), 1)), StoreStatus::kOk);
  const std::string stopped = JournalBytes();
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
  store->CloseFile();
  const std::string database = FileBytes();
  const std::string journal = GetParam().make(stopped);
  WriteFile(JournalPath(), journal);

  ConsoleStoreDiagnostics readerDiagnostics(screen);
  RecordStore reader(dir.path(), readerDiagnostics);
  EXPECT_EQ(reader.OpenStore(StoreLock::kShared), StoreStatus::kNotFound);
  EXPECT_NE(reader.OpenProblem().find(GetParam().why), std::string::npos) << reader.OpenProblem();
  reader.CloseFile();
  EXPECT_EQ(JournalBytes(), journal) << "a reader renames nothing";

  ConsoleStoreDiagnostics writerDiagnostics(screen);
  RecordStore writer(dir.path(), writerDiagnostics);
  EXPECT_EQ(writer.OpenStore(), StoreStatus::kNotFound);
  EXPECT_NE(writer.OpenProblem().find(GetParam().why), std::string::npos) << writer.OpenProblem();
  EXPECT_NE(writer.OpenProblem().find("set aside as database-journal.not-played"),
            std::string::npos)
      << writer.OpenProblem();
  writer.CloseFile();
  EXPECT_EQ(FileBytes(), database) << "nothing was played";
  EXPECT_FALSE(FileExists(JournalPath()));
  EXPECT_EQ(ReadFile(dir.File("database-journal.not-played")), journal);

  Open();
  EXPECT_FALSE(store->RecoveredAtOpen());
  EXPECT_EQ(ScanKeys().size(), 60u);
  ExpectSound();
}

INSTANTIATE_TEST_SUITE_P(
    Journals, ForeignJournalTest,
    ::testing::Values(
        ForeignJournal{"OldLengthZero",
                       [](const std::string& j) {
                         std::string journal = WithEveryRecord(j, 0, std::string(1024, '\0'));
                         PutU64(journal, 16, 0);
                         Reseal(journal);
                         return journal;
                       },
                       "it would empty a store of"},
        ForeignJournal{"OldLengthOfATebibyte",
                       [](const std::string& j) {
                         std::string journal = j;
                         PutU64(journal, 16, uint64_t{1} << 40);
                         Reseal(journal);
                         return journal;
                       },
                       "it would grow the store from"},
        ForeignJournal{"OldLengthTwoToTheSixtySecond",
                       [](const std::string& j) {
                         std::string journal = j;
                         PutU64(journal, 16, uint64_t{1} << 62);
                         Reseal(journal);
                         return journal;
                       },
                       "it would grow the store from"},
        ForeignJournal{"OldLengthInsideABlock",
                       [](const std::string& j) {
                         std::string journal = j;
                         PutU64(journal, 16, U64At(j, 16) - 10);
                         Reseal(journal);
                         return journal;
                       },
                       "is not a whole number of blocks"},
        ForeignJournal{"BlockNumberAllOnes",
                       [](const std::string& j) {
                         return WithEveryRecord(j, 0xFFFFFFFFu, std::string(1024, '\0'));
                       },
                       "it holds block 4294967295, outside the store's old"},
        ForeignJournal{"BlockPastTheOldLength",
                       [](const std::string& j) {
                         return WithEveryRecord(j, static_cast<uint32_t>(U64At(j, 16) / 1024),
                                                std::string(1024, 'x'));
                       },
                       "outside the store's old"},
        ForeignJournal{"MadeForAnotherStateOfTheStore",
                       [](const std::string& j) {
                         std::string journal = j;
                         PutU64(journal, 40, U64At(j, 40) ^ 1);
                         Reseal(journal);
                         return journal;
                       },
                       "another state of the store"},
        ForeignJournal{"FirstFormatBlankingTheDirectory",
                       [](const std::string& j) {
                         return InTheFirstFormat(WithEveryRecord(j, 0, std::string(1024, '\0')));
                       },
                       "it would blank the directory block"}),
    CaseName());

// A journal the program wrote before journals named their store is still played.
TEST_F(JournalTest, AJournalOfTheFirstFormatIsStillPlayedBack) {
  Fill(40);
  std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  for (int n = 41; n <= 60; ++n)
    ASSERT_EQ(Write(AppKey(n * 10), RecordFor(AppKey(n * 10), 1)), StoreStatus::kOk);
  TempDir copy;
  WriteFile(copy.File("database"), FileBytes());
  WriteFile(copy.File("database-journal"), InTheFirstFormat(JournalBytes()));
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
  ConsoleStoreDiagnostics recoveredDiagnostics(screen);
  RecordStore recovered(copy.path(), recoveredDiagnostics);
  ASSERT_EQ(recovered.OpenStore(), StoreStatus::kOk) << recovered.OpenProblem();
  EXPECT_TRUE(recovered.RecoveredAtOpen());
  EXPECT_EQ(ReadFile(copy.File("database")), before);
}

}  // namespace
}  // namespace phonedb::testing

namespace phonedb::testing {
namespace {

// Both files copied by hand in the middle of a change, before and after the change rewrote
// the directory block: each copy is the same store in another file, and recovers.
TEST_F(JournalTest, AHandCopyOfBothFilesRecoversWhereverTheChangeHadGot) {
  Fill(6);
  std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  ASSERT_EQ(Write(AppKey(30), RecordFor(AppKey(30), 5)), StoreStatus::kOk);  // in place
  ASSERT_EQ(BlockOf(FileBytes(), 0), BlockOf(before, 0));
  TempDir early;
  Snapshot(early);
  // Enough writes for the change to write the blocks it holds (the directory among them)
  // before it ends: it holds a few hundred at most.
  for (int n = 7; n <= 300; ++n)
    ASSERT_EQ(Write(AppKey(n * 10), RecordFor(AppKey(n * 10), 1)), StoreStatus::kOk);
  ASSERT_NE(BlockOf(FileBytes(), 0), BlockOf(before, 0)) << "the splits took blocks";
  TempDir late;
  Snapshot(late);
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);

  for (TempDir* copy : {&early, &late}) {
    RecordStore recovered(copy->path(), diagnostics);
    ASSERT_EQ(recovered.OpenStore(), StoreStatus::kOk) << recovered.OpenProblem();
    EXPECT_TRUE(recovered.RecoveredAtOpen());
    EXPECT_EQ(ReadFile(copy->File("database")), before);
  }
}

TEST_F(JournalTest, UndoingAChangeGivesBackTheStoreAsItWasBeforeItWithTheJournalCold) {
  Fill(40);
  const std::string before = FileBytes();
  EXPECT_EQ(store->UndoChange(), StoreStatus::kDamaged) << "no change open";
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  for (int n = 41; n <= 80; ++n)
    ASSERT_EQ(Write(AppKey(n * 10), RecordFor(AppKey(n * 10), 1)), StoreStatus::kOk);
  for (int n = 1; n <= 30; ++n) ASSERT_EQ(store->PurgeRecord(1, AppKey(n * 10)), StoreStatus::kOk);
  ASSERT_GT(FileBytes().size(), before.size()) << "the change grew the file";
  ASSERT_EQ(store->UndoChange(), StoreStatus::kOk);
  EXPECT_FALSE(store->ChangeOpen());
  EXPECT_EQ(FileBytes(), before) << "byte for byte, at the old length";
  EXPECT_EQ(JournalBytes().substr(0, 8), std::string(8, '\0'));
  ExpectSound();
  EXPECT_EQ(ScanKeys().size(), 40u);
  // The store goes on from there: a write, then an opening that finds nothing to undo.
  ASSERT_EQ(Write(AppKey(5), RecordFor(AppKey(5), 2)), StoreStatus::kOk);
  Reopen();
  EXPECT_FALSE(store->RecoveredAtOpen());
  EXPECT_EQ(ScanKeys().size(), 41u);
  ExpectSound();
}

TEST_F(JournalTest, UndoingAChangeThatWroteNothingChangesNothing) {
  Fill(3);
  const std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  std::string key = AppKey(20);
  ASSERT_EQ(store->ReadRecord(1, key), StoreStatus::kOk);
  ASSERT_EQ(store->UndoChange(), StoreStatus::kOk);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(ScanKeys().size(), 3u);
}

}  // namespace
}  // namespace phonedb::testing
