// The store file's record reads against pread of the same file: records the mapping holds
// whole are copied from it, a partial last record and records past the end read exactly as
// pread gives them, also after the file has grown past the mapping and been cut below it;
// a record written with pwrite, by the store file or by another descriptor, reads back at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "store/store_file.h"
#include "support/fakes.h"

namespace phonedb::testing {
namespace {

using Record = std::array<unsigned char, kBlockSize>;

// A file of `length` bytes in which every record differs from the others and from zero.
std::string Patterned(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(1 + (i * 7 + i / 1024) % 251);
  return bytes;
}

// Record `index` of the file at `path` as pread gives it: the bytes held, the rest zero.
int PreadRecord(const std::string& path, int64_t index, Record& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  bytes.fill(0);
  ssize_t held = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(index * 1024));
  ::close(fd);
  return static_cast<int>(held);
}

// Writes `length` bytes of `value` at `offset` of the file through a descriptor of its own.
void WriteElsewhere(const std::string& path, off_t offset, unsigned char value, size_t length) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  std::string bytes(length, static_cast<char>(value));
  ASSERT_EQ(::pwrite(fd, bytes.data(), length, offset), static_cast<ssize_t>(length));
  ::close(fd);
}

class StoreFileMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(path, Patterned(3 * 1024 + 500));
    ASSERT_TRUE(file.Open(path));
  }

  void Write(int64_t index, unsigned char value) {
    file.Buffer().fill(value);
    file.WriteRecord(index);
  }

  // Reads record `index` with ReadRecord and with Inspect and checks both against pread
  // and against `held`; `mapped` says whether both must come from the mapping (no pread).
  void ExpectReadsAsPread(int64_t index, int held, bool mapped, const std::string& what) {
    SCOPED_TRACE(what);
    Record expected;
    ASSERT_EQ(PreadRecord(path, index, expected), held);
    long reads = file.Counts().reads;
    long preads = file.Counts().preads;
    EXPECT_EQ(file.ReadRecord(index), held);
    EXPECT_EQ(file.Buffer(), expected);
    Record inspected;
    inspected.fill(0xEE);
    EXPECT_EQ(file.Inspect(index, inspected), held);
    EXPECT_EQ(inspected, expected);
    EXPECT_EQ(file.Counts().reads - reads, 1) << "ReadRecord counts, Inspect does not";
    EXPECT_EQ(file.Counts().preads - preads, mapped ? 0 : 2);
  }

  TempDir dir;
  std::string path = dir.File("database");
  StoreFile file;
};

TEST_F(StoreFileMapTest, EveryRecordReadsAsPreadWouldThroughGrowthAndCuts) {
  struct Case {
    const char* what;
    std::function<void()> change;  // made before the read; empty for none
    int64_t index;
    int held;
    bool mapped;
  };
  const Case cases[] = {
      {"the first record", {}, 0, 1024, true},
      {"a whole record", {}, 1, 1024, true},
      {"the partial last record", {}, 3, 500, false},
      {"the record just past the end", {}, 4, 0, false},
      {"a record far past the end", {}, 1000, 0, false},
      {"grown by a write: the old partial record, now whole", [&] { Write(6, 0xA5); }, 3, 1024,
       true},
      {"grown by a write: a record of the hole", {}, 5, 1024, true},
      {"grown by a write: the record written", {}, 6, 1024, true},
      {"grown by a reservation", [&] { file.Reserve(9 * 1024 + 10); }, 8, 1024, true},
      {"grown by a reservation: its partial last record", {}, 9, 10, false},
      {"reopened", [&] { file.Reopen(); }, 8, 1024, true},
      {"cut below the mapping: a whole record", [&] { file.Truncate(2 * 1024 + 100); }, 1, 1024,
       true},
      {"cut below the mapping: the new partial last record", {}, 2, 100, false},
      {"cut below the mapping: a record it cut away", {}, 6, 0, false},
      {"cut to nothing", [&] { file.Truncate(0); }, 0, 0, false},
      {"grown from nothing", [&] { Write(1, 0x3C); }, 0, 1024, true},
      {"grown from nothing: the record written", {}, 1, 1024, true},
  };
  for (const Case& c : cases) {
    if (c.change) c.change();
    ExpectReadsAsPread(c.index, c.held, c.mapped, c.what);
  }
}

