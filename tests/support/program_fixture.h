// The whole program of the unit and component tests: a Program around a screen model, a
// scripted keyboard, an in-memory printer and a fixed date, in a fresh temporary directory,
// with the shipped configuration read. Every time the program asks for a key, the fixture
// records what it found (a Moment), so tests can look at every step.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "entry/configuration_table.h"
#include "platform/screen_buffer.h"
#include "shell/program.h"
#include "support/fakes.h"
#include "support/scripted_keyboard.h"

namespace phonedb::testing {

// Reads a whole configuration table into the program, as start-up does, and blanks the
// entry; a table that cannot be read fails the test.
void LoadConfiguration(Program& program, const std::vector<std::string>& items);

// The shipped table with the preset-key option switched on and `key` as the preset key.
std::vector<std::string> PresetKeyItems(const std::string& key);

// What a key found when it was asked for: the result of everything before it.
struct Moment {
  EditorState editor;
  EntryFields entry;
  std::array<std::string, kScreenRows> rows;
  int cursorRow = 0;
  int cursorColumn = 0;

  // The status line, columns 55 to 79 of row 3.
  std::string Status() const { return rows[2].substr(54, 25); }
};

class ProgramFixture {
 public:
  // A program as start-up finds it: no table read, the screen as the console leaves it.
  struct Unconfigured {};
  explicit ProgramFixture(Unconfigured);
  // `items`: the configuration table, read in; the shipped one by default. The screen is
  // then in the table's normal colour.
  explicit ProgramFixture(const std::vector<std::string>& items = ShippedConfigurationItems());
  ProgramFixture(const ProgramFixture&) = delete;
  ProgramFixture& operator=(const ProgramFixture&) = delete;

  // Opens (creates) the store and defines the entries' table as start-up does.
  void OpenStore();
  // Puts `text` into a field, blank-filled (or cut) to the field's width.
  void SetField(int field, const std::string& text);
  // A field's value with trailing blanks removed.
  std::string Field(int field) const;

  // The program and the screen as they stand now.
  Moment Record() const;
  // The value of `field` as `moment`'s screen shows it, read piece by piece along its
  // wrapping.
  std::string ValueOnScreen(const Moment& moment, int field) const;

  TempDir dir;
  ScreenBuffer screen;
  ScriptedKeyboard keyboard;  // its wait hook is the fixture's: use `beforeKey`
  MemoryPrinter printer;
  FixedClock clock;
  Program program{Services{screen, keyboard, printer, clock, dir.path()}};
  // Element i is what key i found (counted from the start or the last clear).
  std::vector<Moment> moments;
  // Runs when key i is asked for, after its moment is recorded.
  std::function<void(size_t)> beforeKey;
};

}  // namespace phonedb::testing
