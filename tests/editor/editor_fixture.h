// The whole program of the editor tests: the program fixture with its store open, and a run
// of the entry editor on a script of keys.
#pragma once

#include <string>
#include <vector>

#include "editor/entry_editor.h"
#include "entry/configuration_table.h"
#include "platform/keyboard.h"
#include "support/program_fixture.h"

namespace phonedb::testing {

// Once the script is used up the keyboard answers F10 and "3" in turn, which leave the editor
// and the menu.
class EditorFixture : public ProgramFixture {
 public:
  explicit EditorFixture(const std::vector<std::string>& items = ShippedConfigurationItems())
      : ProgramFixture(items) {
    keyboard.SetFallback({FunctionKey(10), "3"});
    OpenStore();
  }

  // Runs the editor from the menu's colour on `keys` and then F10. Answers the moments of
  // this run: element i is what key i found, the last one what F10 found.
  std::vector<Moment> Run(const Keys& keys) {
    moments.clear();
    keyboard.Add(keys);
    keyboard.Add({FunctionKey(10)});
    screen.SetColour(program.entries.config.normalColour);
    RunEntryEditor(program.screen);
    return moments;
  }
};

}  // namespace phonedb::testing
