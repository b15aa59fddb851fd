#include "platform/terminal_view.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace phonedb {
namespace {

TEST(TerminalViewTest, ScreenGoesTopLeftAndLosesRowOneOnTwentyFourLines) {
  struct Case {
    int lines, columns;
    bool fits;
    int firstRow;
  };
  const Case cases[] = {{25, 80, true, 1},  {50, 132, true, 1}, {24, 80, true, 2},
                        {24, 200, true, 2}, {23, 80, false, 1}, {25, 79, false, 1},
                        {0, 0, false, 1}};
  for (const Case& c : cases) {
    ScreenPlacement placement = PlaceScreen(c.lines, c.columns);
    EXPECT_EQ(placement.fits, c.fits) << c.lines << "x" << c.columns;
    if (c.fits) {
      EXPECT_EQ(placement.firstRow, c.firstRow) << c.lines << "x" << c.columns;
    }
  }
}

TEST(TerminalViewTest, ConsoleColoursMapToCursesColours) {
  const int expected[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (int colour = 0; colour < 8; ++colour) {
    EXPECT_EQ(StyleOfColour(colour, 8), (TerminalStyle{expected[colour], false})) << colour;
    EXPECT_EQ(StyleOfColour(colour + 8, 8), (TerminalStyle{expected[colour], true})) << colour;
    EXPECT_EQ(StyleOfColour(colour + 8, 256), (TerminalStyle{expected[colour] + 8, false}))
        << colour;
  }
}

TEST(TerminalViewTest, MenuAndHighlightColours) {
  EXPECT_EQ(StyleOfColour(3, 8), (TerminalStyle{COLOR_CYAN, false}));
  EXPECT_EQ(StyleOfColour(10, 8), (TerminalStyle{COLOR_GREEN, true}));
  EXPECT_EQ(StyleOfColour(10, 16), (TerminalStyle{COLOR_GREEN + 8, false}));
  EXPECT_EQ(StyleOfColour(7, 16), (TerminalStyle{COLOR_WHITE, false}));
}

TEST(TerminalViewTest, WithoutColourOnlyBrightnessRemains) {
  EXPECT_EQ(StyleOfColour(3, 0), (TerminalStyle{-1, false}));
  EXPECT_EQ(StyleOfColour(10, 0), (TerminalStyle{-1, true}));
  EXPECT_EQ(StyleOfColour(7, 0), (TerminalStyle{-1, false}));
}

}  // namespace
}  // namespace phonedb
