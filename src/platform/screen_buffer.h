// The 25x80 screen model: every cell holds a code page 437 byte and a colour. It implements
// the whole console, so tests can read the screen back and the terminal only renders it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"

namespace phonedb {

struct ScreenCell {
  uint8_t character = ' ';
  uint8_t colour = 7;
};

class ScreenBuffer : public Console {
 public:
  ScreenBuffer();

  void Clear() override;
  void Locate(int row, int column) override;
  void SetColour(int colour) override;
  int Colour() const override { return colour_; }
  void Write(std::string_view text) override;
  void NewLine() override;
  void NextZone() override;
  void Bell() override { ++bellCount_; }
  void ShowCursor(bool visible, bool thinBar) override;
  int CursorRow() const override { return row_; }
  int CursorColumn() const override { return column_; }

  const ScreenCell& Cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  // The characters of a row from a column on, `length` of them (to the row's end when -1).
  std::string Text(int row, int column = 1, int length = -1) const;
  // A row with its trailing blanks removed.
  std::string TrimmedRow(int row) const;
  int BellCount() const { return bellCount_; }
  bool CursorVisible() const { return cursorVisible_; }
  bool CursorThinBar() const { return cursorThinBar_; }
  // Counts every change of cells, cursor or colour; the terminal repaints when it moves.
  uint64_t Version() const { return version_; }

 private:
  void ScrollUp();

  std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> cells_;
  int row_ = 1;
  int column_ = 1;
  int colour_ = 7;
  int bellCount_ = 0;
  bool cursorVisible_ = true;
  bool cursorThinBar_ = false;
  bool pendingWrap_ = false;  // column 80 written last; the next character wraps
  uint64_t version_ = 0;
};

}  // namespace phonedb
