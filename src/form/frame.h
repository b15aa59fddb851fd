// Frames on the screen, in code page 437's single-line box characters: the entry form's and
// the main menu's.
#pragma once

#include "platform/console.h"

namespace phonedb {

inline constexpr char kBoxTopLeft = '\xDA';
inline constexpr char kBoxTopRight = '\xBF';
inline constexpr char kBoxBottomLeft = '\xC0';
inline constexpr char kBoxBottomRight = '\xD9';
inline constexpr char kBoxHorizontal = '\xC4';
inline constexpr char kBoxVertical = '\xB3';
inline constexpr char kBoxBranchRight = '\xC3';  // a vertical edge with a branch to the right
inline constexpr char kBoxBranchLeft = '\xB4';

// Draws the frame whose corners are at (top, left) and (bottom, right), 1 <= top < bottom and
// 1 <= left < right, over what is there; the inside is left alone. A frame may reach row 25,
// column 80: writing there does not scroll the console. The cursor is left after the bottom
// right corner.
void DrawBox(Console& console, int top, int left, int bottom, int right);

// Draws a horizontal separator across the frame of DrawBox on `row`, the ends branching off
// its vertical edges.
void DrawSeparator(Console& console, int row, int left, int right);

}  // namespace phonedb
