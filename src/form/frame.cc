#include "form/frame.h"

#include <string>

namespace phonedb {

namespace {

void WriteAt(Console& console, int row, int column, const std::string& text) {
  console.Locate(row, column);
  console.Write(text);
}

// A horizontal edge from `left` to `right` with the given end characters.
std::string Edge(char first, int left, int right, char last) {
  return first + std::string(static_cast<size_t>(right - left - 1), kBoxHorizontal) + last;
}

}  // namespace

void DrawBox(Console& console, int top, int left, int bottom, int right) {
  WriteAt(console, top, left, Edge(kBoxTopLeft, left, right, kBoxTopRight));
  for (int row = top + 1; row < bottom; ++row) {
    WriteAt(console, row, left, std::string(1, kBoxVertical));
    WriteAt(console, row, right, std::string(1, kBoxVertical));
  }
  WriteAt(console, bottom, left, Edge(kBoxBottomLeft, left, right, kBoxBottomRight));
}

void DrawSeparator(Console& console, int row, int left, int right) {
  WriteAt(console, row, left, Edge(kBoxBranchRight, left, right, kBoxBranchLeft));
}

}  // namespace phonedb
