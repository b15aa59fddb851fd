// An index built whole from integers: the bytes it gives against the records ReplaceRecords
// writes for the same records, and the replacement that leaves an index already in step as it
// is.
#include "phoneindex/index_build.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "phoneindex/phone_index.h"
#include "support/fakes.h"

namespace phonedb {
namespace {

std::string Digits(uint64_t number) {
  std::string digits = std::to_string(number);
  return std::string(10 - digits.size(), '0') + digits;
}

// Records as a walk of entries in key order gives them: each key's numbers (up to four) one
// after another, some repeated within an entry, many numbers shared between entries.
std::vector<IndexRecord> WalkLikeRecords(int entries, int numberRange, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<IndexRecord> records;
  for (int entry = 0; entry < entries; ++entry) {
    std::string key = "K" + std::to_string(100000 + entry);
    int count = static_cast<int>(random() % 5);
    for (int i = 0; i < count; ++i) {
      uint64_t number = 4160000000 + random() % static_cast<unsigned>(numberRange);
      records.push_back({Digits(number), key});
    }
  }
  return records;
}

// The records as entries: those of one key one after another make an entry (at most four).
IndexBuild BuildOf(const std::vector<IndexRecord>& records) {
  IndexBuild build;
  for (size_t first = 0; first < records.size();) {
    std::array<int64_t, 4> numbers = {-1, -1, -1, -1};
    size_t next = first;
    for (size_t slot = 0;
         slot < numbers.size() && next < records.size() && records[next].key == records[first].key;
         ++slot, ++next) {
      numbers[slot] = std::stoll(records[next].number);
    }
    build.AddEntry(records[first].key, numbers);
    first = next;
  }
  return build;
}

class IndexBuildTest : public ::testing::Test {
 protected:
  // What ReplaceRecords writes for `records`, in a directory of its own.
  std::string WrittenByReplaceRecords(const std::vector<IndexRecord>& records) {
    testing::TempDir other;
    PhoneIndex written(other.path());
    written.ReplaceRecords(records);
    return testing::ReadFile(written.FilePath());
  }
  std::string Contents() const { return testing::ReadFile(index.FilePath()); }

  testing::TempDir dir;
  PhoneIndex index{dir.path()};
};

TEST_F(IndexBuildTest, GivesTheBytesReplaceRecordsWritesForTheSameRecords) {
  struct Case {
    const char* name;
    std::vector<IndexRecord> records;
  };
  const std::vector<Case> cases = {
      {"none", {}},
      {"one", {{"0000000000", "A"}}},
      {"the largest number and a key of ten", {{"9999999999", "ABCDEFGHIJ"}, {"0000000001", "B"}}},
      {"already sorted", {{"1000000000", "A"}, {"2000000000", "B"}, {"3000000000", "C"}}},
      {"a number an entry repeats",
       {{"5000000000", "A"}, {"6000000000", "A"}, {"5000000000", "A"}}},
      {"keys cut and filled", {{"5000000000", "LONGER THAN TEN"}, {"5000000000", ""}}},
      {"few numbers shared by many entries", WalkLikeRecords(3000, 40, 1)},
      {"many numbers, past one window", WalkLikeRecords(5000, 100000000, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexBuild build = BuildOf(c.records);
    const std::string expected = WrittenByReplaceRecords(c.records);
    EXPECT_EQ(build.Count() * IndexFile::kRecordLength, expected.size());
    EXPECT_EQ(build.FileBytes(), expected);
    std::string windows;
    size_t calls = 0;
    build.FileWindows([&](std::string_view window) {
      EXPECT_EQ(window.size() % IndexFile::kRecordLength, 0u);
      windows.append(window);
      return ++calls > 0;
    });
    EXPECT_EQ(windows, expected);
  }
}

TEST_F(IndexBuildTest, TheWindowsStopWhenTheirTakerSaysSo) {
  IndexBuild build = BuildOf(WalkLikeRecords(5000, 100000000, 3));
  const std::string whole = build.FileBytes();
  std::string first;
  build.FileWindows([&](std::string_view window) {
    first.append(window);
    return false;
  });
  ASSERT_FALSE(first.empty());
  EXPECT_LT(first.size(), whole.size());
  EXPECT_EQ(whole.substr(0, first.size()), first);
}

// The file's identity and change time: a file not written again keeps both.
struct FileStamp {
  ino_t inode = 0;
  int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {info.st_ino, int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec};
}

TEST_F(IndexBuildTest, ReplacingWithTheRecordsTheIndexHoldsLeavesItsFileAsItIs) {
  const std::vector<IndexRecord> records = WalkLikeRecords(4000, 100000000, 4);
  index.ReplaceRecords(records);
  const std::string before = Contents();
  const FileStamp stamp = StampOf(index.FilePath());
  testing::WriteFile(index.TemporaryFilePath(), "a stopped rewrite");
  index.lastLookupNumber = "4160000000";
  index.lastLookupPosition = 3;
  IndexBuild build = BuildOf(records);
  index.ReplaceWithBuild(build);
  EXPECT_EQ(Contents(), before);
  EXPECT_TRUE(StampOf(index.FilePath()) == stamp);
  EXPECT_FALSE(testing::FileExists(index.TemporaryFilePath()));
  EXPECT_EQ(index.lastLookupNumber, "");
  EXPECT_EQ(index.lastLookupPosition, 0);
}

TEST_F(IndexBuildTest, ReplacingWithOtherRecordsWritesThemWhole) {
  const std::vector<IndexRecord> records = WalkLikeRecords(4000, 100000000, 5);
  const std::string expected = WrittenByReplaceRecords(records);
  struct Case {
    const char* name;
    std::string before;  // absent when empty
  };
  const std::vector<Case> cases = {
      {"no index", ""},
      {"one record differs at the end",
       expected.substr(0, expected.size() - IndexFile::kRecordLength) +
           "9999999999 ZZZZZZZZZZ\r\n"},
      {"a record more", expected + "9999999999 ZZZZZZZZZZ\r\n"},
      {"a record less", expected.substr(IndexFile::kRecordLength)},
      {"a last record held in part", expected.substr(0, expected.size() - 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before.empty()) {
      std::remove(index.FilePath().c_str());
    } else {
      testing::WriteFile(index.FilePath(), c.before);
    }
    IndexBuild build = BuildOf(records);
    index.ReplaceWithBuild(build);
    EXPECT_EQ(Contents(), expected);
    EXPECT_FALSE(testing::FileExists(index.TemporaryFilePath()));
  }
}

TEST_F(IndexBuildTest, ReplacingWithNoRecordsLeavesNoFile) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "an index with records" : "no index");
    if (present) index.ReplaceRecords({{"5000000000", "A"}});
    IndexBuild none;
    index.ReplaceWithBuild(none);
    EXPECT_FALSE(testing::FileExists(index.FilePath()));
    EXPECT_FALSE(testing::FileExists(index.TemporaryFilePath()));
  }
}

}  // namespace
}  // namespace phonedb
