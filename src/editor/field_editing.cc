#include "editor/field_editing.h"

#include <algorithm>

#include "entry/text_rules.h"
#include "form/entry_form.h"

namespace phonedb {

namespace {

size_t Index(int position) {
  return static_cast<size_t>(position - 1);
}

const FieldDef& CurrentDef(const ScreenSession& screen) {
  return screen.entries.fields[screen.editor.currentField];
}

// Replaces the current value with `edit` applied to it, shows it and places the cursor.
template <typename Edit>
void EditCurrentValue(ScreenSession& screen, Edit edit) {
  EditorState& editor = screen.editor;
  std::string& value = screen.entry[editor.currentField];
  value = edit(value, CurrentDef(screen).width, editor.position);
  ShowField(screen, editor.currentField);
}

}  // namespace

std::string InsertCharacter(const std::string& value, int width, int position, char c) {
  std::string result = FitToWidth(value, width);
  if (position < 1 || position > width) return result;
  result.insert(Index(position), 1, c);
  result.pop_back();
  return result;
}

std::string RemoveCharacterBefore(const std::string& value, int width, int position) {
  std::string result = FitToWidth(value, width);
  if (position <= 1 || position > width + 1) return result;
  result.erase(Index(position - 1), 1);
  result.push_back(' ');
  return result;
}

std::string RemoveCharacterAt(const std::string& value, int width, int position) {
  std::string result = FitToWidth(value, width);
  if (position < 1 || position > width) return result;
  result.erase(Index(position), 1);
  result.push_back(' ');
  return result;
}

void PlaceEditorCursor(ScreenSession& screen) {
  EditorState& editor = screen.editor;
  const FieldDef& def = CurrentDef(screen);
  editor.cursorRow = def.valueRow;
  editor.cursorColumn = def.valueColumn + editor.position - 1;
  while (editor.cursorColumn >= kScreenColumns) {
    editor.cursorColumn -= editor.lineLength;
    ++editor.cursorRow;
  }
  screen.console.Locate(editor.cursorRow, editor.cursorColumn);
}

void EnterField(ScreenSession& screen, int field) {
  EditorState& editor = screen.editor;
  editor.currentField = field;
  editor.position = 1;
  editor.lineLength = kScreenColumns - screen.entries.fields[field].valueColumn;
  PlaceEditorCursor(screen);
}

void MoveUp(ScreenSession& screen) {
  const AppConfig& config = screen.entries.config;
  int field = screen.editor.currentField;
  field = field > config.firstEditableField ? field - 1 : config.firstEditableField;
  EnterField(screen, std::min(field, config.lastField));
}

void MoveDown(ScreenSession& screen) {
  const AppConfig& config = screen.entries.config;
  int field = screen.editor.currentField;
  field = field < config.lastField ? field + 1 : config.lastField;
  EnterField(screen, std::max(field, config.firstEditableField));
}

void MoveLeft(ScreenSession& screen) {
  EditorState& editor = screen.editor;
  int width = CurrentDef(screen).width;
  editor.position = std::max(1, editor.position - 1);
  if (editor.position > width) editor.position = width + 1;
  PlaceEditorCursor(screen);
}

void MoveRight(ScreenSession& screen) {
  EditorState& editor = screen.editor;
  int width = CurrentDef(screen).width;
  editor.position = editor.position <= width ? editor.position + 1 : width + 1;
  editor.position = std::max(1, editor.position);
  PlaceEditorCursor(screen);
}

void MoveToNextField(ScreenSession& screen) {
  int lastField = screen.entries.config.lastField;
  int field = screen.editor.currentField;
  if (lastField > 0) {
    ++field;
    if (field > lastField) field = 1;
  }
  EnterField(screen, field);
}

void TypeCharacter(ScreenSession& screen, char c) {
  EditCurrentValue(screen, [c](const std::string& value, int width, int position) {
    return InsertCharacter(value, width, position, c);
  });
  EditorState& editor = screen.editor;
  int width = CurrentDef(screen).width;
  editor.position = editor.position <= width ? editor.position + 1 : width + 1;
  PlaceEditorCursor(screen);
}

void Backspace(ScreenSession& screen) {
  EditCurrentValue(screen, RemoveCharacterBefore);
  EditorState& editor = screen.editor;
  if (editor.position > 1) --editor.position;
  PlaceEditorCursor(screen);
}

void DeleteCharacter(ScreenSession& screen) {
  EditCurrentValue(screen, RemoveCharacterAt);
  PlaceEditorCursor(screen);
}

}  // namespace phonedb
