// The packed build: tables built packed pass the store checker, hold their entries in the
// fewest blocks, and answer every later operation as a store built one write at a time does
// (a differential run); the whole-table walk; the replacement of the store file by the built one.
#include "store/packed_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/record_walk.h"
#include "store_test_support.h"
#include "support/named_case.h"

namespace phonedb::testing {
namespace {

// Builds table 1 of the application's shape packed from `entries` (ascending keys) and makes
// it `harness`'s store.
void BuildPacked(StoreHarness& harness, const std::map<std::string, std::string>& entries) {
  {
    PackedBuild build(harness.store->BuildPath());
    ASSERT_EQ(
        build.BeginTable(1, appKeyLength, appRecordLength, static_cast<int64_t>(entries.size())),
        StoreStatus::kOk);
    for (const auto& [key, record] : entries) build.Add(key, record);
    build.EndTable();
    build.Finish(false);
  }
  ASSERT_EQ(harness.store->TakeBuiltFile(), StoreStatus::kOk);
}

std::map<std::string, std::string> Entries(int count) {
  std::map<std::string, std::string> entries;
  for (int n = 0; n < count; ++n) entries[AppKey(3 * n)] = RecordFor(AppKey(3 * n), 0);
  return entries;
}

struct SizeCase : NamedCase {
  int entries;
  int height;
  int nodes;  // the leaves (two entries each) and the index nodes (85 each) above them
};

class PackedSizeTest : public ::testing::TestWithParam<SizeCase>, public StoreHarness {};

TEST_P(PackedSizeTest, TheTableIsSoundFullAndReadsBackInKeyOrder) {
  const SizeCase& c = GetParam();
  std::map<std::string, std::string> entries = Entries(c.entries);
  BuildPacked(*this, entries);
  StoreCheckReport report = CheckTable(*store, 1);
  EXPECT_TRUE(report.Sound()) << report.Text();
  EXPECT_EQ(report.entries, c.entries);
  EXPECT_EQ(report.height, c.height);
  EXPECT_EQ(report.nodes, c.nodes);
  EXPECT_EQ(PackedBuild::TableBlocks(appKeyLength, appRecordLength, c.entries), c.nodes);
  EXPECT_EQ(store->BlockCount(), 1 + report.nodes);
  EXPECT_EQ(report.freeBlocks, 0);
  std::vector<std::string> keys = ScanKeys();
  std::vector<std::string> expected;
  for (const auto& [key, record] : entries) expected.push_back(key);
  EXPECT_EQ(keys, expected);
  for (const auto& [key, record] : entries) {
    ASSERT_EQ(store->ReadRecord(1, key), StoreStatus::kOk) << key;
    ASSERT_EQ(RecordArea(), record) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PackedSizeTest,
                         ::testing::Values(SizeCase{"Empty", 0, 0, 1}, SizeCase{"One", 1, 0, 1},
                                           SizeCase{"OneLeaf", 2, 0, 1},
                                           SizeCase{"TwoLeaves", 3, 1, 2 + 1},
                                           SizeCase{"FullRoot", 170, 1, 85 + 1},
                                           SizeCase{"RootSplits", 171, 2, 86 + 2 + 1},
                                           SizeCase{"LastNodeShares", 172, 2, 86 + 2 + 1},
                                           SizeCase{"ThreeLevels", 14451, 3, 7226 + 86 + 2 + 1}),
                         CaseName());

TEST(PackedBuildSizeTest, ATableTooLargeForTheFileIsRefusedBeforeAnythingIsWritten) {
  StoreHarness harness;
  PackedBuild build(harness.store->BuildPath());
  // 32,767 blocks hold about 64,700 entries packed; 70,000 do not fit.
  EXPECT_EQ(build.BeginTable(1, appKeyLength, appRecordLength, 70000), StoreStatus::kStoreFull);
  EXPECT_EQ(build.BeginTable(1, appKeyLength, appRecordLength, 64000), StoreStatus::kOk);
  EXPECT_EQ(build.BeginTable(21, appKeyLength, appRecordLength, 1), StoreStatus::kNotFound);
  // The most a file holds, and one more.
  const int64_t most = PackedBuild::MostEntries(appKeyLength, appRecordLength);
  EXPECT_LE(1 + PackedBuild::TableBlocks(appKeyLength, appRecordLength, most),
            RecordStore::kHighestBlock + 1);
  EXPECT_GT(1 + PackedBuild::TableBlocks(appKeyLength, appRecordLength, most + 1),
            RecordStore::kHighestBlock + 1);
  EXPECT_GT(most, 64000);
}

// The differential run: the same operations on a packed store and on one built by writes in
// random order, every answer compared.
TEST(PackedDifferentialTest, EveryOperationAnswersAsOnAStoreBuiltOneWriteAtATime) {
  const int count = 3000;
  std::map<std::string, std::string> entries = Entries(count);
  StoreHarness packed;
  BuildPacked(packed, entries);
  StoreHarness written;
  written.DefineTable();
  std::vector<std::string> order;
  for (const auto& [key, record] : entries) order.push_back(key);
  std::mt19937 random(20261225);
  std::shuffle(order.begin(), order.end(), random);
  for (const std::string& key : order)
    ASSERT_EQ(written.Write(key, entries[key]), StoreStatus::kOk);

  for (int step = 0; step < 6000; ++step) {
    // Keys both between and on the stored ones, so that writes insert into full leaves.
    std::string key = AppKey(static_cast<int>(random() % (3 * count + 30)));
    int kind = static_cast<int>(random() % 10);
    if (kind < 4) {
      std::string record = RecordFor(key, step);
      ASSERT_EQ(packed.Write(key, record), written.Write(key, record)) << step;
    } else if (kind < 7) {
      ASSERT_EQ(packed.store->PurgeRecord(1, key), written.store->PurgeRecord(1, key)) << step;
    } else if (kind < 8) {
      ASSERT_EQ(packed.store->ReadRecord(1, key), written.store->ReadRecord(1, key)) << step;
      ASSERT_EQ(packed.RecordArea(), written.RecordArea()) << step;
    } else {
      std::string a = key;
      std::string b = key;
      ASSERT_EQ(packed.store->ReadNextRecord(1, a), written.store->ReadNextRecord(1, b)) << step;
      ASSERT_EQ(a, b) << step;
      ASSERT_EQ(packed.RecordArea(), written.RecordArea()) << step;
    }
    if (step % 1000 == 0) {
      packed.ExpectSound();
      written.ExpectSound();
    }
  }
  packed.ExpectSound();
  EXPECT_EQ(packed.ScanKeys(), written.ScanKeys());
  packed.Reopen();
  packed.ExpectSound();
  EXPECT_EQ(packed.ScanKeys(), written.ScanKeys());
}

TEST(RecordWalkTest, VisitsWhatReadNextRecordVisitsAndStopsWhenAsked) {
  StoreHarness harness;
  harness.DefineTable();
  std::mt19937 random(7);
  for (int i = 0; i < 800; ++i) {
    std::string key = AppKey(static_cast<int>(random() % 5000));
    ASSERT_EQ(harness.Write(key, RecordFor(key, i)), StoreStatus::kOk);
  }
  std::vector<std::string> walked;
  std::vector<std::string> records;
  ASSERT_EQ(WalkRecords(*harness.store, 1,
                        [&](std::string_view key, std::string_view record) {
                          walked.emplace_back(key);
                          records.emplace_back(record);
                          return true;
                        }),
            StoreStatus::kOk);
  EXPECT_EQ(walked, harness.ScanKeys());
  for (size_t i = 0; i < walked.size(); i += 97) {
    ASSERT_EQ(harness.store->ReadRecord(1, walked[i]), StoreStatus::kOk);
    EXPECT_EQ(harness.RecordArea(), records[i]);
  }
  int visits = 0;
  EXPECT_EQ(WalkRecords(*harness.store, 1,
                        [&visits](std::string_view, std::string_view) { return ++visits < 5; }),
            StoreStatus::kOk);
  EXPECT_EQ(visits, 5);
  EXPECT_EQ(WalkRecords(*harness.store, 2, [](std::string_view, std::string_view) { return true; }),
            StoreStatus::kNotFound);
}

// The part of the records a visit reads only tells the walk what to ask memory for ahead:
// every part gives the same visits as the whole record.
TEST(RecordWalkTest, APartOfTheRecordsChangesNothingTheVisitsSee) {
  StoreHarness harness;
  harness.DefineTable();
  std::mt19937 random(11);
  for (int i = 0; i < 600; ++i) {
    std::string key = AppKey(static_cast<int>(random() % 5000));
    ASSERT_EQ(harness.Write(key, RecordFor(key, i)), StoreStatus::kOk);
  }
  auto walk = [&harness](RecordPart part) {
    std::vector<std::string> visits;
    EXPECT_EQ(WalkRecords(
                  *harness.store, 1,
                  [&visits](std::string_view key, std::string_view record) {
                    visits.push_back(std::string(key) + std::string(record));
                    return true;
                  },
                  part),
              StoreStatus::kOk);
    return visits;
  };
  const std::vector<std::string> whole = walk({});
  ASSERT_EQ(whole.size(), harness.ScanKeys().size());
  const RecordPart parts[] = {
      {0, 0}, {0, 1}, {3, 5}, {appRecordLength - 1, 1}, {0, appRecordLength}};
  for (const RecordPart& part : parts) {
    SCOPED_TRACE("part " + std::to_string(part.offset) + ", " + std::to_string(part.length));
    EXPECT_EQ(walk(part), whole);
  }
}

TEST(RecordWalkTest, ADamagedTreeEndsTheWalkWithMinusOne) {
  struct Damage {
    const char* name;
    void (*plant)(FileImage& image);
  };
  const Damage damages[] = {
      {"a count above the capacity", [](FileImage& image) { image.PutInt16(2, 0, 3); }},
      // (A child past the file's end is refused when the store is opened.)
      {"a child outside the file", [](FileImage& image) { image.PutInt16(1, 2 + 10, -3); }},
      {"an index key above its child's last key",
       [](FileImage& image) { image.Put(1, 2 + 12, AppKey(5)); }},
      {"a child reached twice", [](FileImage& image) { image.PutInt16(1, 2 + 12 + 10, 2); }},
      {"keys out of their parent's range", [](FileImage& image) { image.Put(3, 2, AppKey(1)); }},
  };
  for (const Damage& damage : damages) {
    StoreHarness harness;
    FileImage image(4);
    image.Slot(1, 1, appKeyLength, appRecordLength, 1);
    image.Index(1, {{AppKey(2), 2}, {AppKey(4), 3}});
    image.Leaf(2, {{AppKey(1), RecordFor(AppKey(1), 0)}, {AppKey(2), RecordFor(AppKey(2), 0)}});
    image.Leaf(3, {{AppKey(3), RecordFor(AppKey(3), 0)}, {AppKey(4), RecordFor(AppKey(4), 0)}});
    damage.plant(image);
    harness.OpenImage(image);
    EXPECT_EQ(
        WalkRecords(*harness.store, 1, [](std::string_view, std::string_view) { return true; }),
        StoreStatus::kDamaged)
        << damage.name;
  }
}

TEST(TakeBuiltFileTest, TheBuiltFileBecomesTheStoreWhileTheLockIsHeld) {
  StoreHarness harness;
  harness.DefineTable();
  ASSERT_EQ(harness.Write(AppKey(1), RecordFor(AppKey(1), 0)), StoreStatus::kOk);
  BuildPacked(harness, Entries(10));
  EXPECT_FALSE(FileExists(harness.store->BuildPath()));
  EXPECT_EQ(harness.ScanKeys().size(), 10u);
  // Another program finds the new file locked.
  RecordStore other(harness.dir.path());
  EXPECT_EQ(other.OpenStore(), StoreStatus::kNotFound);
  // Writes go to the new file and stay.
  ASSERT_EQ(harness.Write(AppKey(1), RecordFor(AppKey(1), 5)), StoreStatus::kOk);
  harness.Reopen();
  EXPECT_EQ(harness.ScanKeys().size(), 11u);
  harness.ExpectSound();
}

TEST(TakeBuiltFileTest, IsRefusedWhileAChangeIsOpen) {
  StoreHarness harness;
  harness.DefineTable();
  ASSERT_EQ(harness.store->BeginChange(), StoreStatus::kOk);
  EXPECT_EQ(harness.store->TakeBuiltFile(), StoreStatus::kDamaged);
  ASSERT_EQ(harness.store->CommitChange(), StoreStatus::kOk);
}

}  // namespace
}  // namespace phonedb::testing
