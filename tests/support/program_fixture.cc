#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include "shell/application.h"

namespace phonedb::testing {

void LoadConfiguration(Program& program, const std::vector<std::string>& items) {
  ConfigReader reader(items);
  bool read = ReadColours(reader, program.config) &&
              ReadFieldLayout(reader, program.config, program.fields) &&
              ReadStoreParameters(reader, program.config) && ReadTitle(reader, program.config);
  ASSERT_TRUE(read) << reader.Error();
  program.entry = BlankEntry(program.fields);
}

ProgramFixture::ProgramFixture(const std::vector<std::string>& items) {
  program = std::make_unique<Program>(Services{screen, keyboard, printer, clock, dir.path()});
  LoadConfiguration(*program, items);
  screen.SetColour(program->config.normalColour);
}

void ProgramFixture::OpenStore() {
  ASSERT_EQ(OpenSession(*program), 0);
}

void ProgramFixture::SetField(int field, const std::string& text) {
  std::string value = text;
  value.resize(static_cast<size_t>(program->fields[field].width), ' ');
  program->entry[field] = value;
}

std::string ProgramFixture::Field(int field) const {
  std::string value = program->entry[field];
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

}  // namespace phonedb::testing
