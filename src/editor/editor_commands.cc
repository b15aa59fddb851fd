#include "editor/editor_commands.h"

#include <array>

#include "form/entry_form.h"

namespace phonedb {

void ClearFieldsCommand(Program& program) {
  ShowStatus(program, "Clearing...");
  ClearEntryFields(program);
  ShowAllFields(program);
  ClearStatusLine(program);
  program.console.Write("Fields cleared");
  ReturnToEditorCursor(program);
}

EditorCommand FunctionKeyCommand(int n) {
  static constexpr std::array<EditorCommand, 8> commands = {
      nullptr,      ReadCommand,     WriteCommand,        ClearFieldsCommand,
      PurgeCommand, ReadNextCommand, ReadByNumberCommand, AddressExportCommand};
  if (n < 1 || n >= static_cast<int>(commands.size())) return nullptr;
  return commands[static_cast<size_t>(n)];
}

}  // namespace phonedb
