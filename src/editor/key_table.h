// The table that maps a live function key of the entry editor to its command. The commands
// themselves are in entry_commands.h (F1 to F5), read_by_number_command.h (F6),
// address_export_command.h (F7) and read_by_words_command.h (F8).
#pragma once

#include "form/screen_session.h"

namespace phonedb {

using EditorCommand = void (*)(ScreenSession&);

// The command of function key Fn for n 1..8; nullptr for every other n (F10 is handled by
// the editor loop itself, F9 has none). Whether the key is live is the caller's
// question.
EditorCommand FunctionKeyCommand(int n);

}  // namespace phonedb
