// F7: the current entry appended to ADDRESS.TXT as an address block.
#pragma once

#include "form/screen_session.h"

namespace phonedb {

// Appends the block and reports "Fields put in Address.txt" on the status line; the cursor
// ends at the editor cursor.
void AddressExportCommand(ScreenSession& screen);

}  // namespace phonedb
