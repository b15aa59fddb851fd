#include "platform/fatal_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace phonedb {
namespace {

// A pseudo-terminal the fault is to give back: the program's side (slave) with its modes as
// found, and the terminal's side (master), where what the program writes arrives.
class FatalSignalsDeathTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(tcgetattr(slave_, &found_), 0);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  // What the terminal's side has received, without waiting.
  std::string Received() {
    fcntl(master_, F_SETFL, O_NONBLOCK);
    std::string bytes;
    char buffer[256];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  }

  int master_ = -1;
  int slave_ = -1;
  struct termios found_ {};
};

constexpr char kReset[] = "\x1b[0m\x1b[?25h\x1b[?1l\x1b[?1049l";

TEST_P(FatalSignalsDeathTest, ArmedFaultRestoresTheTerminalAndDiesByItsSignal) {
  int signal = GetParam();
  EXPECT_EXIT(
      {
        CatchFatalSignals();
        ArmFatalRestore(slave_, kReset, found_);
        struct termios raw = found_;
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        raise(signal);
        std::_Exit(0);  // not reached
      },
      ::testing::KilledBySignal(signal), "");
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, found_.c_lflag);
  EXPECT_EQ(after.c_iflag, found_.c_iflag);
  EXPECT_EQ(after.c_oflag, found_.c_oflag);
  EXPECT_NE(Received().find(kReset), std::string::npos);
}

TEST_P(FatalSignalsDeathTest, DisarmedFaultLeavesTheTerminalAlone) {
  int signal = GetParam();
  EXPECT_EXIT(
      {
        CatchFatalSignals();
        ArmFatalRestore(slave_, kReset, found_);
        DisarmFatalRestore();
        raise(signal);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(signal), "");
  EXPECT_EQ(Received().find(kReset), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, FatalSignalsDeathTest, ::testing::ValuesIn(FatalSignals()),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

TEST(FatalSignalsDeathTest, RealFaultStillEndsByItsSignal) {
  EXPECT_EXIT(
      {
        CatchFatalSignals();
        // A page that may not be touched: a fault the sanitizers do not stop first.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
}  // namespace phonedb
