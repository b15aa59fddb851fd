#include "e2e/screen.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace phonedb::e2e {

namespace {

// Applies one SGR sequence's parameters to a foreground colour and boldness.
void ApplySgr(std::string_view parameters, int& foreground, bool& bold) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  values.push_back(any ? value : 0);
  for (size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) {
      foreground = -1;
      bold = false;
    } else if (v == 1) {
      bold = true;
    } else if (v == 22) {
      bold = false;
    } else if (v >= 30 && v <= 37) {
      foreground = v - 30;
    } else if (v == 39) {
      foreground = -1;
    } else if (v >= 90 && v <= 97) {
      foreground = v - 90 + 8;
    } else if (v == 38 || v == 48) {
      // Extended colours: 5;n or 2;r;g;b; only the foreground is kept.
      bool indexed = i + 1 < values.size() && values[i + 1] == 5;
      int colour = indexed && i + 2 < values.size() ? values[i + 2] : -2;
      if (v == 38) foreground = colour;
      i += indexed ? 2 : 4;
    }
  }
}

// A cell drawn in the terminal's line-drawing character set (curses' stand-in where the locale
// cannot show the box characters), as the character it shows.
std::string LineDrawing(char c) {
  static const std::pair<char, const char*> kDrawings[] = {
      {'j', "┘"}, {'k', "┐"}, {'l', "┌"}, {'m', "└"}, {'n', "┼"}, {'q', "─"},
      {'t', "├"}, {'u', "┤"}, {'v', "┴"}, {'w', "┬"}, {'x', "│"}};
  for (const auto& [letter, drawing] : kDrawings) {
    if (letter == c) return drawing;
  }
  return std::string(1, c);
}

size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

Screen Screen::Parse(std::string_view captured, int rows, int columns) {
  Screen screen;
  screen.cells_.assign(rows, std::vector<Cell>(columns));
  int row = 0;
  int column = 0;
  int foreground = -1;
  bool bold = false;
  bool lineDrawing = false;  // capture-pane marks that character set with SO and SI
  size_t i = 0;
  while (i < captured.size() && row < rows) {
    char c = captured[i];
    if (c == '\n') {
      ++row;
      column = 0;
      ++i;
    } else if (c == '\x0e' || c == '\x0f') {
      lineDrawing = c == '\x0e';
      ++i;
    } else if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm') {
        ApplySgr(captured.substr(i + 2, end - i - 2), foreground, bold);
      }
      i = end + 1;
    } else if (c == '\x1b') {
      // Other escapes carry no cell: intermediate bytes, then one final byte.
      size_t end = i + 1;
      while (end < captured.size() && captured[end] >= 0x20 && captured[end] <= 0x2F) ++end;
      i = end + 1;
    } else {
      size_t length = std::min(Utf8Length(static_cast<unsigned char>(c)), captured.size() - i);
      std::string text(captured.substr(i, length));
      if (lineDrawing && length == 1) text = LineDrawing(c);
      if (column < columns) screen.cells_[row][column] = Cell{text, foreground, bold};
      ++column;
      i += length;
    }
  }
  return screen;
}

std::string Screen::Text(int row, int column, int length) const {
  if (row < 1 || row > Rows()) return "";
  const std::vector<Cell>& cells = cells_[row - 1];
  int last = length < 0 ? static_cast<int>(cells.size()) : column + length - 1;
  std::string text;
  for (int c = std::max(column, 1); c <= last && c <= static_cast<int>(cells.size()); ++c) {
    text += cells[c - 1].text;
  }
  return text;
}

std::string Screen::Row(int row) const {
  std::string text = Text(row, 1);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool Screen::Contains(std::string_view text) const {
  for (int row = 1; row <= Rows(); ++row) {
    if (Text(row, 1).find(text) != std::string::npos) return true;
  }
  return false;
}

int Screen::ColourAt(int row, int column) const {
  // ANSI numbers its colours red-first, the console blue-first.
  static constexpr int kConsoleOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (row < 1 || row > Rows() || column < 1 || column > static_cast<int>(cells_[0].size())) {
    return -2;
  }
  const Cell& cell = cells_[row - 1][column - 1];
  if (cell.foreground == -1) return -1;
  if (cell.foreground < 0 || cell.foreground > 15) return -2;
  int bright = cell.foreground >= 8 || cell.bold ? 8 : 0;
  return kConsoleOfAnsi[cell.foreground & 7] + bright;
}

std::string Screen::Dump() const {
  std::string text = "screen:\n";
  for (int row = 1; row <= Rows(); ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    text += number + Row(row) + "\n";
  }
  return text;
}

}  // namespace phonedb::e2e
