// The commands behind the function keys of the entry editor, and the table that maps a
// live function key to its command. Each command runs inside the editor, reports on the
// status line and ends with the cursor back at the editor cursor.
#pragma once

#include "core/program.h"

namespace phonedb {

using EditorCommand = void (*)(Program&);

// F1: reads the entry whose key is in value 0.
void ReadCommand(Program& program);
// F2: writes the entry under the key in value 0.
void WriteCommand(Program& program);
// F3: blanks values 1..lastField (the key stays) on the form and in the entry; "Fields
// cleared". Touches no file.
void ClearFieldsCommand(Program& program);
// F4: removes the entry with the key in value 0 from the store and the phone-number index.
void PurgeCommand(Program& program);
// F5: reads the entry that follows the key in value 0 in key order.
void ReadNextCommand(Program& program);
// F6: finds an entry by one of its telephone numbers.
void ReadByNumberCommand(Program& program);
// F7: appends the entry as an address block to ADDRESS.TXT.
void AddressExportCommand(Program& program);

// The command of function key Fn for n 1..7; nullptr for every other n (F10 is handled by
// the editor loop itself, F8 and F9 have none). Whether the key is live is the caller's
// question.
EditorCommand FunctionKeyCommand(int n);

}  // namespace phonedb
