#include "editor/entry_editor.h"

#include <string>

#include "core/text_rules.h"
#include "editor/entry_commands.h"
#include "editor/field_editing.h"
#include "editor/key_table.h"
#include "form/entry_form.h"
#include "platform/cp437.h"

namespace phonedb {

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;

// A key as the editor sees it: its length (1 for an ordinary key, 2 for the zero character
// and a scan code) and its code, the value of its last character. An empty text (length 0)
// means nothing.
struct EditorKey {
  int length = 0;
  int code = 0;
};

EditorKey DecodeKey(const std::string& key) {
  if (key.empty()) return {};
  return {static_cast<int>(key.size()), static_cast<unsigned char>(key.back())};
}

// F1..F8 and F10 are the function keys the editor acts on; F9 never does anything.
bool IsCommandKey(EditorKey key) {
  return key.length == 2 &&
         ((key.code >= scan::kF1 && key.code <= scan::kF1 + 7) || key.code == scan::kF10);
}

int FunctionKeyNumber(EditorKey key) {
  return key.code - scan::kF1 + 1;
}

bool IsLive(const Program& program, EditorKey key) {
  return program.config.softKeyLive[static_cast<size_t>(FunctionKeyNumber(key))];
}

void OpenEditor(Program& program) {
  program.editor = EditorState{};
  DrawEntryForm(program);
  EnterField(program, program.config.firstEditableField);
  ShowAllFields(program);
}

// The preset key replaces value 0, fitted to the key's width, and is read at once.
void LoadPresetKey(Program& program) {
  program.entry[0] = FitToWidth(program.config.presetKey, program.fields[0].width);
  ShowField(program, 0);
  ClearStatusLine(program);
  ReadCommand(program);
}

// F10: every value, the key included, is blanked; nothing is stored.
void Leave(Program& program) {
  program.editor.leaving = true;
  program.entry = BlankEntry(program.fields);
}

void RunFunctionKey(Program& program, EditorKey key) {
  if (!IsLive(program, key)) return;
  int n = FunctionKeyNumber(key);
  if (n == 10) {
    Leave(program);
  } else if (EditorCommand command = FunctionKeyCommand(n)) {
    command(program);
  }
}

void HandleKey(Program& program, EditorKey key) {
  if (key.length == 1 && key.code == kBackspace) {
    Backspace(program);
  } else if (key.length == 1 && key.code == kEnter) {
    MoveToNextField(program);
  } else if (key.length == 2 && key.code == scan::kDelete) {
    DeleteCharacter(program);
  } else if (key.length == 1 && IsTextByte(static_cast<uint8_t>(key.code))) {
    TypeCharacter(program, static_cast<char>(key.code));
  } else if (IsCommandKey(key)) {
    RunFunctionKey(program, key);
  } else if (key.length == 2 && key.code == scan::kUp) {
    MoveUp(program);
  } else if (key.length == 2 && key.code == scan::kDown) {
    MoveDown(program);
  } else if (key.length == 2 && key.code == scan::kLeft) {
    MoveLeft(program);
  } else if (key.length == 2 && key.code == scan::kRight) {
    MoveRight(program);
  }
}

// A command's message stays on the status line until the next key arrives, of any kind;
// "New record" is blanked by the first key because the opening counts as F1.
void BlankMessageOfLastCommand(Program& program, EditorKey last) {
  if (!IsCommandKey(last) || !IsLive(program, last)) return;
  ClearStatusLine(program);
  ReturnToEditorCursor(program);
}

// Waits for one key and handles it; `last`, the key handled before, becomes this one.
void RunPass(Program& program, EditorKey& last) {
  ReturnToEditorCursor(program);
  EditorKey key = DecodeKey(program.keyboard.WaitKey());
  BlankMessageOfLastCommand(program, last);
  last = key;
  HandleKey(program, key);
}

}  // namespace

void RunEntryEditor(Program& program) {
  OpenEditor(program);
  EditorState& editor = program.editor;
  EditorKey lastKey{2, scan::kF1};  // the opening counts as F1
  while (!editor.leaving) {
    if (editor.firstPass && program.config.presetKeyOption == 1) {
      editor.firstPass = false;
      LoadPresetKey(program);
    } else {
      RunPass(program, lastKey);
    }
  }
  program.console.SetColour(program.config.normalColour);
}

}  // namespace phonedb
