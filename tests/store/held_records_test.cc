// Records held in memory for a later write: the set itself (each record once with its newest
// bytes, runs of consecutive records in order), and the store file that holds them: reads
// answer the held bytes while the file keeps its own, WriteHeld writes each run with one call,
// and a cut or a record past the end is never held.
#include "store/held_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/store_file.h"
#include "support/fakes.h"

namespace phonedb::testing {
namespace {

using Bytes = HeldRecords::Bytes;

Bytes Filled(unsigned char value) {
  Bytes bytes;
  bytes.fill(value);
  return bytes;
}

// The runs VisitRuns gives: first index and length of each, and the first byte of each record.
struct Runs {
  std::vector<std::pair<int64_t, size_t>> shapes;
  std::vector<unsigned char> firstBytes;
};

Runs RunsOf(const HeldRecords& held, size_t longest) {
  Runs runs;
  held.VisitRuns(longest, [&runs](int64_t first, const std::vector<const unsigned char*>& run) {
    runs.shapes.emplace_back(first, run.size());
    for (const unsigned char* bytes : run) runs.firstBytes.push_back(bytes[0]);
  });
  return runs;
}

TEST(HeldRecordsTest, EachRecordIsHeldOnceWithItsNewestBytesAndVisitedInRunsInOrder) {
  HeldRecords held;
  for (int64_t index : {9, 3, 4, 12, 5, 10, 0}) {
    held.Hold(index, Filled(static_cast<unsigned char>(index)));
  }
  held.Hold(4, Filled(40));
  EXPECT_EQ(held.Size(), 7u);
  ASSERT_NE(held.Find(4), nullptr);
  EXPECT_EQ(held.Find(4)[1023], 40);
  EXPECT_EQ(held.Find(7), nullptr);
  EXPECT_EQ(held.Find(-1), nullptr);
  EXPECT_EQ(held.Find(1000), nullptr);

  Runs all = RunsOf(held, 100);
  EXPECT_EQ(all.shapes, (std::vector<std::pair<int64_t, size_t>>{{0, 1}, {3, 3}, {9, 2}, {12, 1}}));
  EXPECT_EQ(all.firstBytes, (std::vector<unsigned char>{0, 3, 40, 5, 9, 10, 12}));
  Runs short_ = RunsOf(held, 2);
  EXPECT_EQ(short_.shapes,
            (std::vector<std::pair<int64_t, size_t>>{{0, 1}, {3, 2}, {5, 1}, {9, 2}, {12, 1}}));

  held.Release(3);
  held.Release(7);  // not held: nothing happens
  EXPECT_EQ(held.Find(3), nullptr);
  EXPECT_EQ(held.Find(0)[0], 0) << "the record moved into the freed slot keeps its bytes";
  EXPECT_EQ(RunsOf(held, 100).firstBytes, (std::vector<unsigned char>{0, 40, 5, 9, 10, 12}));
  held.ReleaseFrom(10);
  EXPECT_EQ(RunsOf(held, 100).shapes,
            (std::vector<std::pair<int64_t, size_t>>{{0, 1}, {4, 2}, {9, 1}}));
  held.Clear();
  EXPECT_TRUE(held.Empty());
  EXPECT_EQ(held.Find(4), nullptr);
  EXPECT_TRUE(RunsOf(held, 100).shapes.empty());
  held.Hold(4, Filled(44));
  EXPECT_EQ(held.Find(4)[0], 44) << "held again after the clear";
}

class HeldStoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(path, std::string(8 * 1024, '\x01'));
    ASSERT_TRUE(file.Open(path));
  }

  void Hold(int64_t index, unsigned char value) {
    file.Buffer().fill(value);
    file.HoldRecord(index);
  }

  // The first byte of record `index` as the file on disk holds it.
  unsigned char OnDisk(int64_t index) const {
    return static_cast<unsigned char>(ReadFile(path).at(static_cast<size_t>(index) * 1024));
  }

