#include "platform/terminal_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace phonedb {
namespace {

// Catches the stop signals for one test and gives them back their previous handling.
class TerminalSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
    CatchStopSignals();
    NoteStopSignal(0);
    ASSERT_EQ(pipe(fds_), 0);
  }
  void TearDown() override {
    NoteStopSignal(0);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void CloseWriter() {
    close(fds_[1]);
    fds_[1] = -1;
  }

  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[3];
  int fds_[2] = {-1, -1};
};

TEST_F(TerminalSignalsTest, WaitEndsWhenInputArrives) {
  ASSERT_EQ(write(fds_[1], "k", 1), 1);
  EXPECT_EQ(WaitForInput(fds_[0]), InputWait::kReady);
  EXPECT_EQ(PendingStopSignal(), 0);
}

TEST_F(TerminalSignalsTest, StopNotedBeforeTheWaitIsNotMissed) {
  NoteStopSignal(SIGTERM);
  EXPECT_EQ(WaitForInput(fds_[0]), InputWait::kStopped);
  EXPECT_EQ(PendingStopSignal(), SIGTERM);
}

TEST_F(TerminalSignalsTest, ClosedInputIsAHangUp) {
  CloseWriter();
  EXPECT_EQ(WaitForInput(fds_[0]), InputWait::kHangUp);
}

TEST_F(TerminalSignalsTest, SignalDuringTheWaitEndsIt) {
  for (int signal : kSignals) {
    NoteStopSignal(0);
    pthread_t waiter = pthread_self();
    std::thread sender([waiter, signal] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      pthread_kill(waiter, signal);
    });
    InputWait result = WaitForInput(fds_[0]);
    sender.join();
    EXPECT_EQ(result, InputWait::kStopped) << signal;
    EXPECT_EQ(PendingStopSignal(), signal);
  }
}

TEST(TerminalSignalsDeathTest, EndBySignalEndsByThatSignal) {
  EXPECT_EXIT(EndBySignal(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace phonedb
