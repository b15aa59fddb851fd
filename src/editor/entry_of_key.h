// Showing the entry a look-up found (F6 by number, F8 by words): it is read under its key
// onto the form, KEY keeps what the user typed and THIS RECORD'S KEY shows the entry's key.
#pragma once

#include <string>

#include "form/screen_session.h"

namespace phonedb {

// Reads the entry under `key` and shows it with "Read successful"; when the read fails,
// "Read not successful" (the key is not stored) or "READ SOFTWARE ERROR", the form unchanged.
// The cursor ends at the editor cursor.
void ShowEntryOfKey(ScreenSession& screen, const std::string& key);

}  // namespace phonedb
