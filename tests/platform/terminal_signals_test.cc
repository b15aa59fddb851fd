#include "platform/terminal_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace phonedb {
namespace {

// Catches the stop signals and SIGTSTP for one test and gives them back their previous
// handling.
class TerminalSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    caught_ = StopSignals();
    caught_.push_back(SIGTSTP);
    saved_.resize(caught_.size());
    for (size_t i = 0; i < caught_.size(); ++i) sigaction(caught_[i], nullptr, &saved_[i]);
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
    for (size_t i = 0; i < caught_.size(); ++i) sigaction(caught_[i], &saved_[i], nullptr);
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void CloseWriter() {
    close(fds_[1]);
    fds_[1] = -1;
  }

  std::vector<int> caught_;
  std::vector<struct sigaction> saved_;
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

TEST_F(TerminalSignalsTest, EveryStopSignalDuringTheWaitEndsIt) {
  for (int signal : StopSignals()) {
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

TEST_F(TerminalSignalsTest, SignalsIgnoredAtTheStartStayIgnored) {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  for (int signal : {SIGTSTP, SIGINT, SIGQUIT}) sigaction(signal, &ignored, nullptr);
  CatchStopSignals();
  for (int signal : {SIGTSTP, SIGINT, SIGQUIT}) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << signal;
  }
  struct sigaction term {};
  sigaction(SIGTERM, nullptr, &term);
  EXPECT_NE(term.sa_handler, SIG_IGN);
  EXPECT_NE(term.sa_handler, SIG_DFL);
}

TEST_F(TerminalSignalsTest, StopSignalsAreTheEndingOnesButFaultsAndWriteSignals) {
  const std::vector<int>& stops = StopSignals();
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                     SIGPROF, SIGRTMIN, SIGRTMAX}) {
    EXPECT_NE(std::find(stops.begin(), stops.end(), signal), stops.end()) << signal;
  }
  for (int signal : {SIGPIPE, SIGXFSZ, SIGSEGV, SIGABRT, SIGKILL, SIGCHLD, SIGWINCH, SIGTSTP}) {
    EXPECT_EQ(std::find(stops.begin(), stops.end(), signal), stops.end()) << signal;
  }
}

// Under a file-size limit of 1024 bytes, a write of 2048 bytes and then another; ends with
// status 7 when the second failed with EFBIG.
[[noreturn]] void WriteBeyondTheLimit() {
  IgnoreWriteSignals();
  struct rlimit limit {};
  limit.rlim_cur = 1024;
  limit.rlim_max = 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  char path[] = "/tmp/phonedb-fsize-XXXXXX";
  int fd = mkstemp(path);
  unlink(path);
  std::string bytes(2048, 'x');
  ssize_t written = write(fd, bytes.data(), bytes.size());  // the first 1024 fit
  errno = 0;
  written = write(fd, bytes.data(), bytes.size());
  std::_Exit(written < 0 && errno == EFBIG ? 7 : 8);
}

TEST(WriteSignalsDeathTest, AWriteBeyondTheFileSizeLimitFailsWithEfbig) {
  EXPECT_EXIT(WriteBeyondTheLimit(), ::testing::ExitedWithCode(7), "");
}

TEST(TerminalSignalsDeathTest, EndBySignalEndsByThatSignal) {
  EXPECT_EXIT(EndBySignal(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace phonedb
