// Ctrl+Z under a shell with job control: the program gives the terminal back as it found it
// while it is stopped, and takes it over again, screen and cursor, when it is continued.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"

namespace phonedb::e2e {
namespace {

constexpr char kThinBar[] = "\x1b[3 q";
constexpr char kUsualShape[] = "\x1b[2 q";  // xterm's Se

// bash with job control runs the program; once it has stopped, bash says so and waits for
// the file "resume" before it brings the program back with fg.
SessionOptions UnderJobControl() {
  SessionOptions options;
  options.program = "/bin/bash";
  options.arguments = {"-c",
                       "set -m; \"$0\"; echo STOPPED; "
                       "while [ ! -e resume ]; do sleep 0.01; done; fg >/dev/null",
                       PHONEDB_BINARY};
  return options;
}

TEST(SuspendEndToEndTest, CtrlZGivesTheTerminalBackAndContinuingTakesItAgain) {
  TmuxSession session(UnderJobControl());
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
  session.Type("ab");
  ASSERT_TRUE(session.WaitForTextAt(3, 8, "ab ")) << session.Capture().Dump();
  ASSERT_TRUE(session.WaitForOutput(kThinBar));

  session.Press({"C-z"});
  ASSERT_TRUE(session.WaitForText("STOPPED")) << session.Capture().Dump();
  std::string output = session.Output();
  size_t shaped = output.rfind(kThinBar);
  EXPECT_NE(output.find(kUsualShape, shaped), std::string::npos)
      << "the thin-bar cursor is left to the shell";
  EXPECT_EQ(session.Format("#{alternate_on}"), "0");
  EXPECT_EQ(session.Format("#{cursor_flag}"), "1");
  EXPECT_EQ(session.Format("#{keypad_flag}"), "0");

  size_t beforeResume = session.Output().size();
  std::ofstream(session.File("resume")).put('\n');
  ASSERT_TRUE(session.WaitForTextAt(3, 8, "ab ")) << session.Capture().Dump();
  ASSERT_TRUE(session.WaitUntil([&](const Screen&) {
    return session.Output().find(kThinBar, beforeResume) != std::string::npos;
  })) << "the cursor is not a thin bar again";
  session.Type("c");
  ASSERT_TRUE(session.WaitForTextAt(3, 8, "abc ")) << session.Capture().Dump();
  CursorState cursor = session.Cursor();
  EXPECT_EQ(cursor.row, 3);
  EXPECT_EQ(cursor.column, 11);

  session.Press({"F10"});
  ASSERT_TRUE(session.WaitForTextAt(16, 29, kMenuPrompt)) << session.Capture().Dump();
  session.Type("3");
  EXPECT_EQ(session.WaitForExit(), 0);
}

}  // namespace
}  // namespace phonedb::e2e
