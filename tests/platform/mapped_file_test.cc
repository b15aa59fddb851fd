// A file read in place: its bytes as they were when mapped, also after another file takes its
// name or it is removed; a file that cannot be mapped is told apart.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "support/fakes.h"

namespace phonedb {
namespace {

using testing::TempDir;
using testing::WriteFile;

MappedFile MapWhole(const std::string& path, size_t length) {
  MappedFile mapped;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(mapped.Map(fd, length));
  close(fd);  // the mapping outlives the descriptor
  return mapped;
}

TEST(MappedFileTest, HoldsTheBytesReadAfterTheFileIsReplacedOrRemoved) {
  TempDir dir;
  const std::string path = dir.File("index");
  const std::string bytes(3 * 4096 + 17, 'r');
  WriteFile(path, bytes);
  MappedFile mapped = MapWhole(path, bytes.size());
  EXPECT_EQ(mapped.Bytes(), bytes);
  WriteFile(dir.File("new"), "new bytes");
  ASSERT_EQ(std::rename(dir.File("new").c_str(), path.c_str()), 0);
  EXPECT_EQ(mapped.Bytes(), bytes);
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(mapped.Bytes(), bytes);
}

TEST(MappedFileTest, MapsTheLengthAskedFor) {
  TempDir dir;
  const std::string path = dir.File("index");
  WriteFile(path, "0123456789");
  EXPECT_EQ(MapWhole(path, 4).Bytes(), "0123");
  // No bytes need no mapping.
  EXPECT_TRUE(MapWhole(path, 0).Bytes().empty());
}

TEST(MappedFileTest, AFileThatCannotBeMappedMapsNothing) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  MappedFile mapped;
  EXPECT_FALSE(mapped.Map(ends[0], 10));
  EXPECT_TRUE(mapped.Bytes().empty());
  EXPECT_FALSE(mapped.Map(-1, 10));
  close(ends[0]);
  close(ends[1]);
}

TEST(MappedFileTest, MovingHandsTheMappingOver) {
  TempDir dir;
  WriteFile(dir.File("a"), "first");
  WriteFile(dir.File("b"), "second");
  MappedFile first = MapWhole(dir.File("a"), 5);
  MappedFile moved(std::move(first));
  EXPECT_EQ(moved.Bytes(), "first");
  moved = MapWhole(dir.File("b"), 6);
  EXPECT_EQ(moved.Bytes(), "second");
  // Mapping again takes the place of what was mapped.
  int fd = open(dir.File("a").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(moved.Map(fd, 5));
  close(fd);
  EXPECT_EQ(moved.Bytes(), "first");
}

}  // namespace
}  // namespace phonedb
