#include "editor/field_editing.h"

#include <algorithm>

#include "core/text_rules.h"
#include "form/entry_form.h"

namespace phonedb {

namespace {

size_t Index(int position) {
  return static_cast<size_t>(position - 1);
}

const FieldDef& CurrentDef(const Program& program) {
  return program.fields[program.editor.currentField];
}

// Replaces the current value with `edit` applied to it, shows it and places the cursor.
template <typename Edit>
void EditCurrentValue(Program& program, Edit edit) {
  EditorState& editor = program.editor;
  std::string& value = program.entry[editor.currentField];
  value = edit(value, CurrentDef(program).width, editor.position);
  ShowField(program, editor.currentField);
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

void PlaceEditorCursor(Program& program) {
  EditorState& editor = program.editor;
  const FieldDef& def = CurrentDef(program);
  editor.cursorRow = def.valueRow;
  editor.cursorColumn = def.valueColumn + editor.position - 1;
  while (editor.cursorColumn >= kScreenColumns) {
    editor.cursorColumn -= editor.lineLength;
    ++editor.cursorRow;
  }
  program.console.Locate(editor.cursorRow, editor.cursorColumn);
}

void EnterField(Program& program, int field) {
  EditorState& editor = program.editor;
  editor.currentField = field;
  editor.position = 1;
  editor.lineLength = kScreenColumns - program.fields[field].valueColumn;
  PlaceEditorCursor(program);
}

void MoveUp(Program& program) {
  const AppConfig& config = program.config;
  int field = program.editor.currentField;
  field = field > config.firstEditableField ? field - 1 : config.firstEditableField;
  EnterField(program, std::min(field, config.lastField));
}

void MoveDown(Program& program) {
  const AppConfig& config = program.config;
  int field = program.editor.currentField;
  field = field < config.lastField ? field + 1 : config.lastField;
  EnterField(program, std::max(field, config.firstEditableField));
}

void MoveLeft(Program& program) {
  EditorState& editor = program.editor;
  int width = CurrentDef(program).width;
  editor.position = std::max(1, editor.position - 1);
  if (editor.position > width) editor.position = width + 1;
  PlaceEditorCursor(program);
}

void MoveRight(Program& program) {
  EditorState& editor = program.editor;
  int width = CurrentDef(program).width;
  editor.position = editor.position <= width ? editor.position + 1 : width + 1;
  editor.position = std::max(1, editor.position);
  PlaceEditorCursor(program);
}

void MoveToNextField(Program& program) {
  int lastField = program.config.lastField;
  int field = program.editor.currentField;
  if (lastField > 0) {
    ++field;
    if (field > lastField) field = 1;
  }
  EnterField(program, field);
}

void TypeCharacter(Program& program, char c) {
  EditCurrentValue(program, [c](const std::string& value, int width, int position) {
    return InsertCharacter(value, width, position, c);
  });
  EditorState& editor = program.editor;
  int width = CurrentDef(program).width;
  editor.position = editor.position <= width ? editor.position + 1 : width + 1;
  PlaceEditorCursor(program);
}

void Backspace(Program& program) {
  EditCurrentValue(program, RemoveCharacterBefore);
  EditorState& editor = program.editor;
  if (editor.position > 1) --editor.position;
  PlaceEditorCursor(program);
}

void DeleteCharacter(Program& program) {
  EditCurrentValue(program, RemoveCharacterAt);
  PlaceEditorCursor(program);
}

}  // namespace phonedb
