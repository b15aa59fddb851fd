#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/application.h"

namespace phonedb::testing {

void LoadConfiguration(Program& program, const std::vector<std::string>& items) {
  CheckResult<> loaded =
      phonedb::LoadConfiguration(items, program.entries.config, program.entries.fields);
  ASSERT_TRUE(loaded.Passed()) << loaded.Reason();
  program.screen.entry = BlankEntry(program.entries.fields);
}

std::vector<std::string> PresetKeyItems(const std::string& key) {
  std::vector<std::string> items = ShippedConfigurationItems();
  items[3] = "1";
  items.insert(items.begin() + 4, key);
  return items;
}

ProgramFixture::ProgramFixture(Unconfigured) {
  keyboard.OnWait([this](int) {
    size_t index = moments.size();
    moments.push_back(Record());
    if (beforeKey) beforeKey(index);
  });
}

ProgramFixture::ProgramFixture(const std::vector<std::string>& items)
    : ProgramFixture(Unconfigured{}) {
  LoadConfiguration(program, items);
  screen.SetColour(program.entries.config.normalColour);
}

void ProgramFixture::OpenStore() {
  ASSERT_EQ(OpenSession(program.entries), StoreStatus::kOk);
}

void ProgramFixture::SetField(int field, const std::string& text) {
  std::string value = text;
  value.resize(static_cast<size_t>(program.entries.fields[field].width), ' ');
  program.screen.entry[field] = value;
}

std::string ProgramFixture::Field(int field) const {
  std::string value = program.screen.entry[field];
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

Moment ProgramFixture::Record() const {
  Moment moment{
      program.screen.editor, program.screen.entry, {}, screen.CursorRow(), screen.CursorColumn()};
  for (int row = 1; row <= kScreenRows; ++row) moment.rows[row - 1] = screen.Text(row);
  return moment;
}

std::string ProgramFixture::ValueOnScreen(const Moment& moment, int field) const {
  const FieldDef& def = program.entries.fields[field];
  int lineLength = kScreenColumns - def.valueColumn;
  std::string value;
  for (int p = 1, k = 0; p <= def.width; p += lineLength, ++k) {
    int count = std::min(lineLength, def.width - p + 1);
    value += moment.rows[def.valueRow + k - 1].substr(def.valueColumn - 1, count);
  }
  return value;
}

}  // namespace phonedb::testing
