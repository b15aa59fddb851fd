// The commands F1 to F5 of the entry editor: read, write, clear the fields, purge and read
// next. Each shows its progress text, runs the entry operation and reports the outcome on
// the status line, ending with the cursor back at the editor cursor.
#pragma once

#include "form/screen_session.h"

namespace phonedb {

// F1: reads the entry whose key is in value 0.
void ReadCommand(ScreenSession& screen);
// F2: writes the entry under the key in value 0.
void WriteCommand(ScreenSession& screen);
// F3: blanks values 1..lastField (the key stays) on the form and in the entry; "Fields
// cleared". Touches no file.
void ClearFieldsCommand(ScreenSession& screen);
// F4: removes the entry with the key in value 0 from the store and the phone-number index.
void PurgeCommand(ScreenSession& screen);
// F5: reads the entry that follows the key in value 0 in key order.
void ReadNextCommand(ScreenSession& screen);

}  // namespace phonedb
