// The blocks a change holds until it ends: what every change leaves in the file is byte for
// byte what writing each block at once leaves (a store without the journal writes through),
// reads inside a change answer the held blocks, an undo or a stop loses nothing but the
// change, and every entry a change added is in the file when its operation returns, for the
// opening after a stop to find.
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store/record_walk.h"
#include "store_test_support.h"

namespace phonedb::testing {
namespace {

class HeldBlocksTest : public StoreTest {
 protected:
  // Copies both files into `copy`, as a stop of the program at this moment leaves them.
  void Snapshot(TempDir& copy) const {
    WriteFile(copy.File("database"), FileBytes());
    WriteFile(copy.File("database-journal"), ReadFile(dir.File("database-journal")));
  }
  // The keys ChangedKeys reports for a copy of both files as they stand (what a stop leaves),
  // opened with its playback deferred.
  std::set<std::string> ChangedKeysOfACopy() {
    TempDir copy;
    Snapshot(copy);
    RecordStore stopped(copy.path(), diagnostics);
    stopped.DeferPlayback(true);
    EXPECT_EQ(stopped.OpenStore(), StoreStatus::kOk);
    EXPECT_TRUE(stopped.PlaybackDeferred());
    std::vector<std::string> changed;
    EXPECT_TRUE(stopped.ChangedKeys(1, changed));
    return {changed.begin(), changed.end()};
  }
  void Fill(int count) {
    DefineTable();
    for (int n = 1; n <= count; ++n)
      ASSERT_EQ(Write(AppKey(n * 10), RecordFor(AppKey(n * 10), 0)), StoreStatus::kOk);
  }
};

// One phase of the differential run: `changes` changes of `operations` operations each (a
// change of one operation is the operation's own), on keys below `keySpace`, purging about
// one in `purgeEvery`; with `settled`, each change holds everything until it settles.
struct Phase {
  const char* name;
  int changes;
  int operations;
  int keySpace;
  int purgeEvery;
  bool settled = false;
};

TEST_F(HeldBlocksTest, EveryChangeLeavesTheFileAsWritingEachBlockAtOnceWould) {
  TempDir throughDir;
  RecordStore through(throughDir.path(), diagnostics);
  through.JournalChanges(false);
  ASSERT_EQ(through.OpenStore(), StoreStatus::kOk);
  DefineTable();
  ASSERT_EQ(through.DefineTable(1, appKeyLength, appRecordLength), StoreStatus::kOk);
  const Phase phases[] = {
      {"single writes that grow the file and split the root", 200, 1, 100000, 0},
      {"small changes", 30, 8, 100000, 4},
      {"changes of more blocks than are held at once", 3, 700, 100000, 5},
      {"purges that merge and share", 20, 25, 100000, 2},
      {"replacements on few keys", 10, 30, 500, 0},
      {"changes held until they settle", 4, 300, 100000, 6, true},
  };
  std::mt19937 random(19);
  int version = 0;
  for (const Phase& phase : phases) {
    SCOPED_TRACE(phase.name);
    for (int change = 0; change < phase.changes; ++change) {
      bool own = phase.operations == 1;
      if (!own) {
        ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
        ASSERT_EQ(through.BeginChange(), StoreStatus::kOk);
        if (phase.settled) {
          ASSERT_EQ(store->HoldUntilSettled(), StoreStatus::kOk);
        }
      }
      for (int operation = 0; operation < phase.operations; ++operation) {
        std::string key =
            AppKey(static_cast<int>(random() % static_cast<unsigned>(phase.keySpace)));
        if (phase.purgeEvery > 0 && random() % static_cast<unsigned>(phase.purgeEvery) == 0) {
          EXPECT_EQ(store->PurgeRecord(1, key), through.PurgeRecord(1, key));
        } else {
          std::string record = RecordFor(key, ++version);
          ASSERT_EQ(store->WriteRecordFrom(1, key, record), StoreStatus::kOk);
          ASSERT_EQ(through.WriteRecordFrom(1, key, record), StoreStatus::kOk);
        }
      }
      if (!own) {
        if (phase.settled) {
          ASSERT_EQ(store->SettleChange(), StoreStatus::kOk);
        }
        ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
        ASSERT_EQ(through.CommitChange(), StoreStatus::kOk);
      }
      ASSERT_EQ(FileBytes(), ReadFile(throughDir.File("database"))) << "change " << change;
    }
  }
  EXPECT_GE(store->DescribeTable(1).height, 2) << "the root split above the first index level";
  ExpectSound();
}

TEST_F(HeldBlocksTest, ReadsInsideAChangeAnswerTheBlocksItHolds) {
  Fill(40);
  std::map<std::string, std::string> model;
  for (int n = 1; n <= 40; ++n) model[AppKey(n * 10)] = RecordFor(AppKey(n * 10), 0);
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  for (int n = 41; n <= 70; ++n) {
    model[AppKey(n * 10 - 5)] = RecordFor(AppKey(n * 10 - 5), 1);
    ASSERT_EQ(Write(AppKey(n * 10 - 5), model[AppKey(n * 10 - 5)]), StoreStatus::kOk);
  }
  for (int n = 1; n <= 10; ++n) {
    model[AppKey(n * 20)] = RecordFor(AppKey(n * 20), 2);
    ASSERT_EQ(Write(AppKey(n * 20), model[AppKey(n * 20)]), StoreStatus::kOk);
    ASSERT_EQ(store->PurgeRecord(1, AppKey(n * 30)), StoreStatus::kOk);
    model.erase(AppKey(n * 30));
  }
  EXPECT_NE(store->FileBytes(), FileBytes()) << "part of the change is still held";

  std::vector<std::string> keys;
  for (const auto& [key, record] : model) {
    keys.push_back(key);
    std::string read;
    ASSERT_EQ(store->ReadRecordInto(1, key, read), StoreStatus::kOk) << key;
    EXPECT_EQ(read, record) << key;
  }
  EXPECT_EQ(ScanKeys(), keys);
  std::vector<std::string> walked;
  ASSERT_EQ(WalkRecords(*store, 1,
                        [&walked, &model](std::string_view key, std::string_view record) {
                          walked.emplace_back(key);
                          EXPECT_EQ(record, model[std::string(key)]);
                          return true;
                        }),
            StoreStatus::kOk);
  EXPECT_EQ(walked, keys);
  ExpectSound();

  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
  EXPECT_EQ(store->FileBytes(), FileBytes()) << "all of it in the file";
}

// The journal goes hot with the change's first write, held or not, so a caller may change files
// of its own as soon as the operation returns: a stop then undoes the store's part.
TEST_F(HeldBlocksTest, TheJournalIsHotWhenTheFirstOperationReturnsThoughItsBlocksAreHeld) {
  Fill(6);
  const std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  ASSERT_EQ(Write(AppKey(30), RecordFor(AppKey(30), 5)), StoreStatus::kOk);  // in place
  EXPECT_EQ(FileBytes(), before) << "the replaced leaf is held";
  EXPECT_EQ(ReadFile(dir.File("database-journal")).substr(0, 8), "PHDBJNL1");
  TempDir copy;
  Snapshot(copy);
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
  EXPECT_NE(FileBytes(), before);

  RecordStore recovered(copy.path(), diagnostics);
  ASSERT_EQ(recovered.OpenStore(), StoreStatus::kOk);
  EXPECT_TRUE(recovered.RecoveredAtOpen());
  EXPECT_EQ(ReadFile(copy.File("database")), before);
}

TEST_F(HeldBlocksTest, UndoingAChangeThatWroteItsHeldBlocksOutGivesBackTheStoreAsBefore) {
  Fill(40);
  const std::string before = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  for (int n = 1; n <= 600; ++n)
    ASSERT_EQ(Write(AppKey(n * 10 + 3), RecordFor(AppKey(n * 10 + 3), 1)), StoreStatus::kOk);
  ASSERT_NE(BlockOf(FileBytes(), 0), BlockOf(before, 0)) << "the held blocks were written out";
  ASSERT_EQ(store->UndoChange(), StoreStatus::kOk);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(store->FileBytes(), before) << "nothing held is left to read";
  EXPECT_EQ(ScanKeys().size(), 40u);
  ExpectSound();
}

// After any operation of a change, a copy of both files (what a stop leaves) shows every entry
// the change has added so far: the opening that defers the playback finds each added key, and
// each replaced or purged one, among the changed keys it reports.
TEST_F(HeldBlocksTest, EveryEntryAChangeAddedIsInTheFileWhenItsOperationReturns) {
  Fill(30);
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  std::mt19937 random(7);
  std::set<std::string> touched;
  for (int operation = 0; operation < 60; ++operation) {
    std::string key = AppKey(static_cast<int>(random() % 400));
    if (operation % 6 == 5) {
      if (store->PurgeRecord(1, key) == StoreStatus::kOk) touched.insert(key);
    } else {
      ASSERT_EQ(Write(key, RecordFor(key, operation)), StoreStatus::kOk);
      touched.insert(key);
    }
    SCOPED_TRACE(operation);
    std::set<std::string> found = ChangedKeysOfACopy();
    for (const std::string& was : touched) {
      EXPECT_EQ(found.count(was), 1u) << "operation " << operation << ": " << was;
    }
  }
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
}

// A caller that changes its own files only at the end holds everything until then: the file
// keeps its bytes (the journal is hot), and once the change settles a copy shows every entry
// it touched, as after each operation otherwise.
TEST_F(HeldBlocksTest, AChangeHeldUntilItSettlesShowsEveryTouchedEntryOnceSettled) {
  Fill(30);
  const std::string before = FileBytes();
  EXPECT_EQ(store->HoldUntilSettled(), StoreStatus::kDamaged) << "no change open";
  EXPECT_EQ(store->SettleChange(), StoreStatus::kDamaged);
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  ASSERT_EQ(store->HoldUntilSettled(), StoreStatus::kOk);
  std::set<std::string> touched;
  for (int n = 1; n <= 40; ++n) {
    std::string key = AppKey(n * 7);
    if (n % 5 == 0) {
      if (store->PurgeRecord(1, key) == StoreStatus::kOk) touched.insert(key);
    } else {
      ASSERT_EQ(Write(key, RecordFor(key, n)), StoreStatus::kOk);
      touched.insert(key);
    }
  }
  EXPECT_TRUE(FileBytes().substr(0, before.size()) == before)
      << "nothing written inside the old length";
  EXPECT_EQ(ReadFile(dir.File("database-journal")).substr(0, 8), "PHDBJNL1");
  ASSERT_EQ(store->SettleChange(), StoreStatus::kOk);
  EXPECT_TRUE(FileBytes() == store->FileBytes()) << "everything held is in the file";
  std::set<std::string> found = ChangedKeysOfACopy();
  for (const std::string& key : touched) EXPECT_EQ(found.count(key), 1u) << key;
  // Settled, the operations that follow settle as they return again.
  ASSERT_EQ(Write(AppKey(1), RecordFor(AppKey(1), 1)), StoreStatus::kOk);
  EXPECT_EQ(ChangedKeysOfACopy().count(AppKey(1)), 1u) << "the new entry's leaf is in the file";
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
  ExpectSound();
}

TEST_F(HeldBlocksTest, TheFirstDefinitionWritesItsSeventeenBlocksWithOneCall) {
  long writes = store->FileCounts().writes;
  long written = store->FileCounts().written;
  DefineTable();
  EXPECT_EQ(store->FileCounts().writes - writes, 1) << "the directory, the root, 15 free blocks";
  EXPECT_EQ(store->FileCounts().written - written, 17);
  EXPECT_EQ(FileBytes().size(), 17u * 1024);
}

}  // namespace
}  // namespace phonedb::testing
