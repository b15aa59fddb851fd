#include "editor/entry_editor.h"

#include <string>

#include "editor/entry_commands.h"
#include "editor/field_editing.h"
#include "editor/key_table.h"
#include "entry/text_rules.h"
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

bool IsLive(const ScreenSession& screen, EditorKey key) {
  return screen.entries.config.softKeyLive[static_cast<size_t>(FunctionKeyNumber(key))];
}

void OpenEditor(ScreenSession& screen) {
  screen.editor = EditorState{};
  DrawEntryForm(screen);
  EnterField(screen, screen.entries.config.firstEditableField);
  ShowAllFields(screen);
}

// The preset key replaces value 0, fitted to the key's width, and is read at once.
void LoadPresetKey(ScreenSession& screen) {
  screen.entry[0] = FitToWidth(screen.entries.config.presetKey, screen.entries.fields[0].width);
  ShowField(screen, 0);
  ClearStatusLine(screen);
  ReadCommand(screen);
}

// F10: every value, the key included, is blanked; nothing is stored.
void Leave(ScreenSession& screen) {
  screen.editor.leaving = true;
  screen.entry = BlankEntry(screen.entries.fields);
}

void RunFunctionKey(ScreenSession& screen, EditorKey key) {
  if (!IsLive(screen, key)) return;
  int n = FunctionKeyNumber(key);
  if (n == 10) {
    Leave(screen);
  } else if (EditorCommand command = FunctionKeyCommand(n)) {
    command(screen);
  }
}

void HandleKey(ScreenSession& screen, EditorKey key) {
  if (key.length == 1 && key.code == kBackspace) {
    Backspace(screen);
  } else if (key.length == 1 && key.code == kEnter) {
    MoveToNextField(screen);
  } else if (key.length == 2 && key.code == scan::kDelete) {
    DeleteCharacter(screen);
  } else if (key.length == 1 && IsTextByte(static_cast<uint8_t>(key.code))) {
    TypeCharacter(screen, static_cast<char>(key.code));
  } else if (IsCommandKey(key)) {
    RunFunctionKey(screen, key);
  } else if (key.length == 2 && key.code == scan::kUp) {
    MoveUp(screen);
  } else if (key.length == 2 && key.code == scan::kDown) {
    MoveDown(screen);
  } else if (key.length == 2 && key.code == scan::kLeft) {
    MoveLeft(screen);
  } else if (key.length == 2 && key.code == scan::kRight) {
    MoveRight(screen);
  }
}

// A command's message stays on the status line until the next key arrives, of any kind;
// "New record" is blanked by the first key because the opening counts as F1.
void BlankMessageOfLastCommand(ScreenSession& screen, EditorKey last) {
  if (!IsCommandKey(last) || !IsLive(screen, last)) return;
  ClearStatusLine(screen);
  ReturnToEditorCursor(screen);
}

// Waits for one key and handles it; `last`, the key handled before, becomes this one.
void RunPass(ScreenSession& screen, EditorKey& last) {
  ReturnToEditorCursor(screen);
  EditorKey key = DecodeKey(screen.keyboard.WaitKey());
  BlankMessageOfLastCommand(screen, last);
  last = key;
  HandleKey(screen, key);
}

}  // namespace

void RunEntryEditor(ScreenSession& screen) {
  OpenEditor(screen);
  EditorState& editor = screen.editor;
  EditorKey lastKey{2, scan::kF1};  // the opening counts as F1
  while (!editor.leaving) {
    if (editor.firstPass && screen.entries.config.presetKeyOn) {
      editor.firstPass = false;
      LoadPresetKey(screen);
    } else {
      RunPass(screen, lastKey);
    }
  }
  screen.console.SetColour(screen.entries.config.normalColour);
}

}  // namespace phonedb
