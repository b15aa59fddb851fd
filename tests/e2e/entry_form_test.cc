// The entry form in a real terminal: how it looks, typing and correcting values, and leaving
// with F10 by the keys several kinds of terminal send.
#include <gtest/gtest.h>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/named_case.h"

namespace phonedb::e2e {
namespace {

constexpr char kHelpLine[] =
    "F1=R F2=W F3=CLEAR FIELDS F4=PURGE F5=READNEXT F6=RD# F7=TXT O/P F10=MAIN MENU";

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

bool CursorAt(TmuxSession& session, int row, int column) {
  return session.WaitUntil([&](const Screen&) {
    CursorState cursor = session.Cursor();
    return cursor.row == row && cursor.column == column;
  });
}

TEST(EntryFormEndToEndTest, MenuChoiceOneShowsTheForm) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
  Screen screen = session.Capture();
  std::string edge = Repeat("─", 78);
  EXPECT_EQ(screen.Text(1, 1, 80), "┌" + edge + "┐") << screen.Dump();
  EXPECT_EQ(screen.Text(5, 1, 80), "├" + edge + "┤");
  EXPECT_EQ(screen.Text(25, 1, 80), "└" + edge + "┘");
  EXPECT_EQ(screen.Text(12, 1, 1), "│");
  EXPECT_EQ(screen.Text(12, 80, 1), "│");
  EXPECT_EQ(screen.Text(3, 3, 4), "KEY:");
  EXPECT_EQ(screen.Text(6, 3, 10), "LAST NAME:");
  EXPECT_EQ(screen.Text(9, 69, 4), "APT:");
  EXPECT_EQ(screen.Text(21, 3, 5), "MISC:");
  EXPECT_EQ(screen.Text(23, 3, 30), "DATE OF RECORD ENTRY  WEEKDAY:");
  EXPECT_EQ(screen.Text(23, 69, 5), "YEAR:");
  EXPECT_EQ(screen.Text(24, 2, 78), kHelpLine);
  EXPECT_EQ(screen.ColourAt(3, 3), 3);
  EXPECT_EQ(screen.ColourAt(3, 55), 10);
  EXPECT_TRUE(CursorAt(session, 3, 8));
}

TEST(EntryFormEndToEndTest, TypedValuesAreCorrectedAndTheFormEmptiesAfterF10) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
  session.Type("SMITHJ");
  ASSERT_TRUE(session.WaitForTextAt(3, 8, "SMITHJ")) << session.Capture().Dump();
  EXPECT_EQ(session.Capture().Text(3, 55, 10), "          ");  // the first key blanked it
  session.Press({"Down"});
  session.Type("Smiht");
  // Fix the typo: back over "ht", delete nothing at the end, type "th".
  session.Press({"BSpace", "BSpace"});
  session.Type("th");
  session.Press({"Enter"});
  session.Type("Jxohn");
  session.Press({"Home", "Left", "Left", "Left", "Left", "Left"});
  ASSERT_TRUE(CursorAt(session, 6, 53)) << session.Capture().Dump();
  session.Press({"Right", "DC"});
  ASSERT_TRUE(session.WaitForTextAt(6, 53, "John ")) << session.Capture().Dump();
  Screen screen = session.Capture();
  EXPECT_EQ(screen.Text(6, 14, 6), "Smith ");
  EXPECT_EQ(screen.Text(3, 8, 10), "SMITHJ    ");
  EXPECT_EQ(screen.ColourAt(6, 14), 10);
  EXPECT_TRUE(CursorAt(session, 6, 54));

  session.Press({"F10"});
  ASSERT_TRUE(session.WaitForTextAt(16, 29, kMenuPrompt)) << session.Capture().Dump();
  session.Type("1");
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "New record")) << session.Capture().Dump();
  screen = session.Capture();
  EXPECT_EQ(screen.Text(3, 8, 10), "          ");
  EXPECT_EQ(screen.Text(6, 14, 10), "          ");
  EXPECT_EQ(screen.Text(6, 53, 10), "          ");
}

TEST(EntryFormEndToEndTest, CheckMessageRungInWithTheBellStaysLongEnoughToRead) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
  session.Type("K1");
  session.Press(std::vector<std::string>(15, "Down"));
  session.Type("5550123");  // PHONE LINE 1 with seven digits: the write refuses it
  ASSERT_TRUE(session.WaitForTextAt(14, 17, "5550123")) << session.Capture().Dump();
  session.Press({"F2"});
  // The command's outcome replaces the check's message at once; the bell holds it first.
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "PHONE LINE 1 len <> 10")) << session.Capture().Dump();
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Write not successful  ")) << session.Capture().Dump();
  EXPECT_NE(session.Output().find('\a'), std::string::npos);
  EXPECT_TRUE(CursorAt(session, 14, 24));
}

// F10 as the terminal of each kind sends it, and as Esc 0 where the terminal keeps F10.
struct LeaveKey : testing::NamedCase {
  const char* term;
  std::vector<std::string> keys;  // tmux key names, when not raw bytes
  const char* bytes;
};

class LeaveFormTest : public ::testing::TestWithParam<LeaveKey> {};

TEST_P(LeaveFormTest, ReturnsToTheMenu) {
  const LeaveKey& leave = GetParam();
  SessionOptions options;
  options.term = leave.term;
  TmuxSession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
  session.Type("abc");
  ASSERT_TRUE(session.WaitForTextAt(3, 8, "abc")) << session.Capture().Dump();
  if (leave.bytes != nullptr) {
    session.SendBytes(leave.bytes);
  } else {
    session.Press(leave.keys);
  }
  EXPECT_TRUE(session.WaitForTextAt(16, 29, kMenuPrompt)) << session.Capture().Dump();
  session.Type("3");
  EXPECT_EQ(session.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, LeaveFormTest,
                         ::testing::Values(LeaveKey{"XtermF10", "xterm", {"F10"}, nullptr},
                                           LeaveKey{"LinuxConsoleF10", "linux", {}, "\x1b[21~"},
                                           LeaveKey{
                                               "EscapeZero", "xterm", {"Escape", "0"}, nullptr},
                                           LeaveKey{"AltZero", "xterm", {"M-0"}, nullptr}),
                         testing::CaseName());

}  // namespace
}  // namespace phonedb::e2e
