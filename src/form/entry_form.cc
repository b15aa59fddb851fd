#include "form/entry_form.h"

#include <algorithm>
#include <utility>

#include "form/frame.h"

namespace phonedb {

namespace {

constexpr int kSeparatorRow = 5;
constexpr int kHelpRow = 24;

void WriteAt(Console& console, int row, int column, std::string_view text) {
  console.Locate(row, column);
  console.Write(text);
}

void DrawFrame(Console& console) {
  DrawBox(console, 1, 1, kScreenRows, kScreenColumns);
  DrawSeparator(console, kSeparatorRow, 1, kScreenColumns);
}

void DrawCaptions(ScreenSession& screen) {
  for (int field = 0; field <= screen.entries.config.lastField; ++field) {
    const FieldDef& def = screen.entries.fields[field];
    WriteAt(screen.console, def.captionRow, def.captionColumn, def.caption + ":");
  }
}

// Centred on row 24; a line too long for the row is cut at its end rather than running
// into the bottom edge.
void DrawHelpLine(ScreenSession& screen) {
  std::string_view help = screen.entries.config.helpLine;
  int spare = kScreenColumns - static_cast<int>(help.size());
  int column = std::max(1, (spare >= 0 ? spare / 2 : (spare - 1) / 2) + 1);
  WriteAt(screen.console, kHelpRow, column, help.substr(0, kScreenColumns - column + 1));
}

// The characters first..first + count - 1 (1-based) of `value`, fewer where it ends first.
std::string_view Piece(std::string_view value, int first, int count) {
  size_t start = static_cast<size_t>(first - 1);
  if (start >= value.size()) return {};
  return value.substr(start, static_cast<size_t>(count));
}

}  // namespace

void DrawEntryForm(ScreenSession& screen) {
  Console& console = screen.console;
  console.Clear();
  DrawFrame(console);
  DrawCaptions(screen);
  DrawHelpLine(screen);
  if (screen.entries.config.presetKeyOn) return;
  console.SetColour(screen.entries.config.highlightColour);
  WriteAt(console, kStatusRow, kStatusColumn, "New record");
}

void ShowField(ScreenSession& screen, int field) {
  const FieldDef& def = screen.entries.fields[field];
  const std::string& value = screen.entry[field];
  int lineLength = kScreenColumns - def.valueColumn;
  for (int p = 1, k = 0; p <= def.width; p += lineLength, ++k) {
    int count = std::min(lineLength, def.width - p + 1);
    WriteAt(screen.console, def.valueRow + k, def.valueColumn, Piece(value, p, count));
  }
}

void ShowKey(ScreenSession& screen) {
  ShowField(screen, 0);
  ReturnToEditorCursor(screen);
}

void ShowAllFields(ScreenSession& screen) {
  for (int field = 0; field <= screen.entries.config.lastField; ++field) ShowField(screen, field);
  ReturnToEditorCursor(screen);
}

void ReportStatus(ScreenSession& screen, std::string_view text) {
  ClearStatusLine(screen);
  ShowStatus(screen, text);
  ReturnToEditorCursor(screen);
}

void ReturnToEditorCursor(ScreenSession& screen) {
  screen.console.Locate(screen.editor.cursorRow, screen.editor.cursorColumn);
}

void ClearStatusLine(ScreenSession& screen) {
  WriteAt(screen.console, kStatusRow, kStatusColumn, std::string(kStatusWidth, ' '));
  screen.console.Locate(kStatusRow, kStatusColumn);
}

void ShowStatus(ScreenSession& screen, std::string_view text) {
  WriteAt(screen.console, kStatusRow, kStatusColumn, text.substr(0, kStatusWidth));
}

void ClearEntryFields(ScreenSession& screen) {
  std::string key = std::move(screen.entry[0]);
  screen.entry = BlankEntry(screen.entries.fields);
  screen.entry[0] = std::move(key);
}

}  // namespace phonedb
