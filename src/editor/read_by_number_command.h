// F6: the entry of a telephone number typed into the KEY field, found through the index.
// Pressing F6 again with the same number shows the next entry with that number, and after
// the last one the first again.
#pragma once

#include "form/screen_session.h"

namespace phonedb {

// Runs the look-up for the number in value 0 and shows the entry it names, or why there is
// none, on the status line; the cursor ends at the editor cursor.
void ReadByNumberCommand(ScreenSession& screen);

}  // namespace phonedb
