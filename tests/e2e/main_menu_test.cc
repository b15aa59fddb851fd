// The real program in a real terminal, up to its main menu and back out: what the menu looks
// like on terminals of several kinds and sizes, which keys it ignores, and how the terminal
// is left when the program ends, by "3" or by a signal.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/named_case.h"

namespace phonedb::e2e {
namespace {

constexpr int kCyan = 3;

struct Placed {
  int row;
  int column;
  std::string text;
};

// The menu screen; `shift` rows are lost at the top of a short terminal.
std::vector<Placed> MenuTexts() {
  std::string horizontal;
  for (int i = 0; i < 26; ++i) horizontal += "─";
  std::vector<Placed> texts = {{4, 33, "DATABASE MANAGER"},     {6, 34, "PHONE DATABASE"},
                               {8, 27, "┌" + horizontal + "┐"}, {10, 29, "1. MAKE/EDIT ENTRIES"},
                               {12, 29, "2. PRINT ENTRIES"},    {14, 29, "3. EXIT"},
                               {16, 29, kMenuPrompt},           {18, 27, "└" + horizontal + "┘"}};
  for (int row = 9; row <= 17; ++row) {
    texts.push_back({row, 27, "│"});
    texts.push_back({row, 54, "│"});
  }
  return texts;
}

// Cells of a UTF-8 text (every character here takes one cell).
int CellCount(const std::string& text) {
  int count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

void ExpectMenu(const Screen& screen, int shift = 0, bool coloured = true) {
  for (const Placed& placed : MenuTexts()) {
    int row = placed.row - shift;
    if (row < 1) continue;
    int cells = CellCount(placed.text);
    EXPECT_EQ(screen.Text(row, placed.column, cells), placed.text) << "row " << placed.row << "\n"
                                                                   << screen.Dump();
    for (int column = placed.column; column < placed.column + cells; ++column) {
      if (screen.Text(row, column, 1) == " ") continue;
      EXPECT_EQ(screen.ColourAt(row, column), coloured ? kCyan : -1)
          << "row " << placed.row << ", column " << column;
    }
  }
}

SessionOptions WithTerm(const std::string& term) {
  SessionOptions options;
  options.term = term;
  return options;
}

class MenuOnTerminalTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuOnTerminalTest, ShowsFrameAndTextsInCyanWithTheCursorAfterThePrompt) {
  TmuxSession session(WithTerm(GetParam()));
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(session));
  ExpectMenu(session.Capture());
  ASSERT_TRUE(session.WaitUntil([&](const Screen&) {
    CursorState cursor = session.Cursor();
    return cursor.row == 16 && cursor.column == 51 && cursor.visible;
  })) << session.Cursor().row
      << "," << session.Cursor().column;
}

TEST_P(MenuOnTerminalTest, KeysThatAreNoChoiceChangeNothing) {
  TmuxSession session(WithTerm(GetParam()));
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(session));
  ASSERT_TRUE(session.Settle());
  std::string before = session.Capture().Dump();

  session.Type("04 9");
  // Function keys, arrows and editing keys as tmux sends them, Home and End among them as
  // ESC [1~ and ESC [4~, which xterm's description does not list.
  session.Press({"F1", "F3", "F10", "Up", "Left", "Home", "End", "DC", "IC", "PPage", "NPage"});
  // The Esc-digit and Alt+digit forms of F3 and F1: their digits must not choose.
  session.Press({"Escape", "3"});
  session.Press({"M-3"});
  session.Press({"M-1"});
  // The Linux console's F3, xterm's Ctrl+Right, and sequences no terminal description has.
  session.SendBytes("\x1b[[C");
  session.SendBytes("\x1b[1;5C");
  session.SendBytes("\x1b[33~\x1b[3;3~\x1b[?1;2c");
  session.Press({"C-\\"});  // not a quit that would leave the terminal unrestored
  session.Press({"Escape"});
  ASSERT_TRUE(session.Settle());

  EXPECT_TRUE(session.Running());
  Screen after = session.Capture();
  EXPECT_EQ(after.Dump(), before);
  ExpectMenu(after);
  CursorState cursor = session.Cursor();
  EXPECT_EQ(cursor.row, 16);
  EXPECT_EQ(cursor.column, 51);

  session.Type("3");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST_P(MenuOnTerminalTest, ThreeEndsTheProgramAndRestoresTheTerminal) {
  TmuxSession session(WithTerm(GetParam()));
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(session));
  session.Type("3");
  ASSERT_EQ(session.WaitForExit(), 0);
  std::string why;
  EXPECT_TRUE(session.TerminalRestored(why)) << why;
  Screen screen = session.Capture();
  EXPECT_FALSE(screen.Contains("DATABASE MANAGER")) << screen.Dump();
  EXPECT_FALSE(screen.Contains("INITIALIZING")) << screen.Dump();
}

