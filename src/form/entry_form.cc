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

void DrawCaptions(Program& program) {
  for (int field = 0; field <= program.config.lastField; ++field) {
    const FieldDef& def = program.fields[field];
    WriteAt(program.console, def.captionRow, def.captionColumn, def.caption + ":");
  }
}

// Centred on row 24; a line too long for the row is cut at its end rather than running
// into the bottom edge.
void DrawHelpLine(Program& program) {
  std::string_view help = program.config.helpLine;
  int spare = kScreenColumns - static_cast<int>(help.size());
  int column = std::max(1, (spare >= 0 ? spare / 2 : (spare - 1) / 2) + 1);
  WriteAt(program.console, kHelpRow, column, help.substr(0, kScreenColumns - column + 1));
}

// The characters first..first + count - 1 (1-based) of `value`, fewer where it ends first.
std::string_view Piece(std::string_view value, int first, int count) {
  size_t start = static_cast<size_t>(first - 1);
  if (start >= value.size()) return {};
  return value.substr(start, static_cast<size_t>(count));
}

}  // namespace

void DrawEntryForm(Program& program) {
  Console& console = program.console;
  console.Clear();
  DrawFrame(console);
  DrawCaptions(program);
  DrawHelpLine(program);
  if (program.config.presetKeyOption == 1) return;
  console.SetColour(program.config.highlightColour);
  WriteAt(console, kStatusRow, kStatusColumn, "New record");
}

void ShowField(Program& program, int field) {
  const FieldDef& def = program.fields[field];
  const std::string& value = program.entry[field];
  int lineLength = kScreenColumns - def.valueColumn;
  for (int p = 1, k = 0; p <= def.width; p += lineLength, ++k) {
    int count = std::min(lineLength, def.width - p + 1);
    WriteAt(program.console, def.valueRow + k, def.valueColumn, Piece(value, p, count));
  }
}

void ShowAllFields(Program& program) {
  for (int field = 0; field <= program.config.lastField; ++field) ShowField(program, field);
  ReturnToEditorCursor(program);
}

void ReportStatus(Program& program, std::string_view text) {
  ClearStatusLine(program);
  ShowStatus(program, text);
  ReturnToEditorCursor(program);
}

void ReturnToEditorCursor(Program& program) {
  program.console.Locate(program.editor.cursorRow, program.editor.cursorColumn);
}

void ClearStatusLine(Program& program) {
  WriteAt(program.console, kStatusRow, kStatusColumn, std::string(kStatusWidth, ' '));
  program.console.Locate(kStatusRow, kStatusColumn);
}

void ShowStatus(Program& program, std::string_view text) {
  WriteAt(program.console, kStatusRow, kStatusColumn, text.substr(0, kStatusWidth));
}

void ClearEntryFields(Program& program) {
  std::string key = std::move(program.entry[0]);
  program.entry = BlankEntry(program.fields);
  program.entry[0] = std::move(key);
}

}  // namespace phonedb
