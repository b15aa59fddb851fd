// The text console the program writes to: 25 rows by 80 columns, rows and columns counted
// from 1, one foreground colour at a time on black. Text is code page 437 bytes.
#pragma once

#include <string>
#include <string_view>

namespace phonedb {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

class Console {
 public:
  virtual ~Console() = default;

  // Blanks every cell (in the current colour) and puts the cursor at row 1, column 1.
  virtual void Clear() = 0;
  // Moves the cursor; row 1..25, column 1..80 (values outside are clamped).
  virtual void Locate(int row, int column) = 0;
  virtual void SetColour(int colour) = 0;
  virtual int Colour() const = 0;
  // Writes bytes at the cursor and moves it on. After a character written into column 80 the
  // cursor stays there, and the next character goes to column 1 of the next row; on row 25 it
  // first scrolls the screen up. So writing the last cell of the screen never scrolls, and a
  // line end right after a full row does not leave an empty row.
  virtual void Write(std::string_view text) = 0;
  // Line end: the cursor goes to column 1 of the next row; on row 25 the screen scrolls up.
  virtual void NewLine() = 0;
  // Moves the cursor to the start of the next 14-column print zone (columns 1, 15, 29, 43,
  // 57, 71); past column 71 that is the start of the next row.
  virtual void NextZone() = 0;
  // Sounds the bell; the screen is up to date on the terminal when it rings.
  virtual void Bell() = 0;
  // Shows or hides the cursor; a visible cursor may take a thin-bar shape where the
  // terminal can show one.
  virtual void ShowCursor(bool visible, bool thinBar) = 0;
  virtual int CursorRow() const = 0;
  virtual int CursorColumn() const = 0;

  void WriteLine(std::string_view text) {
    Write(text);
    NewLine();
  }
  // The console's number form: a minus sign or a blank, the digits, one blank.
  void WriteNumber(long value);
  // Items separated by print zones, the last one followed by a line end.
  void WriteZoned(std::initializer_list<std::string> items);
};

// The console's number form of a value, as WriteNumber writes it.
std::string ConsoleNumber(long value);

}  // namespace phonedb
