// A whole program around a screen model for editor tests: the configuration is read from a
// table of items, and a keyboard hands out scripted keys while it records what each key
// found on arrival (screen, entry, editor state), so tests can look at every step.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/program.h"
#include "editor/entry_editor.h"
#include "platform/screen_buffer.h"
#include "record/configuration_table.h"
#include "shell/application.h"
#include "support/fakes.h"
#include "support/program_fixture.h"

namespace phonedb::testing {

using Keys = std::vector<std::string>;

inline const std::string kUp = ExtendedKey(scan::kUp);
inline const std::string kDown = ExtendedKey(scan::kDown);
inline const std::string kLeft = ExtendedKey(scan::kLeft);
inline const std::string kRight = ExtendedKey(scan::kRight);
inline const std::string kDelete = ExtendedKey(scan::kDelete);
inline const std::string kHome = ExtendedKey(scan::kHome);
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\b";
inline const std::string kEscape = "\x1B";

// `n` times the same key.
inline Keys Times(int n, const std::string& key) {
  return Keys(static_cast<size_t>(n), key);
}
// Each character of `text` as its own key.
inline Keys Typed(const std::string& text) {
  Keys keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}
// The pieces one after the other.
inline Keys Seq(std::initializer_list<Keys> pieces) {
  Keys keys;
  for (const Keys& piece : pieces) keys.insert(keys.end(), piece.begin(), piece.end());
  return keys;
}

// The shipped table with the preset-key option switched on and `key` as the preset key.
inline std::vector<std::string> PresetKeyItems(const std::string& key) {
  std::vector<std::string> items = ShippedConfigurationItems();
  items[3] = "1";
  items.insert(items.begin() + 4, key);
  return items;
}

// What a key found when it was asked for: the result of everything before it.
struct Moment {
  EditorState editor;
  EntryFields entry;
  std::array<std::string, kScreenRows> rows;
  int cursorRow = 0;
  int cursorColumn = 0;

  std::string Status() const { return rows[2].substr(54, 25); }
};

// Hands out the scripted keys; `beforeKey(i)` runs when key i is asked for, after the
// moment is recorded. Once the script is used up it answers F10 and "3" in turn, which
// leave the editor and the menu; a program that keeps asking after that is stuck.
class RecordingKeyboard : public Keyboard {
 public:
  std::string WaitKey() override {
    size_t index = moments.size();
    moments.push_back(Record());
    if (beforeKey) beforeKey(index);
    if (!keys.empty()) {
      std::string key = keys.front();
      keys.erase(keys.begin());
      return key;
    }
    if (++exhausted > 1000) {
      std::fprintf(stderr, "program keeps asking for keys after the script ended\n");
      std::abort();
    }
    return exhausted % 2 == 1 ? FunctionKey(10) : "3";
  }

  Moment Record() const {
    Moment moment{program->editor, program->entry, {}, screen->CursorRow(), screen->CursorColumn()};
    for (int row = 1; row <= kScreenRows; ++row) moment.rows[row - 1] = screen->Text(row);
    return moment;
  }

  const Program* program = nullptr;
  const ScreenBuffer* screen = nullptr;
  Keys keys;
  std::vector<Moment> moments;
  std::function<void(size_t)> beforeKey;
  int exhausted = 0;
};

class EditorFixture {
 public:
  explicit EditorFixture(const std::vector<std::string>& items = ShippedConfigurationItems())
      : program({screen, keyboard, printer, clock, directory.path()}) {
    keyboard.program = &program;
    keyboard.screen = &screen;
    LoadConfiguration(program, items);
    EXPECT_EQ(OpenSession(program), 0);
    program.menuKey = "1";
  }

  // Runs the editor from the menu's colour on `keys` and then F10. Answers the moments of
  // this run: element i is what key i found, the last one what F10 found.
  std::vector<Moment> Run(const Keys& keys) {
    keyboard.moments.clear();
    keyboard.keys = keys;
    keyboard.keys.push_back(FunctionKey(10));
    screen.SetColour(program.config.normalColour);
    RunEntryEditor(program);
    return keyboard.moments;
  }

  // The value of `field` as it stands on `rows`, read piece by piece along its wrapping.
  std::string ValueOnScreen(const Moment& moment, int field) const {
    const FieldDef& def = program.fields[field];
    int lineLength = kScreenColumns - def.valueColumn;
    std::string value;
    for (int p = 1, k = 0; p <= def.width; p += lineLength, ++k) {
      int count = std::min(lineLength, def.width - p + 1);
      value += moment.rows[def.valueRow + k - 1].substr(def.valueColumn - 1, count);
    }
    return value;
  }

  TempDir directory;
  ScreenBuffer screen;
  RecordingKeyboard keyboard;
  MemoryPrinter printer;
  FixedClock clock;
  Program program;
};

}  // namespace phonedb::testing