INSTANTIATE_TEST_SUITE_P(Terminals, MenuOnTerminalTest,
                         ::testing::Values("xterm", "xterm-256color", "linux"),
                         testing::CaseName());

TEST(MenuScreenTest, TwentyFourLinesShowRowsTwoToTwentyFive) {
  SessionOptions options;
  options.rows = 24;
  TmuxSession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(session, 1));
  ExpectMenu(session.Capture(), 1);
  CursorState cursor = session.Cursor();
  EXPECT_EQ(cursor.row, 15);
  EXPECT_EQ(cursor.column, 51);
}

TEST(MenuScreenTest, SmallTerminalAsksForTheSizeAndTheMenuFollowsResizes) {
  SessionOptions options;
  options.columns = 70;
  options.rows = 20;
  TmuxSession session(options);
  ASSERT_TRUE(session.Start()) << session.Error();
  ASSERT_TRUE(session.WaitForText("80x25")) << session.Capture().Dump();
  EXPECT_FALSE(session.Capture().Contains("DATABASE"));
  // Keys typed while the screen cannot be seen are dropped, "3" too.
  session.Type("3");
  ASSERT_TRUE(session.Settle());
  EXPECT_TRUE(session.Running());

  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitForTextAt(16, 29, kMenuPrompt)) << session.Capture().Dump();
  ExpectMenu(session.Capture());
  EXPECT_FALSE(session.Capture().Contains("80x25"));

  session.Resize(120, 40);  // larger: still at the top left
  ASSERT_TRUE(session.Settle());
  ExpectMenu(session.Capture());

  session.Resize(80, 24);
  ASSERT_TRUE(session.WaitForTextAt(15, 29, kMenuPrompt)) << session.Capture().Dump();
  ExpectMenu(session.Capture(), 1);

  session.Type("3");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(MenuScreenTest, NoColorLeavesTheTerminalsOwnColours) {
  SessionOptions options;
  options.environment["NO_COLOR"] = "1";
  TmuxSession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(session));
  ExpectMenu(session.Capture(), 0, false);
}

TEST(MenuScreenTest, CursorIsAThinBarWhereTheTerminalCanShapeIt) {
  TmuxSession session;  // xterm's description can set the cursor's shape
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(session));
  const std::string thinBar = "\x1b[3 q";
  ASSERT_TRUE(session.WaitForOutput(thinBar)) << session.Output();
  session.Type("3");
  ASSERT_EQ(session.WaitForExit(), 0);
  std::string output = session.Output();
  // Given back in the terminal's usual shape at the end.
  EXPECT_NE(output.find("\x1b[2 q", output.rfind(thinBar)), std::string::npos);

  TmuxSession linux(WithTerm("linux"));  // the Linux console's cannot: no shape is sent
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(linux));
  linux.Type("3");
  ASSERT_EQ(linux.WaitForExit(), 0);
  std::string linuxOutput = linux.Output();
  for (size_t at = linuxOutput.find(" q"); at != std::string::npos;
       at = linuxOutput.find(" q", at + 1)) {
    EXPECT_FALSE(at >= 3 && linuxOutput.compare(at - 3, 2, "\x1b[") == 0)
        << "cursor shape sequence at " << at;
  }
}

TEST(MenuScreenTest, TerminalThatCannotShowTheScreenIsRefusedWithTheReason) {
  for (const char* term : {"nosuchterminal", "dumb"}) {
    TmuxSession session(WithTerm(term));
    ASSERT_TRUE(session.Start()) << session.Error();
    EXPECT_EQ(session.WaitForExit(), 1) << term;
    Screen screen = session.Capture();
    EXPECT_TRUE(screen.Contains(std::string("phonedb: ")) &&
                screen.Contains(std::string("terminal type \"") + term + "\""))
        << screen.Dump();
    std::string why;
    EXPECT_TRUE(session.TerminalRestored(why)) << term << ": " << why;
  }
}

struct StopCase : testing::NamedCase {
  int signal;          // sent to the program; 0: Ctrl+C typed
  int expectedStatus;  // as the shell reports an end by that signal
};

class StopSignalTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignalTest, EndsAtTheMenuWithTheTerminalRestored) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(session));
  if (GetParam().signal == 0) {
    session.Press({"C-c"});
  } else {
    session.Signal(GetParam().signal);
  }
  ASSERT_EQ(session.WaitForExit(), GetParam().expectedStatus);
  std::string why;
  EXPECT_TRUE(session.TerminalRestored(why)) << why;
  EXPECT_FALSE(session.Capture().Contains("DATABASE MANAGER")) << session.Capture().Dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopCase{"Term", SIGTERM, 128 + SIGTERM},
                                           StopCase{"HangUp", SIGHUP, 128 + SIGHUP},
                                           StopCase{"Interrupt", SIGINT, 128 + SIGINT},
                                           StopCase{"CtrlC", 0, 128 + SIGINT}),
                         testing::CaseName());

}  // namespace
}  // namespace phonedb::e2e
