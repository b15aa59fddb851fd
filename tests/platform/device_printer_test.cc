#include "platform/device_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/terminal_signals.h"
#include "support/fakes.h"

namespace phonedb {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(DevicePrinterTest, CarriageReturnsGoOutWithLineFeeds) {
  TempDir dir;
  std::string device = dir.File("lp");
  WriteFile(device, "");
  DevicePrinter printer(device);
  printer.Open();
  EXPECT_TRUE(printer.Send("KEY = ABC\r"));
  EXPECT_TRUE(printer.Send("\r\x0C"));
  // Written at once: the device has it before the run ends.
  EXPECT_EQ(ReadFile(device), "KEY = ABC\r\n\r\n\x0C");
  printer.Close();
  printer.Open();
  EXPECT_TRUE(printer.Send("x\ry"));
  printer.Close();
  EXPECT_EQ(ReadFile(device), "KEY = ABC\r\n\r\n\x0Cx\r\ny");
}

TEST(DevicePrinterTest, DeviceThatDoesNotOpenFailsEverySend) {
  TempDir dir;
  DevicePrinter printer(dir.File("absent"));
  EXPECT_FALSE(printer.Send("before the run"));
  printer.Open();
  EXPECT_FALSE(printer.Send("text\r"));
  EXPECT_FALSE(printer.Send(""));
  printer.Close();
  EXPECT_FALSE(FileExists(dir.File("absent")));
}

TEST(DevicePrinterTest, FailedWriteFailsTheSend) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  DevicePrinter printer("/dev/full");
  printer.Open();
  EXPECT_FALSE(printer.Send("paper out\r"));
}

class PipePrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0); }
  TempDir dir_;
  std::string fifo_ = dir_.File("fifo");
};

TEST_F(PipePrinterTest, PipeWithoutReaderFailsAtOnce) {
  DevicePrinter printer(fifo_);
  printer.Open();  // must not wait for a reader
  EXPECT_FALSE(printer.Send("nobody listens\r"));
}

TEST_F(PipePrinterTest, PipeWhoseReaderHasGoneFailsTheSendWithoutEndingTheProgram) {
  int reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  DevicePrinter printer(fifo_);
  printer.Open();
  ASSERT_TRUE(printer.Send("first\r"));
  char received[16] = {};
  EXPECT_EQ(read(reader, received, sizeof received), 7);
  EXPECT_STREQ(received, "first\r\n");
  close(reader);
  EXPECT_FALSE(printer.Send("second\r"));
  EXPECT_FALSE(printer.Send("third\r"));
}

TEST_F(PipePrinterTest, StopSignalEndsASendThePrinterHoldsUp) {
  // A reader that takes nothing: the pipe fills and the write waits, as for a printer that
  // is off line.
  int reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP};
  struct sigaction saved[4] = {};
  for (int i = 0; i < 4; ++i) sigaction(kCaught[i], nullptr, &saved[i]);
  CatchStopSignals();
  NoteStopSignal(0);
  DevicePrinter printer(fifo_);
  printer.Open();

  std::atomic<bool> returned = false;
  pthread_t sender = pthread_self();
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(sender, SIGTERM);
    // Should the send go on waiting, the pipe is emptied so the test still ends.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    char sink[4096];
    while (!returned) {
      if (std::chrono::steady_clock::now() > deadline && read(reader, sink, sizeof sink) > 0) {
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  bool sent = printer.Send(std::string(1 << 20, 'x'));
  returned = true;
  other.join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(PendingStopSignal(), SIGTERM);

  NoteStopSignal(0);
  for (int i = 0; i < 4; ++i) sigaction(kCaught[i], &saved[i], nullptr);
  close(reader);
}

}  // namespace
}  // namespace phonedb