// Space reserved ahead is mapped with the file: records past the file's end inside it read as
// pread gives them, and the file grown into it (by a reservation, a write, across a reopening)
// reads through the mapping made at its first growth into that space, with no new one made,
// until the file grows past the space or a cut gives it back.
TEST_F(StoreFileMapTest, TheFileGrownIntoTheSpaceReservedAheadReadsThroughTheSameMapping) {
  struct Case {
    const char* what;
    std::function<void()> change;  // made before the read; empty for none
    int64_t index;
    int held;
    bool mapped;
    bool sameMapping;  // no mapping made or grown since the case before
  };
  const Case cases[] = {
      {"reserved ahead: the length is kept", [&] { file.ReserveAhead(5 * 1024, 64 * 1024); }, 4, 0,
       false, false},
      {"reserved ahead: a record inside the reserved space", {}, 30, 0, false, true},
      {"grown by a reservation inside it: mapped again, with the reserved space",
       [&] { file.Reserve(8 * 1024); }, 7, 1024, true, false},
      {"grown by a reservation: the old partial record, now whole", {}, 3, 1024, true, true},
      {"grown by a write inside it", [&] { Write(20, 0x5A); }, 20, 1024, true, true},
      {"grown by a write: a record of the hole", {}, 12, 1024, true, true},
      {"reopened and grown again", [&] { file.Reopen(), file.Reserve(40 * 1024); }, 39, 1024, true,
       true},
      {"grown to the end of the reserved space", [&] { file.Reserve(64 * 1024); }, 63, 1024, true,
       true},
      {"grown past it", [&] { file.Reserve(70 * 1024); }, 69, 1024, true, false},
      {"cut inside it", [&] { file.Truncate(10 * 1024); }, 9, 1024, true, false},
      {"cut inside it: a record it cut away", {}, 30, 0, false, true},
      {"grown again after the cut", [&] { file.Reserve(12 * 1024); }, 11, 1024, true, false},
  };
  for (const Case& c : cases) {
    long maps = file.Counts().maps;
    if (c.change) c.change();
    ExpectReadsAsPread(c.index, c.held, c.mapped, c.what);
    if (c.sameMapping) {
      EXPECT_EQ(file.Counts().maps, maps) << c.what;
    }
    EXPECT_EQ(file.Length(), static_cast<int64_t>(std::filesystem::file_size(path))) << c.what;
  }
}

// A disk with room for what a change needs but not for all the space asked for ahead gives the
// change its room, with the file's length and bytes unchanged.
TEST_F(StoreFileMapTest, SpaceAskedForAheadBeyondTheDiskFallsBackToWhatIsNeeded) {
  const int64_t beyondAnyDisk = int64_t{1} << 50;
  file.ReserveAhead(6 * 1024, beyondAnyDisk);
  EXPECT_EQ(file.Length(), 3 * 1024 + 500);
  ExpectReadsAsPread(3, 500, false, "the partial last record, kept");
  file.Reserve(6 * 1024);
  EXPECT_EQ(file.Length(), 6 * 1024);
  ExpectReadsAsPread(5, 1024, true, "grown into the space reserved");
  ExpectReadsAsPread(2, 1024, true, "a record from before");
}

TEST_F(StoreFileMapTest, ARecordWrittenWithPwriteReadsBackAtOnce) {
  ExpectReadsAsPread(1, 1024, true, "mapped before the writes");
  for (unsigned char value : std::array<unsigned char, 3>{0x11, 0x22, 0x33}) {
    Write(1, value);
    ExpectReadsAsPread(1, 1024, true, "written by the store file");
    EXPECT_EQ(file.Buffer()[0], value);
    EXPECT_EQ(file.Buffer()[1023], value);
    WriteElsewhere(path, 1024 + 100, static_cast<unsigned char>(value + 1), 10);
    ExpectReadsAsPread(1, 1024, true, "written by another descriptor");
    EXPECT_EQ(file.Buffer()[99], value);
    EXPECT_EQ(file.Buffer()[100], value + 1);
    EXPECT_EQ(file.Buffer()[109], value + 1);
    EXPECT_EQ(file.Buffer()[110], value);
  }
}

TEST_F(StoreFileMapTest, ASharedOpenReadsThroughTheMappingToo) {
  file.Close();
  StoreFile reader;
  ASSERT_TRUE(reader.Open(path, StoreLock::kShared));
  const int held[] = {1024, 1024, 1024, 500, 0};
  for (int64_t index = 0; index < 5; ++index) {
    Record expected;
    ASSERT_EQ(PreadRecord(path, index, expected), held[index]);
    long preads = reader.Counts().preads;
    EXPECT_EQ(reader.ReadRecord(index), held[index]) << index;
    EXPECT_EQ(reader.Buffer(), expected) << index;
    EXPECT_EQ(reader.Counts().preads - preads, held[index] == 1024 ? 0 : 1) << index;
  }
}

}  // namespace
}  // namespace phonedb::testing
