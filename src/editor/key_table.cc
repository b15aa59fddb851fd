#include "editor/key_table.h"

#include <array>

#include "editor/address_export_command.h"
#include "editor/entry_commands.h"
#include "editor/read_by_number_command.h"
#include "editor/read_by_words_command.h"

namespace phonedb {

EditorCommand FunctionKeyCommand(int n) {
  static constexpr std::array<EditorCommand, 9> commands = {
      nullptr,         ReadCommand,         WriteCommand,         ClearFieldsCommand, PurgeCommand,
      ReadNextCommand, ReadByNumberCommand, AddressExportCommand, ReadByWordsCommand};
  if (n < 1 || n >= static_cast<int>(commands.size())) return nullptr;
  return commands[static_cast<size_t>(n)];
}

}  // namespace phonedb
