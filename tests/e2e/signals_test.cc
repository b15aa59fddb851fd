// Every signal that ends the program leaves a usable terminal: back in the modes the shell
// had, on the main screen, cursor shown, keypad out of application mode. A stop signal closes
// the store as menu choice 3 does; a fault gives the terminal back and dies by its signal.
// Either way the shell sees 128 + n and the store opens sound afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/store_on_disk.h"
#include "e2e/tmux_session.h"
#include "support/named_case.h"

namespace phonedb::e2e {
namespace {

struct SignalCase : testing::NamedCase {
  int signal;
};

// Every signal whose default action ends a program and that a program can catch, but SIGPIPE
// and SIGXFSZ, which phonedb ignores.
std::vector<SignalCase> EndingSignals() {
  std::vector<SignalCase> cases = {{"Hup", SIGHUP},
                                   {"Int", SIGINT},
                                   {"Quit", SIGQUIT},
                                   {"Term", SIGTERM},
                                   {"Usr1", SIGUSR1},
                                   {"Usr2", SIGUSR2},
                                   {"Alrm", SIGALRM},
                                   {"Vtalrm", SIGVTALRM},
                                   {"Prof", SIGPROF},
                                   {"Xcpu", SIGXCPU},
                                   {"Io", SIGIO},
                                   {"Pwr", SIGPWR},
                                   {"Stkflt", SIGSTKFLT},
                                   {"Rtmin", SIGRTMIN},
                                   {"Rtmax", SIGRTMAX},
                                   // The faults, sent from outside: the same handler as a real one.
                                   {"Segv", SIGSEGV},
                                   {"Bus", SIGBUS},
                                   {"Fpe", SIGFPE},
                                   {"Ill", SIGILL},
                                   {"Abrt", SIGABRT},
                                   {"Trap", SIGTRAP},
                                   {"Sys", SIGSYS}};
  return cases;
}

class EndingSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignalTest, LeavesTheTerminalRestoredAndTheStoreSound) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
  session.Type("sig");
  session.Press({"F2"});
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Written")) << session.Capture().Dump();
  ASSERT_TRUE(session.Settle());

  session.Signal(GetParam().signal);
  ASSERT_EQ(session.WaitForExit(), 128 + GetParam().signal);
  std::string why;
  EXPECT_TRUE(session.TerminalRestored(why)) << why;
  Screen after = session.Capture();
  EXPECT_FALSE(after.Contains("Written")) << after.Dump();
  ExpectStoreSound(session.WorkDir(), {"SIG       "});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::ValuesIn(EndingSignals()),
                         testing::CaseName());

// SIGXFSZ is ignored: a write past the file-size limit fails with EFBIG and ends the program
// as any failing write does, terminal back, the system's message, status 2.
TEST(FileSizeLimitTest, WritePastTheLimitEndsWithTheFileSystemError) {
  SessionOptions options;
  options.program = "/bin/sh";
  // 16 blocks of 512 bytes: less than the first start writes.
  options.arguments = {"-c", "ulimit -f 16 && exec \"$0\"", PHONEDB_BINARY};
  TmuxSession session(options);
  ASSERT_TRUE(session.Start()) << session.Error();
  ASSERT_EQ(session.WaitForExit(), 2) << session.Capture().Dump();
  std::string why;
  EXPECT_TRUE(session.TerminalRestored(why)) << why;
  Screen after = session.Capture();
  // The first file the start-up grows past the limit names itself: the store or its journal.
  EXPECT_TRUE(after.Contains("phonedb: cannot ")) << after.Dump();
  EXPECT_TRUE(after.Contains(": File too large")) << after.Dump();
}

}  // namespace
}  // namespace phonedb::e2e
