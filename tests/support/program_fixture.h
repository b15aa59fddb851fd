// A whole program around a screen model, scripted keys, an in-memory printer and a fixed
// date, in a fresh temporary directory, with the shipped configuration read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/screen_buffer.h"
#include "record/configuration_table.h"
#include "support/fakes.h"

namespace phonedb::testing {

// Reads a whole configuration table into the program, as start-up does, and blanks the
// entry; a table that cannot be read fails the test.
void LoadConfiguration(Program& program, const std::vector<std::string>& items);

class ProgramFixture {
 public:
  // `items`: the configuration table; the shipped one by default.
  explicit ProgramFixture(const std::vector<std::string>& items = ShippedConfigurationItems());

  // Opens (creates) the store and defines the entries' table as start-up does.
  void OpenStore();
  // Puts `text` into a field, blank-filled (or cut) to the field's width.
  void SetField(int field, const std::string& text);
  // A field's value with trailing blanks removed.
  std::string Field(int field) const;

  TempDir dir;
  ScreenBuffer screen;
  ScriptedKeyboard keyboard;
  MemoryPrinter printer;
  FixedClock clock;
  std::unique_ptr<Program> program;
};

}  // namespace phonedb::testing
