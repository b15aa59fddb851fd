/*
 * Keeps a screen of character cells in memory and moves a cursor over it as text is written. Rows
 * and columns count from 1 for callers and are shifted by one for the array. A character in the
 * last column leaves a wrap pending, which the next character carries out and Clear, Locate and
 * NewLine cancel. Write and NewLine call ScrollUp when the cursor would leave the bottom row.
 */
#include "platform/screen_buffer.h"

#include <algorithm>

namespace phonedb {

ScreenBuffer::ScreenBuffer() {
  Clear();
}

void ScreenBuffer::Clear() {
  for (auto& row : cells_) row.fill(ScreenCell{' ', static_cast<uint8_t>(colour_)});
  row_ = 1;
  column_ = 1;
  pendingWrap_ = false;
  ++version_;
}

void ScreenBuffer::Locate(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column, 1, kScreenColumns);
  pendingWrap_ = false;
  ++version_;
}

void ScreenBuffer::SetColour(int colour) {
  colour_ = colour & 15;
}

void ScreenBuffer::Write(std::string_view text) {
  for (char c : text) {
    if (pendingWrap_) {
      // Column 80 was written last: the next character goes to the next row, on row 25
      // after scrolling the screen up.
      if (row_ < kScreenRows) {
        ++row_;
      } else {
        ScrollUp();
      }
      column_ = 1;
      pendingWrap_ = false;
    }
    cells_[row_ - 1][column_ - 1] =
        ScreenCell{static_cast<uint8_t>(c), static_cast<uint8_t>(colour_)};
    if (column_ < kScreenColumns) {
      ++column_;
    } else {
      pendingWrap_ = true;
    }
  }
  ++version_;
}

void ScreenBuffer::NewLine() {
  pendingWrap_ = false;
  column_ = 1;
  if (row_ < kScreenRows) {
    ++row_;
  } else {
    ScrollUp();
  }
  ++version_;
}

void ScreenBuffer::NextZone() {
  // Zones start at columns 1, 15, 29, 43, 57 and 71: from column 20, 19 / 14 is 1, which gives 29.
  // From 71 on the result is 85, so a new line begins.
  int next = ((column_ - 1) / 14 + 1) * 14 + 1;
  if (next > 71) {
    NewLine();
  } else {
    column_ = next;
    ++version_;
  }
}

void ScreenBuffer::ShowCursor(bool visible, bool thinBar) {
  cursorVisible_ = visible;
  cursorThinBar_ = thinBar;
  ++version_;
}

void ScreenBuffer::ScrollUp() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(ScreenCell{' ', static_cast<uint8_t>(colour_)});
}

std::string ScreenBuffer::Text(int row, int column, int length) const {
  std::string out;
  const auto& cells = cells_[row - 1];
  int last = length < 0 ? kScreenColumns : std::min(kScreenColumns, column + length - 1);
  for (int c = column; c <= last; ++c) out.push_back(static_cast<char>(cells[c - 1].character));
  return out;
}

std::string ScreenBuffer::TrimmedRow(int row) const {
  std::string text = Text(row);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace phonedb
