#include "platform/terminal_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace phonedb {
namespace {

// Catches the stop signals and SIGTSTP for one test and gives them back their previous
// handling.
class TerminalSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) sigaction(kCaught[i], nullptr, &saved_[i]);
    struct sigaction caught {};
    caught.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &caught, nullptr);  // as a shell with job control starts the program
    CatchStopSignals();
    NoteStopSignal(0);
    TakeSuspendRequest();
    ASSERT_EQ(pipe(fds_), 0);
  }
  void TearDown() override {
    NoteStopSignal(0);
    TakeSuspendRequest();
    for (int i = 0; i < 4; ++i) sigaction(kCaught[i], &saved_[i], nullptr);
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void CloseWriter() {
    close(fds_[1]);
    fds_[1] = -1;
  }

  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  static constexpr int kCaught[4] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP};
  struct sigaction saved_[4];
  int fds_[2] = {-1, -1};
};

// Signals `signal` to this thread once the wait has begun, and answers how the wait ended.
InputWait WaitWhileSignalled(int fd, int signal) {
  pthread_t waiter = pthread_self();
  std::thread sender([waiter, signal] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pthread_kill(waiter, signal);
  });
  InputWait result = WaitForInput(fd);
  sender.join();
  return result;
}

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
    EXPECT_EQ(WaitWhileSignalled(fds_[0], signal), InputWait::kStopped) << signal;
    EXPECT_EQ(PendingStopSignal(), signal);
  }
}

TEST_F(TerminalSignalsTest, CtrlZEndsTheWaitAsASuspendRequestTakenOnce) {
  EXPECT_EQ(WaitWhileSignalled(fds_[0], SIGTSTP), InputWait::kSuspend);
  EXPECT_EQ(PendingStopSignal(), 0);
  EXPECT_TRUE(TakeSuspendRequest());
  EXPECT_FALSE(TakeSuspendRequest());

  NoteSuspendRequest();  // noted before the wait: not missed
  EXPECT_EQ(WaitForInput(fds_[0]), InputWait::kSuspend);
  NoteStopSignal(SIGHUP);  // a stop goes first
  EXPECT_EQ(WaitForInput(fds_[0]), InputWait::kStopped);
}

TEST_F(TerminalSignalsTest, IgnoredCtrlZStaysIgnored) {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigaction(SIGTSTP, &ignored, nullptr);
  CatchStopSignals();
  struct sigaction now {};
  sigaction(SIGTSTP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST(TerminalSignalsDeathTest, EndBySignalEndsByThatSignal) {
  EXPECT_EXIT(EndBySignal(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace phonedb
