/*
 * Fits the 25-row screen model and its sixteen colours to the terminal at hand by calculation
 * alone, calling no curses function and keeping no state.
 */
#include "platform/terminal_view.h"

#include <curses.h>

#include "platform/console.h"

namespace phonedb {

ScreenPlacement PlaceScreen(int lines, int columns) {
  if (columns < kScreenColumns || lines < kScreenRows - 1) return {false, 1};
  return {true, lines >= kScreenRows ? 1 : 2};
}

TerminalStyle StyleOfColour(int colour, int terminalColours) {
  // The console numbers its colours blue-first, curses red-first.
  static constexpr int kCursesBase[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                         COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  int base = kCursesBase[colour & 7];
  bool bright = (colour & 8) != 0;
  if (terminalColours <= 0) return {-1, bright};
  // Light red, 12, has curses base 1: it becomes colour 9 here, but colour 1 with bold on eight
  // colours.
  if (terminalColours >= 16) return {bright ? base + 8 : base, false};
  return {base, bright};
}

}  // namespace phonedb
