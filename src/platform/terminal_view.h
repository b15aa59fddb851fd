// How the 25x80 screen model is placed and coloured on a terminal of a given size and colour
// count.
#pragma once

namespace phonedb {

// Where the model goes on a terminal of `lines` x `columns`: always at the top left. A
// terminal of 80x25 or more shows all of it; one of exactly 24 lines shows screen rows 2..25
// (only the top edge of a frame is lost); a smaller one cannot show the screen.
struct ScreenPlacement {
  bool fits = false;
  int firstRow = 1;  // the screen row on the terminal's first line
};
ScreenPlacement PlaceScreen(int lines, int columns);

// Terminal colours to draw a console colour with: `colour` is a curses colour number, or -1
// for the terminal's own colour; `bold` brightens it where the terminal has no bright
// colours of its own.
struct TerminalStyle {
  int colour = -1;
  bool bold = false;
  bool operator==(const TerminalStyle&) const = default;
};

// The style of console colour 0..15 (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8..15 their bright forms) on a terminal of `terminalColours`
// colours: 16 or more have the bright colours as 8..15; 8 give them with bold; 0 means no
// colour at all (none available, or NO_COLOR), where bright colours are still bold so
// highlighted text stands out.
TerminalStyle StyleOfColour(int colour, int terminalColours);

}  // namespace phonedb
