#include "support/program_fixture.h"

#include <cstdlib>

#include "shell/application.h"

namespace phonedb::testing {

ProgramFixture::ProgramFixture(const std::vector<std::string>& items) {
  program = std::make_unique<Program>(Services{screen, keyboard, printer, clock, dir.path()});
  ConfigReader reader(items);
  if (!ReadColours(reader, program->config) ||
      !ReadFieldLayout(reader, program->config, program->fields) ||
      !ReadStoreParameters(reader, program->config) || !ReadTitle(reader, program->config)) {
    std::abort();
  }
  program->entry = BlankEntry(program->fields);
  screen.SetColour(program->config.normalColour);
}

void ProgramFixture::OpenStore() {
  if (OpenSession(*program) != 0) std::abort();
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
