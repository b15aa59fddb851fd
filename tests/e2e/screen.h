// A terminal's screen as tmux's capture-pane gives it, read into rows and cells: the text the
// end-to-end tests look for, where it stands and in which colour.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phonedb::e2e {

// One captured screen: rows and columns from 1, each cell its character as UTF-8 and its
// foreground colour.
class Screen {
 public:
  // From capture-pane -p -e output of a pane of `rows` x `columns`.
  static Screen Parse(std::string_view captured, int rows, int columns);

  int Rows() const { return static_cast<int>(cells_.size()); }
  // `length` cells from (row, column), to the row's end when -1; cells off the screen read
  // as nothing.
  std::string Text(int row, int column, int length = -1) const;
  // A whole row without its trailing blanks.
  std::string Row(int row) const;
  bool Contains(std::string_view text) const;
  // The console colour (0..15) the cell's foreground shows: ANSI colours and bold on them
  // are read back into console numbers (cyan is 3, bright green 10). -1 for the terminal's
  // default colour, -2 for a colour outside the sixteen.
  int ColourAt(int row, int column) const;
  // Every row, numbered, for failure messages.
  std::string Dump() const;

 private:
  struct Cell {
    std::string text = " ";
    int foreground = -1;  // ANSI 0..255; -1 default, -2 direct colour
    bool bold = false;
  };
  std::vector<std::vector<Cell>> cells_;
};

}  // namespace phonedb::e2e
