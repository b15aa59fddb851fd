// Menu choice 2: every entry in key order on the printer, or on the screen when the printer
// cannot be used.
#pragma once

#include "form/screen_session.h"

namespace phonedb {

void PrintAllEntries(ScreenSession& screen);

}  // namespace phonedb
