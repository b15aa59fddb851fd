#include "platform/full_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// Pieces of every length from none to several hundred bytes, more of them than one call takes.
struct Pieces {
  Pieces() {
    for (int i = 0; i < 3 * IOV_MAX + 7; ++i) {
      texts.push_back(
          std::string(static_cast<size_t>(i * 37 % 401), static_cast<char>('a' + i % 26)));
    }
    for (const std::string& text : texts) {
      views.push_back(text);
      joined += text;
    }
  }
  std::vector<std::string> texts;
  std::vector<std::string_view> views;
  std::string joined;
};

TEST(FullWriteTest, PiecesAreWrittenInOrderAtTheOffsetOrAtThePosition) {
  const Pieces pieces;
  TempDir dir;
  const std::string path = dir.File("pieces");
  WriteFile(path, "0123456789");
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WritePiecesFully(fd, pieces.views, 4));
  ASSERT_TRUE(WritePiecesFully(fd, {"xy", "", "z"}));  // the offset write left the position at 0
  ASSERT_TRUE(WritePiecesFully(fd, {}));
  close(fd);
  EXPECT_EQ(ReadFile(path), "xyz3" + pieces.joined);
}

// A pipe read a little at a time: every byte of every piece arrives, in order.
TEST(FullWriteTest, PiecesReachAPipeWhole) {
  const Pieces pieces;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  });
  EXPECT_TRUE(WritePiecesFully(ends[1], pieces.views));
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, pieces.joined);
}

void Interrupt(int) {}

// A signal that reaches the writer while the pipe is full ends its call after part of the
// pieces: the next call goes on from the first byte not written, inside a piece.
TEST(FullWriteTest, ACallCutShortIsContinuedFromTheFirstByteNotWritten) {
  const Pieces pieces;
  struct sigaction interrupt = {};
  interrupt.sa_handler = Interrupt;  // no SA_RESTART: the call ends
  struct sigaction old = {};
  ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &old), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pthread_t writer = pthread_self();
  std::string received;
  std::thread reader([&] {
    // Three times: wait until the pipe stops filling, the writer waiting inside its call, and
    // interrupt it; then read everything.
    for (int cut = 0; cut < 3; ++cut) {
      int held = -1;
      for (int was = -2; held != was;) {
        was = held;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ioctl(ends[0], FIONREAD, &held) != 0) break;
      }
      pthread_kill(writer, SIGUSR1);
      char buffer[9999];
      ssize_t n = read(ends[0], buffer, sizeof buffer);
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  });
  EXPECT_TRUE(WritePiecesFully(ends[1], pieces.views));
  close(ends[1]);
  reader.join();
  close(ends[0]);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(received, pieces.joined);
}

// The file-size limit cuts a call short, inside a piece, at the end of one, or past the
// pieces one call takes: the bytes written are the pieces' first, in order, and the write
// then fails.
TEST(FullWriteTest, PiecesCutAtTheFileSizeLimitFail) {
  const Pieces pieces;
  TempDir dir;
  const std::string path = dir.File("limited");
  size_t firstCall = 0;
  for (int i = 0; i < IOV_MAX; ++i) firstCall += pieces.views[static_cast<size_t>(i)].size();
  const size_t pieceEnd = pieces.views[1].size() + pieces.views[2].size();
  for (size_t limit : {size_t{1}, pieceEnd, pieceEnd + 1, firstCall, firstCall + 5000}) {
    SCOPED_TRACE(limit);
    WriteFile(path, "");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit size{limit, limit};
      setrlimit(RLIMIT_FSIZE, &size);
      int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      _exit(fd >= 0 && !WritePiecesFully(fd, pieces.views, 0) && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(path), pieces.joined.substr(0, limit));
  }
}

TEST(FullWriteTest, PiecesFailingAnswerFalse) {
  EXPECT_FALSE(WritePiecesFully(-1, {"x", "y"}));
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(WritePiecesFully(-1, {"x"}, 0));
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace phonedb
