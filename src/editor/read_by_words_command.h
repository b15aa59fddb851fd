// F8: the entry holding every word typed into the KEY field (names, street, places, remark,
// keys; digits also inside telephone numbers; case and accents aside), found in key order.
// Pressing F8 again with the same words shows the next entry holding them, and after the
// last one the first again; other words start afresh at the first.
#pragma once

#include "form/screen_session.h"

namespace phonedb {

// Searches for the words of value 0 and shows the entry found, KEY keeping the words, or
// "No entry found" with the form unchanged; a failing store read gives "READ SOFTWARE
// ERROR". The cursor ends at the editor cursor.
void ReadByWordsCommand(ScreenSession& screen);

}  // namespace phonedb
