#include "platform/screen_buffer.h"

#include <gtest/gtest.h>

namespace phonedb {
namespace {

TEST(ScreenBufferTest, PositionedWriteMovesCursorAndKeepsColour) {
  ScreenBuffer screen;
  screen.SetColour(10);
  screen.Locate(3, 55);
  screen.Write("Written");
  EXPECT_EQ(screen.Text(3, 55, 7), "Written");
  EXPECT_EQ(screen.Cell(3, 55).colour, 10);
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 62);
}

TEST(ScreenBufferTest, TextReachingColumn80WrapsToNextRow) {
  ScreenBuffer screen;
  screen.Locate(4, 79);
  screen.Write("abc");
  EXPECT_EQ(screen.Text(4, 79), "ab");
  EXPECT_EQ(screen.Text(5, 1, 1), "c");
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(ScreenBufferTest, LineEndAfterAFullRowGoesToTheNextRowOnly) {
  ScreenBuffer screen;
  screen.Locate(4, 1);
  screen.WriteLine(std::string(80, 'x'));
  screen.Write("y");
  EXPECT_EQ(screen.Text(4), std::string(80, 'x'));
  EXPECT_EQ(screen.Text(5, 1, 1), "y");
}

TEST(ScreenBufferTest, WritingRow25Column80DoesNotScroll) {
  ScreenBuffer screen;
  screen.Locate(1, 1);
  screen.Write("top");
  screen.Locate(25, 80);
  screen.Write("\xD9");
  EXPECT_EQ(screen.Text(1, 1, 3), "top");
  EXPECT_EQ(screen.Text(25, 80), "\xD9");
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(ScreenBufferTest, TextRunningOnPastTheLastCellScrolls) {
  ScreenBuffer screen;
  screen.Locate(25, 79);
  screen.Write("abc");
  EXPECT_EQ(screen.Text(24, 79), "ab");
  EXPECT_EQ(screen.Text(25, 1, 1), "c");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(ScreenBufferTest, LineEndOnRow25ScrollsUp) {
  ScreenBuffer screen;
  screen.Locate(1, 1);
  screen.Write("first");
  screen.Locate(2, 1);
  screen.Write("second");
  screen.Locate(25, 1);
  screen.WriteLine("last");
  EXPECT_EQ(screen.TrimmedRow(1), "second");
  EXPECT_EQ(screen.TrimmedRow(24), "last");
  EXPECT_EQ(screen.TrimmedRow(25), "");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenBufferTest, PrintZonesAreFourteenColumnsWide) {
  ScreenBuffer screen;
  screen.WriteZoned({"failure in blt", "a", "bb", "c", "d", "e", "f"});
  // "failure in blt" fills zone 1 exactly, so the next item starts in the zone after.
  EXPECT_EQ(screen.Text(1, 29, 1), "a");
  EXPECT_EQ(screen.Text(1, 43, 2), "bb");
  EXPECT_EQ(screen.Text(1, 57, 1), "c");
  EXPECT_EQ(screen.Text(1, 71, 1), "d");
  EXPECT_EQ(screen.Text(2, 1, 1), "e");
  EXPECT_EQ(screen.Text(2, 15, 1), "f");
  EXPECT_EQ(screen.CursorRow(), 3);
}

TEST(ScreenBufferTest, NumbersTakeSignOrBlankAndTrailingBlank) {
  EXPECT_EQ(ConsoleNumber(2048), " 2048 ");
  EXPECT_EQ(ConsoleNumber(-1), "-1 ");
  EXPECT_EQ(ConsoleNumber(0), " 0 ");
  ScreenBuffer screen;
  screen.Write("wrong blocksize");
  screen.WriteNumber(2048);
  screen.Write("not");
  screen.WriteNumber(1024);
  EXPECT_EQ(screen.Text(1, 1, 30), "wrong blocksize 2048 not 1024 ");
}

TEST(ScreenBufferTest, ClearBlanksInCurrentColourAndHomesCursor) {
  ScreenBuffer screen;
  screen.Locate(10, 10);
  screen.Write("x");
  screen.Bell();
  screen.SetColour(3);
  screen.Clear();
  EXPECT_EQ(screen.TrimmedRow(10), "");
  EXPECT_EQ(screen.Cell(10, 10).colour, 3);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.BellCount(), 1);
}

}  // namespace
}  // namespace phonedb
