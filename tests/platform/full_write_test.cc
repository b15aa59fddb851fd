#include "platform/full_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "support/fakes.h"

namespace phonedb {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(FullWriteTest, WritesAtTheOffsetOrAtThePosition) {
  TempDir dir;
  const std::string path = dir.File("bytes");
  WriteFile(path, "0123456789");
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WriteFully(fd, "ab", 4));
  ASSERT_TRUE(WriteFully(fd, "xy"));  // the offset write left the position at 0
  close(fd);
  EXPECT_EQ(ReadFile(path), "xy23ab6789");
}

// A pipe takes a large write in pieces: every byte arrives, in order.
TEST(FullWriteTest, ShortWritesAreContinued) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string bytes(1 << 20, 'p');
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  });
  EXPECT_TRUE(WriteFully(ends[1], bytes));
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, bytes);
}

TEST(FullWriteTest, FailureAndStopAnswerFalse) {
  EXPECT_FALSE(WriteFully(-1, "x"));
  EXPECT_EQ(errno, EBADF);
  TempDir dir;
  const std::string path = dir.File("stopped");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(WriteFully(fd, "x", -1, [] { return true; }));
  EXPECT_TRUE(WriteFully(fd, "y", -1, [] { return false; }));
  close(fd);
  EXPECT_EQ(ReadFile(path), "y");
}

}  // namespace
}  // namespace phonedb