  TempDir dir;
  std::string path = dir.File("database");
  StoreFile file;
};

TEST_F(HeldStoreFileTest, HeldRecordsReadBackHeldAndReachTheFileInRunsWithOneCallEach) {
  for (int64_t index : {6, 2, 3, 4, 2}) Hold(index, static_cast<unsigned char>(0x10 + index));
  EXPECT_EQ(file.HeldCount(), 4u);
  EXPECT_EQ(file.Counts().writes, 0);
  EXPECT_EQ(ReadFile(path), std::string(8 * 1024, '\x01')) << "the file keeps its bytes";
  EXPECT_EQ(file.ReadRecord(3), 1024);
  EXPECT_EQ(file.Buffer()[500], 0x13);
  std::array<unsigned char, kBlockSize> inspected{};
  EXPECT_EQ(file.Inspect(6, inspected), 1024);
  EXPECT_EQ(inspected[0], 0x16);
  ASSERT_NE(file.View(4), nullptr);
  EXPECT_EQ(file.View(4)[1023], 0x14);
  EXPECT_EQ(file.View(5)[0], 0x01) << "a record not held reads from the file";

  file.WriteHeld();
  EXPECT_EQ(file.HeldCount(), 0u);
  EXPECT_EQ(file.Counts().writes, 2) << "blocks 2 to 4, then 6";
  EXPECT_EQ(file.Counts().written, 4);
  for (int64_t index = 0; index < 8; ++index) {
    bool held = index == 2 || index == 3 || index == 4 || index == 6;
    EXPECT_EQ(OnDisk(index), held ? 0x10 + index : 0x01) << index;
  }
}

TEST_F(HeldStoreFileTest, WritingSomeHeldRecordsLeavesTheOthersHeld) {
  Hold(1, 0x21);
  Hold(2, 0x22);
  Hold(5, 0x25);
  file.WriteHeldRecords({5, 1, 7});
  EXPECT_EQ(file.Counts().writes, 2) << "one call a record; 7 is not held";
  EXPECT_EQ(file.HeldCount(), 1u);
  EXPECT_EQ(OnDisk(1), 0x21);
  EXPECT_EQ(OnDisk(2), 0x01);
  EXPECT_EQ(OnDisk(5), 0x25);
  EXPECT_EQ(file.View(2)[0], 0x22);
}

TEST_F(HeldStoreFileTest, ARecordPastTheEndIsWrittenAtOnceAndAWriteOrACutEndsAHold) {
  Hold(8, 0x38);
  EXPECT_EQ(file.HeldCount(), 0u) << "it would grow the file";
  EXPECT_EQ(file.Length(), 9 * 1024);
  EXPECT_EQ(OnDisk(8), 0x38);

  Hold(3, 0x33);
  file.Buffer().fill(0x43);
  file.WriteRecord(3);
  EXPECT_EQ(file.HeldCount(), 0u);
  file.WriteHeld();
  EXPECT_EQ(OnDisk(3), 0x43) << "the held bytes do not come back after the write";

  Hold(2, 0x32);
  Hold(6, 0x36);
  file.Truncate(5 * 1024);
  EXPECT_EQ(file.HeldCount(), 1u) << "the record past the cut is held no longer";
  file.Reserve(8 * 1024);
  file.WriteHeld();
  EXPECT_EQ(OnDisk(2), 0x32);
  EXPECT_EQ(OnDisk(6), 0x00) << "grown again with zeros";

  Hold(4, 0x34);
  file.DropHeld();
  EXPECT_EQ(file.ReadRecord(4), 1024);
  EXPECT_EQ(file.Buffer()[0], 0x01) << "dropped: the file's own bytes";
  Hold(4, 0x44);
  file.Close();
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.HeldCount(), 0u);
  EXPECT_EQ(OnDisk(4), 0x01) << "closing drops what is held";
}

}  // namespace
}  // namespace phonedb::testing
