#include "platform/full_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/fakes.h"

namespace phonedb {
namespace {

using testing::TempDir;
using testing::WriteFile;

class FullReadTest : public ::testing::Test {
 protected:
  FullReadTest() {
    WriteFile(dir.File("bytes"), "0123456789");
    fd = open(dir.File("bytes").c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~FullReadTest() override { close(fd); }

  // What ReadUpTo gives of `length` bytes from `offset`, or "failed".
  std::string Read(size_t length, off_t offset) {
    std::string bytes(length, '?');
    ssize_t got = ReadUpTo(fd, bytes.data(), length, offset);
    if (got < 0) return "failed";
    return bytes.substr(0, static_cast<size_t>(got));
  }

  TempDir dir;
  int fd = -1;
};

TEST_F(FullReadTest, ReadsFromTheOffsetAndStopsAtTheEndOfTheFile) {
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Read(4, 3), "3456");
  EXPECT_EQ(Read(8, 6), "6789");
  EXPECT_EQ(Read(5, 10), "");
  EXPECT_EQ(Read(0, 2), "");
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0) << "the file position stays where it was";
}

TEST_F(FullReadTest, AFailedReadAnswersMinusOneWithItsError) {
  char byte = 0;
  EXPECT_EQ(ReadUpTo(-1, &byte, 1, 0), -1);
  EXPECT_EQ(errno, EBADF);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(ReadUpTo(ends[0], &byte, 1, 0), -1);
  EXPECT_EQ(errno, ESPIPE);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace phonedb
