// The entry editor: the form, the editing keys and the commands behind the function keys.
#pragma once

#include "form/screen_session.h"

namespace phonedb {

// Draws the form, shows the current entry and handles keys until F10, which blanks every
// value (the key included) without storing anything. Returns with the colour set back to
// normalColour; the screen is left for the menu to clear. EditorState is set afresh at
// every opening. Before each key is awaited the cursor stands at the editor cursor, also
// after a command has written elsewhere on the screen.
void RunEntryEditor(ScreenSession& screen);

}  // namespace phonedb
