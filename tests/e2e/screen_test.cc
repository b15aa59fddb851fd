#include "e2e/screen.h"

#include <gtest/gtest.h>

namespace phonedb::e2e {
namespace {

TEST(ScreenTest, ReadsTextIntoCellsOfTheGivenSize) {
  Screen screen = Screen::Parse("ab\xC3\xA9z toolong\nsecond\n\nfourth", 3, 8);
  ASSERT_EQ(screen.Rows(), 3);
  EXPECT_EQ(screen.Text(1, 1), "ab\xC3\xA9z too");  // a UTF-8 character is one cell
  EXPECT_EQ(screen.Text(1, 3, 2), "\xC3\xA9z");
  EXPECT_EQ(screen.Row(2), "second");
  EXPECT_EQ(screen.Text(2, 7), "  ");
  EXPECT_EQ(screen.Row(3), "") << "rows past the pane's height are not kept";
  EXPECT_EQ(screen.Text(4, 1), "");
  EXPECT_EQ(screen.Text(1, 7, 5), "oo");
  EXPECT_TRUE(screen.Contains("cond"));
  EXPECT_FALSE(screen.Contains("fourth"));
}

TEST(ScreenTest, ReadsColoursBackIntoConsoleNumbers) {
  Screen screen = Screen::Parse(
      "a\x1b[36mb\x1b[1;32mc\x1b[0md\x1b[94me\x1b[39mf\x1b[38;5;4mg\x1b[38;5;200mh"
      "\x1b[38;2;1;2;3mi\x1b[22;31mj",
      1, 10);
  EXPECT_EQ(screen.Text(1, 1), "abcdefghij") << "escapes take no cell";
  const int expected[] = {-1, 3, 10, -1, 9, -1, 1, -2, -2, 4};
  for (int column = 1; column <= 10; ++column) {
    EXPECT_EQ(screen.ColourAt(1, column), expected[column - 1]) << "column " << column;
  }
  EXPECT_EQ(screen.ColourAt(2, 1), -2) << "off the screen";
}

TEST(ScreenTest, ShowsTheLineDrawingSetAsBoxCharactersAndSkipsOtherEscapes) {
  Screen screen = Screen::Parse(
      "\x0elqk\x0fq\x1b(Bx\x1b"
      "7y",
      1, 6);
  EXPECT_EQ(screen.Text(1, 1), "┌─┐qxy");
}

TEST(ScreenTest, DumpNumbersEveryRow) {
  EXPECT_EQ(Screen::Parse("one\ntwo  ", 2, 5).Dump(), "screen:\n 1|one\n 2|two\n");
}

}  // namespace
}  // namespace phonedb::e2e
